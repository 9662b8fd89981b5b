#pragma once
// One record of an object store: an entity's attribute values, with the
// changes not yet saved. Made and handed out by an ObjectStore; main loop only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/store/ObjectModel.h"

namespace store {

class ManagedObject {
 public:
  const std::string& entityName() const { return entity_->name; }
  // The record's key in its file, growing with insertion; 0 until saved.
  std::int64_t objectId() const { return id_; }
  bool isInserted() const { return inserted_; }  // new, not saved yet
  bool isDeleted() const { return deleted_; }    // removed, not saved yet
  bool hasChanges() const;

  // The attribute's value (null when unset). Throws std::invalid_argument for
  // an attribute the entity lacks.
  const sys::Value& value(const std::string& attribute) const;
  // Sets the value, to be written by the next save. An integer attribute
  // takes whole numbers and booleans, a real one any number, a text one text;
  // null clears. Throws std::invalid_argument for another type or attribute.
  void setValue(const std::string& attribute, const sys::Value& value);

  // Every attribute that has a value, in the model's order.
  sys::Value dictionary() const;

  // Internal (ObjectStore).
  explicit ManagedObject(std::shared_ptr<const EntityDescription> entity);
  const EntityDescription& entity() const { return *entity_; }
  const sys::Value& valueAt(std::size_t index) const { return values_[index]; }
  bool changedAt(std::size_t index) const { return changed_[index]; }
  void setStored(std::size_t index, sys::Value value) { values_[index] = std::move(value); }
  void markSaved(std::int64_t id);
  void setInserted(bool inserted) { inserted_ = inserted; }
  void setDeleted(bool deleted) { deleted_ = deleted; }
  void setObjectId(std::int64_t id) { id_ = id; }

  // `value` in the form an attribute of `type` keeps, or absent when that type
  // cannot hold it.
  static std::optional<sys::Value> conform(AttributeType type, const sys::Value& value);

 private:
  std::size_t indexOf(const std::string& attribute) const;

  std::shared_ptr<const EntityDescription> entity_;
  std::int64_t id_ = 0;
  std::vector<sys::Value> values_;
  std::vector<bool> changed_;
  bool inserted_ = false;
  bool deleted_ = false;
};

using ObjectPtr = std::shared_ptr<ManagedObject>;

}  // namespace store
