#pragma once
// The object store: a handle on one SQLite file holding the records of an
// object model, in place of the phone's object graph.
//
//   auto users = store::ObjectStore::open(model, "PZRegisterUsers.rdb");
//   auto user = users->insert("User");
//   user->setValue("userId", 77);
//   users->save();                                 // one short transaction
//   for (auto& u : users->fetch("User", "userId", 77)) ...
//
// Every handle on one file in the process shares one connection. A handle
// keeps its changes until save() and then writes only what it changed (new
// records, changed attributes, removals), so two screens holding the same
// store never overwrite each other's saves. Fetches read the file, show the
// handle's own unsaved changes over it, and return records in insertion
// order. Every value is a bound parameter. Files are made with mode 0600.
//
// A file that cannot be read, or was made for another model, is a cache: it
// is moved aside (named "<file>.moved-N"), a fresh one is made and a log line
// says so. When even that fails the handle stays closed: fetches find
// nothing and saves fail with the reason, which the caller logs.
//
// Main loop only.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectModel.h"

namespace store {

class StoreFile;

class ObjectStore {
 public:
  // The store of `model` in `fileName` under the app home's Documents folder
  // (a plain file name). Throws std::invalid_argument for an invalid model or
  // a name that would leave the folder.
  static std::shared_ptr<ObjectStore> open(const ObjectModel& model, const std::string& fileName);
  // The same at any path (tests, tools).
  static std::shared_ptr<ObjectStore> openAt(const ObjectModel& model,
                                             const std::filesystem::path& file);
  ~ObjectStore();
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  bool isOpen() const;
  // Why the file could not be opened (empty while open).
  const std::string& openError() const { return openError_; }
  const std::filesystem::path& file() const { return file_; }
  const ObjectModel& model() const { return *model_; }

  // A new record of `entity`, saved by the next save(). Throws
  // std::invalid_argument for an entity the model lacks.
  ObjectPtr insert(const std::string& entity);
  // Every record of `entity`, oldest first.
  std::vector<ObjectPtr> fetchAll(const std::string& entity);
  // The records whose `attribute` equals `value`, oldest first. A value the
  // attribute's type cannot hold matches nothing.
  std::vector<ObjectPtr> fetch(const std::string& entity, const std::string& attribute,
                               const sys::Value& value);
  // The records whose attributes equal all the given values.
  using Match = std::vector<std::pair<std::string, sys::Value>>;
  std::vector<ObjectPtr> fetch(const std::string& entity, const Match& match);
  // Removes the record at the next save.
  void remove(const ObjectPtr& object);

  bool hasChanges() const;
  // Writes this handle's changes in one transaction. On failure nothing is
  // written, the changes stay pending and `error` (when given) says why.
  bool save(std::string* error = nullptr);
  // Why the last fetch found nothing because of an error (empty otherwise).
  const std::string& lastError() const { return lastError_; }

 private:
  ObjectStore(ObjectModel model, std::filesystem::path file);
  const EntityDescription& entityNamed(const std::string& entity) const;
  // The entity, kept alive with the model by whoever holds it.
  std::shared_ptr<const EntityDescription> shared(const EntityDescription& entity) const {
    return {model_, &entity};
  }
  std::vector<ObjectPtr> fetchWhere(const EntityDescription& entity, const Match& match);
  ObjectPtr registered(const EntityDescription& entity, std::int64_t id);

  // Shared with every object the handle made: an object may outlive the
  // handle and still names its entity and attributes.
  std::shared_ptr<const ObjectModel> model_;
  std::filesystem::path file_;
  std::shared_ptr<StoreFile> storeFile_;
  std::string openError_;
  std::string lastError_;
  // Saved records this handle has handed out, by entity and key.
  std::map<std::pair<std::string, std::int64_t>, ObjectPtr> registered_;
  std::vector<ObjectPtr> inserted_;  // unsaved new records, in order
};

}  // namespace store
