/*
 * Opens one database connection per file path and gives each ObjectStore handle its own pending
 * inserts, removals and attribute changes over it. openAt validates the model, then openStoreFile
 * either reuses a live connection from the process-wide map or opens the file through
 * openForModel. openForModel builds the tables for an empty file; otherwise it checks integrity
 * and the stored model signature, and a failing file is moved aside and opened once more. Fetched
 * rows become objects kept per handle by entity and key, and save writes the pending work in one
 * transaction before clearing the flags.
 */
#include "platform/store/ObjectStore.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Contract.h"
#include "platform/foundation/Log.h"
#include "platform/store/Database.h"

namespace store {
namespace fs = std::filesystem;

// The one connection of the process to a store file.
class StoreFile {
 public:
  StoreFile(std::unique_ptr<Database> db, std::string signature)
      : db_(std::move(db)), signature_(std::move(signature)) {}
  Database& db() { return *db_; }
  const std::string& signature() const { return signature_; }

 private:
  std::unique_ptr<Database> db_;
  // The model signature the file was opened for; a later opener with another signature is refused.
  std::string signature_;
};

namespace {

constexpr const char* kMetadataTable = "Z_METADATA";

// A file that is there but cannot serve the model: moved aside and remade.
struct UnusableFile : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::map<std::string, std::weak_ptr<StoreFile>>& openFiles() {
  // Weak pointers let the connection close once the last handle holding it is gone.
  static std::map<std::string, std::weak_ptr<StoreFile>> files;
  return files;
}

std::string fileKey(const fs::path& file) {
  std::error_code ec;
  // Two spellings of one path share a connection; on error the path is used as given.
  auto canonical = fs::weakly_canonical(file, ec);
  return (ec ? file : canonical).string();
}

void createSchema(Database& db, const ObjectModel& model) {
  Transaction transaction(db, true);
  db.exec(std::string("CREATE TABLE ") + kMetadataTable +
          " (Z_KEY TEXT PRIMARY KEY, Z_VALUE TEXT NOT NULL)");
  db.run(std::string("INSERT INTO ") + kMetadataTable + " (Z_KEY, Z_VALUE) VALUES (?, ?), (?, ?)",
         {std::string("model"), model.name, std::string("signature"), model.signature()});
  for (const auto& entity : model.entities) {
    std::string sql =
        "CREATE TABLE " + quoteIdentifier(entity.name) + " (Z_PK INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const auto& attribute : entity.attributes) {
      sql += ", " + quoteIdentifier(attribute.name) + ' ';
      switch (attribute.type) {
        case AttributeType::Integer:
          sql += "INTEGER";
          break;
        case AttributeType::Real:
          sql += "REAL";
          break;
        case AttributeType::Text:
          sql += "TEXT";
          break;
      }
    }
    db.exec(sql + ")");
    if (!entity.uniqueKey.empty()) {
      std::string columns;
      for (const auto& key : entity.uniqueKey) {
        columns += (columns.empty() ? "" : ", ") + quoteIdentifier(key);
      }
      // The unique index makes a save that would duplicate the key fail inside its transaction.
      db.exec("CREATE UNIQUE INDEX " + quoteIdentifier("Z_UNIQUE_" + entity.name) + " ON " +
              quoteIdentifier(entity.name) + " (" + columns + ")");
    }
  }
  transaction.commit();
}

std::unique_ptr<Database> openForModel(const ObjectModel& model, const fs::path& file) {
  sys::makePrivateFolder(file.parent_path());
  auto db = std::make_unique<Database>(file);
  const std::vector<std::string> tables = tableNames(*db);
  // A file with no tables, including a new one, gets the schema.
  if (tables.empty()) {
    createSchema(*db, model);
    return db;
  }
  auto check = db->query("PRAGMA quick_check");
  // Integrity is checked before the metadata is trusted.
  if (!check.step() || check.text(0) != "ok") throw UnusableFile("the file is damaged");
  if (std::find(tables.begin(), tables.end(), kMetadataTable) == tables.end()) {
    throw UnusableFile("the file was made by something else");
  }
  auto stamp = db->query(std::string("SELECT Z_VALUE FROM ") + kMetadataTable + " WHERE Z_KEY = ?",
                         {std::string("signature")});
  // A missing signature row counts as another model.
  if (!stamp.step() || stamp.text(0) != model.signature()) {
    throw UnusableFile("the file was made for another model");
  }
  return db;
}

// Renames the file (and the journal files beside it) to "<file>.moved-N".
fs::path moveAside(const fs::path& file) {
  fs::path target;
  // Takes the first free suffix, so ".moved-1" is used before ".moved-2".
  for (int n = 1;; ++n) {
    target = file;
    target += ".moved-" + std::to_string(n);
    std::error_code ec;
    if (!fs::exists(target, ec)) break;
  }
  // A failed rename of the main file throws to the caller.
  fs::rename(file, target);  // throws when it cannot
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    fs::path side = file;
    side += suffix;
    std::error_code ec;
    if (fs::exists(side, ec)) {
      fs::path sideTarget = target;
      sideTarget += suffix;
      fs::rename(side, sideTarget, ec);
      // A side file that cannot be renamed is deleted; errors here are ignored.
      if (ec) fs::remove(side, ec);
    }
  }
  return target;
}

std::shared_ptr<StoreFile> openStoreFile(const ObjectModel& model, const fs::path& file,
                                         std::string& error) {
  const std::string key = fileKey(file);
  auto& files = openFiles();
  // A live entry is reused only for the same model signature. The file is then never moved aside
  // under another handle.
  if (auto it = files.find(key); it != files.end()) {
    if (auto shared = it->second.lock()) {
      if (shared->signature() == model.signature()) return shared;
      error = "the file is open for another model";
      return nullptr;
    }
    // An expired entry is dropped before the file is opened anew.
    files.erase(it);
  }
  const std::string name = file.filename().string();
  std::unique_ptr<Database> db;
  try {
    db = openForModel(model, file);
  } catch (const std::exception& unusable) {
    std::error_code ec;
    // With no file to move aside, a retry would fail the same way.
    if (!fs::exists(file, ec)) {
      error = unusable.what();
      sys::Log::write("object store " + name + " cannot be made: " + error);
      return nullptr;
    }
    try {
      const fs::path moved = moveAside(file);
      sys::Log::write("object store " + name + " unusable (" + unusable.what() +
                      "); moved aside to " + moved.filename().string() + " and made afresh");
      // The file is now gone, so this opens an empty file and builds the schema.
      db = openForModel(model, file);
    } catch (const std::exception& again) {
      error = again.what();
      sys::Log::write("object store " + name + " cannot be opened: " + error);
      return nullptr;
    }
  }
  auto shared = std::make_shared<StoreFile>(std::move(db), model.signature());
  files[key] = shared;
  return shared;
}

SqlValue toSql(const sys::Value& value) {
  if (value.is_null()) return nullptr;
  // Booleans are stored as 1 or 0.
  if (value.is_boolean()) return static_cast<std::int64_t>(value.get<bool>() ? 1 : 0);
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  // Arrays and objects are stored as their serialized text.
  return value.dump();
}

sys::Value fromSql(const SqlValue& value) {
  return std::visit(
      [](const auto& v) -> sys::Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return sys::Value();
        } else {
          return sys::Value(v);
        }
      },
      value);
}

}  // namespace

std::shared_ptr<ObjectStore> ObjectStore::open(const ObjectModel& model,
                                               const std::string& fileName) {
  const fs::path file = sys::childPath(sys::AppHome::documents(), fileName);
  // childPath gives an empty path for a name it refuses.
  if (file.empty()) throw std::invalid_argument("object store file name " + fileName);
  return openAt(model, file);
}

std::shared_ptr<ObjectStore> ObjectStore::openAt(const ObjectModel& model, const fs::path& file) {
  // Main loop only: the handles of a file share one connection, unguarded.
  HALDREN_EXPECT_MAIN_LOOP();
  model.validate();
  // The constructor is private, hence new rather than make_shared.
  std::shared_ptr<ObjectStore> handle(new ObjectStore(model, file));
  // The handle's own copy of the model is used, so the signature matches what later fetches and
  // saves use. A failed open leaves storeFile_ null and the reason in openError_.
  handle->storeFile_ = openStoreFile(*handle->model_, file, handle->openError_);
  return handle;
}

ObjectStore::ObjectStore(ObjectModel model, fs::path file)
    : model_(std::make_shared<const ObjectModel>(std::move(model))), file_(std::move(file)) {}

ObjectStore::~ObjectStore() = default;

bool ObjectStore::isOpen() const {
  return storeFile_ != nullptr;
}

const EntityDescription& ObjectStore::entityNamed(const std::string& entity) const {
  const auto* description = model_->entity(entity);
  if (!description) {
    throw std::invalid_argument("model " + model_->name + " has no entity \"" + entity + "\"");
  }
  return *description;
}

ObjectPtr ObjectStore::insert(const std::string& entity) {
  HALDREN_EXPECT_MAIN_LOOP();
  // The entity comes from model_, so the object keeps the model alive and shares its entity
  // address with fetched objects.
  auto object = std::make_shared<ManagedObject>(shared(entityNamed(entity)));
  object->setInserted(true);
  inserted_.push_back(object);
  return object;
}

std::vector<ObjectPtr> ObjectStore::fetchAll(const std::string& entity) {
  return fetchWhere(entityNamed(entity), {});
}

std::vector<ObjectPtr> ObjectStore::fetch(const std::string& entity, const std::string& attribute,
                                          const sys::Value& value) {
  return fetchWhere(entityNamed(entity), {{attribute, value}});
}

std::vector<ObjectPtr> ObjectStore::fetch(const std::string& entity, const Match& match) {
  return fetchWhere(entityNamed(entity), match);
}

ObjectPtr ObjectStore::registered(const EntityDescription& entity, std::int64_t id) {
  // Keeps one object per record and handle, so repeated fetches return the same object with its
  // unsaved changes. A new object starts with null values that the fetch fills in.
  auto& slot = registered_[{entity.name, id}];
  if (!slot) {
    slot = std::make_shared<ManagedObject>(shared(entity));
    slot->setObjectId(id);
  }
  return slot;
}

std::vector<ObjectPtr> ObjectStore::fetchWhere(const EntityDescription& entity,
                                               const Match& match) {
  HALDREN_EXPECT_MAIN_LOOP();
  lastError_.clear();
  // (attribute index, value in the attribute's form)
  std::vector<std::pair<std::size_t, sys::Value>> wanted;
  for (const auto& [attribute, value] : match) {
    const int index = entity.attributeIndex(attribute);
    if (index < 0) {
      throw std::invalid_argument("entity " + entity.name + " has no attribute \"" + attribute +
                                  "\"");
    }
    auto conformed = ManagedObject::conform(entity.attributes[index].type, value);
    // A value the attribute cannot hold matches nothing, and no error is recorded.
    if (!conformed) return {};
    wanted.emplace_back(static_cast<std::size_t>(index), std::move(*conformed));
  }
  auto matches = [&](const ManagedObject& object) {
    for (const auto& [index, value] : wanted) {
      if (object.valueAt(index) != value) return false;
    }
    return true;
  };
  std::vector<ObjectPtr> found;
  if (storeFile_) {
    std::string sql = "SELECT Z_PK";
    for (const auto& a : entity.attributes) sql += ", " + quoteIdentifier(a.name);
    sql += " FROM " + quoteIdentifier(entity.name);
    std::vector<SqlValue> parameters;
    for (const auto& [index, value] : wanted) {
      sql += parameters.empty() ? " WHERE " : " AND ";
      // IS rather than = lets a null value find rows whose column is NULL.
      sql += quoteIdentifier(entity.attributes[index].name) + " IS ?";
      parameters.push_back(toSql(value));
    }
    sql += " ORDER BY Z_PK";
    try {
      for (auto statement = storeFile_->db().query(sql, parameters); statement.step();) {
        auto object = registered(entity, statement.integer(0));
        // Values this handle changed and has not saved stay as it set them.
        for (std::size_t i = 0; i < entity.attributes.size(); ++i) {
          if (!object->changedAt(i)) {
            // Unchanged attributes take the stored value, so saves from other handles show up on
            // the next fetch.
            object->setStored(i, fromSql(statement.value(static_cast<int>(i) + 1)));
          }
        }
        // Pending removals are skipped. The match is checked again because unsaved changes
        // override the row's values.
        if (object->isDeleted() || !matches(*object)) continue;
        found.push_back(object);
      }
    } catch (const DatabaseError& error) {
      lastError_ = error.what();
      // A read error drops every stored row, but pending inserts are still appended below.
      found.clear();
    }
  } else {
    // A closed handle finds only its own pending inserts.
    lastError_ = openError_;
  }
  for (const auto& object : inserted_) {
    // Entities compare by address, which holds because every object's entity comes from model_.
    if (&object->entity() == &entity && matches(*object)) found.push_back(object);
  }
  return found;
}

void ObjectStore::remove(const ObjectPtr& object) {
  HALDREN_EXPECT_MAIN_LOOP();
  if (!object) return;
  if (object->isInserted()) {
    // A never-saved record is forgotten outright, so save writes nothing for it.
    std::erase(inserted_, object);
    object->setInserted(false);
    object->setDeleted(true);
    return;
  }
  object->setDeleted(true);
}

bool ObjectStore::hasChanges() const {
  // A pending insert counts even before any attribute is set.
  if (!inserted_.empty()) return true;
  for (const auto& [key, object] : registered_) {
    if (object->hasChanges()) return true;
  }
  return false;
}

bool ObjectStore::save(std::string* error) {
  HALDREN_EXPECT_MAIN_LOOP();
  if (!storeFile_) {
    if (error) *error = openError_.empty() ? "the store is not open" : openError_;
    return false;
  }
  // Skipping here avoids opening a transaction with nothing to write.
  if (!hasChanges()) return true;
  Database& db = storeFile_->db();
  std::vector<std::int64_t> newIds;
  try {
    Transaction transaction(db, true);
    for (const auto& object : inserted_) {
      const auto& entity = object->entity();
      std::string columns, marks;
      std::vector<SqlValue> values;
      for (std::size_t i = 0; i < entity.attributes.size(); ++i) {
        columns += (i ? ", " : "") + quoteIdentifier(entity.attributes[i].name);
        marks += i ? ", ?" : "?";
        values.push_back(toSql(object->valueAt(i)));
      }
      std::string sql = "INSERT INTO " + quoteIdentifier(entity.name);
      // An entity without attributes has no column list, so SQLite's DEFAULT VALUES form is used.
      sql += entity.attributes.empty() ? " DEFAULT VALUES"
                                       : " (" + columns + ") VALUES (" + marks + ")";
      db.run(sql, values);
      // newIds[i] belongs to inserted_[i]; the loop after commit relies on that order.
      newIds.push_back(db.lastInsertId());
    }
    for (const auto& [key, object] : registered_) {
      const auto& entity = object->entity();
      const std::string table = quoteIdentifier(entity.name);
      if (object->isDeleted()) {
        // A removed record is deleted whether or not its attributes changed.
        db.run("DELETE FROM " + table + " WHERE Z_PK = ?", {object->objectId()});
        continue;
      }
      std::string assignments;
      std::vector<SqlValue> values;
      for (std::size_t i = 0; i < entity.attributes.size(); ++i) {
        // Only changed columns are written, so another handle's save of other columns is not
        // overwritten.
        if (!object->changedAt(i)) continue;
        assignments += (values.empty() ? "" : ", ") + quoteIdentifier(entity.attributes[i].name);
        assignments += " = ?";
        values.push_back(toSql(object->valueAt(i)));
      }
      if (values.empty()) continue;
      // The key is bound last, to match the final placeholder in WHERE Z_PK = ?.
      values.push_back(object->objectId());
      db.run("UPDATE " + table + " SET " + assignments + " WHERE Z_PK = ?", values);
    }
    transaction.commit();
  } catch (const DatabaseError& failure) {
    // No flag has been cleared yet, so the same changes are tried again by the next save.
    if (error) *error = failure.what();
    return false;
  }
  // Runs only after commit. New records move into registered_ under their new keys, so later
  // fetches return these same objects.
  for (std::size_t i = 0; i < inserted_.size(); ++i) {
    inserted_[i]->markSaved(newIds[i]);
    registered_[{inserted_[i]->entityName(), newIds[i]}] = inserted_[i];
  }
  inserted_.clear();
  for (auto it = registered_.begin(); it != registered_.end();) {
    if (it->second->isDeleted()) {
      // Removed records leave the registry; the others have their change flags cleared.
      it = registered_.erase(it);
    } else {
      it->second->markSaved(it->second->objectId());
      ++it;
    }
  }
  return true;
}

}  // namespace store
