/*
 * Describes and checks the shape of a store. validate refuses names that could not serve unchanged
 * as table or column names. entity and attributeIndex find names by a linear scan. signature
 * flattens the whole model into one string, which the store writes into each file and compares on
 * every later open.
 */
#include "platform/store/ObjectModel.h"

#include <set>
#include <stdexcept>

namespace store {

namespace {
bool isPlainIdentifier(const std::string& name) {
  // Names starting with "Z_" are refused, so no entity or attribute can clash with the store's own
  // Z_PK column, Z_METADATA table or Z_UNIQUE_ indexes.
  if (name.empty() || name.rfind("Z_", 0) == 0) return false;
  if (name.front() >= '0' && name.front() <= '9') return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}
}  // namespace

const char* attributeTypeName(AttributeType type) {
  switch (type) {
    case AttributeType::Integer:
      return "integer";
    case AttributeType::Real:
      return "real";
    case AttributeType::Text:
      return "text";
  }
  // Reached only for a value outside the enumeration.
  return "text";
}

int EntityDescription::attributeIndex(const std::string& attribute) const {
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    if (attributes[i].name == attribute) return static_cast<int>(i);
  }
  return -1;
}

const EntityDescription* ObjectModel::entity(const std::string& entityName) const {
  for (const auto& e : entities) {
    if (e.name == entityName) return &e;
  }
  return nullptr;
}

// For model "Reg" with entity User holding an integer userId, unique on userId, this gives "Reg
// User(userId:integer) unique(userId)". Renaming, retyping or reordering anything changes the
// string.
std::string ObjectModel::signature() const {
  std::string text = name;
  for (const auto& e : entities) {
    text += ' ' + e.name + '(';
    for (std::size_t i = 0; i < e.attributes.size(); ++i) {
      if (i) text += ',';
      text += e.attributes[i].name + ':' + attributeTypeName(e.attributes[i].type);
    }
    text += ')';
    if (!e.uniqueKey.empty()) {
      text += " unique(";
      for (std::size_t i = 0; i < e.uniqueKey.size(); ++i) text += (i ? "," : "") + e.uniqueKey[i];
      text += ')';
    }
  }
  return text;
}

void ObjectModel::validate() const {
  if (name.empty() || entities.empty()) {
    throw std::invalid_argument("object model needs a name and an entity");
  }
  std::set<std::string> entityNames;
  for (const auto& e : entities) {
    // The set insertion reports a name already seen, so a duplicate fails the same way as a
    // malformed name.
    if (!isPlainIdentifier(e.name) || !entityNames.insert(e.name).second) {
      throw std::invalid_argument("object model " + name + ": bad entity name \"" + e.name + "\"");
    }
    std::set<std::string> attributeNames;
    for (const auto& a : e.attributes) {
      if (!isPlainIdentifier(a.name) || !attributeNames.insert(a.name).second) {
        throw std::invalid_argument("object model " + name + ": bad attribute name \"" + a.name +
                                    "\" in " + e.name);
      }
    }
    for (const auto& key : e.uniqueKey) {
      // Key names are checked only against this entity's own attributes.
      if (!attributeNames.count(key)) {
        throw std::invalid_argument("object model " + name + ": unique key names no attribute \"" +
                                    key + "\" of " + e.name);
      }
    }
  }
}

}  // namespace store
