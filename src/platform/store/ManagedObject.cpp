/*
 * Keeps one record's attribute values in the model's attribute order, beside one change flag per
 * attribute. setValue raises a flag and markSaved clears them all, and the owning store reads the
 * flags to decide which columns to update. Names become positions through the entity description,
 * and caller values pass through conform first.
 */
#include "platform/store/ManagedObject.h"

#include <stdexcept>

namespace store {

// Both vectors are sized from the entity, so any attribute index addresses them. Values start null
// and no flag is raised.
ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity)
    : entity_(std::move(entity)),
      values_(entity_->attributes.size()),
      changed_(entity_->attributes.size()) {}

bool ManagedObject::hasChanges() const {
  // A pending insert or delete counts as a change even when no attribute was set.
  if (inserted_ || deleted_) return true;
  for (bool changed : changed_) {
    if (changed) return true;
  }
  return false;
}

std::size_t ManagedObject::indexOf(const std::string& attribute) const {
  const int index = entity_->attributeIndex(attribute);
  if (index < 0) {
    throw std::invalid_argument("entity " + entity_->name + " has no attribute \"" + attribute +
                                "\"");
  }
  return static_cast<std::size_t>(index);
}

const sys::Value& ManagedObject::value(const std::string& attribute) const {
  return values_[indexOf(attribute)];
}

std::optional<sys::Value> ManagedObject::conform(AttributeType type, const sys::Value& value) {
  // Null fits every type and clears the attribute.
  if (value.is_null()) return sys::Value();
  switch (type) {
    case AttributeType::Integer:
      // A boolean becomes 1 or 0, so setting true on an integer attribute stores 1.
      if (value.is_boolean()) return sys::Value(value.get<bool>() ? 1 : 0);
      if (value.is_number_integer()) return value;
      return std::nullopt;
    case AttributeType::Real:
      // Whole numbers are widened, so 3 is kept as 3.0.
      if (value.is_number()) return sys::Value(value.get<double>());
      return std::nullopt;
    case AttributeType::Text:
      if (value.is_string()) return value;
      return std::nullopt;
  }
  return std::nullopt;
}

void ManagedObject::setValue(const std::string& attribute, const sys::Value& value) {
  const std::size_t index = indexOf(attribute);
  auto conformed = conform(entity_->attributes[index].type, value);
  if (!conformed) {
    throw std::invalid_argument("attribute " + entity_->name + "." + attribute + " holds " +
                                attributeTypeName(entity_->attributes[index].type) + ", not " +
                                value.type_name());
  }
  values_[index] = std::move(*conformed);
  // The flag is raised even when the new value equals the old one, so the next save still writes
  // this column.
  changed_[index] = true;
}

sys::Value ManagedObject::dictionary() const {
  sys::Value out = sys::Value::object();
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (!values_[i].is_null()) out[entity_->attributes[i].name] = values_[i];
  }
  return out;
}

void ManagedObject::markSaved(std::int64_t id) {
  id_ = id;
  inserted_ = false;
  // Only the insert and change flags are cleared; a deleted flag stays as it was.
  changed_.assign(changed_.size(), false);
}

}  // namespace store
