#pragma once
// The shape of an object store: named entities with typed attributes. It
// stands in for the phone's compiled object model; a store file remembers the
// model it was made for and is made afresh when opened with another one.
#include <string>
#include <vector>

namespace store {

enum class AttributeType { Integer, Real, Text };

struct AttributeDescription {
  std::string name;
  AttributeType type = AttributeType::Text;
};

struct EntityDescription {
  std::string name;
  std::vector<AttributeDescription> attributes;
  // Attributes whose values together name at most one record: a save that
  // would make a second one fails (empty: records need not differ).
  std::vector<std::string> uniqueKey = {};

  // Index of the attribute, or -1.
  int attributeIndex(const std::string& attribute) const;
};

struct ObjectModel {
  std::string name;
  std::vector<EntityDescription> entities;

  const EntityDescription* entity(const std::string& name) const;
  // One line naming every entity and attribute with its type; two models
  // with the same signature read and write the same file.
  std::string signature() const;
  // Throws std::invalid_argument for an empty model, a name that is not a
  // plain identifier (letters, digits, '_'; not starting with a digit or
  // "Z_"), or a name given twice.
  void validate() const;
};

const char* attributeTypeName(AttributeType type);

}  // namespace store
