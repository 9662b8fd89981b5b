/*
 * Backs the record with one value slot per field, indexed by its position in the field list. A
 * lookup table, built on first use, maps each name to its slot. Every by-name fill, read and write
 * goes through that table, so unknown names are skipped, read as null or refused.
 */
#include "shell/models/PZBaseModel.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace haldren {

namespace {

// The names come from the same field list as the header's FieldIndex enum, so name i and slot i
// always belong to the same field.
constexpr std::array kNames = {
#define HALDREN_PZBASEMODEL_NAME(name, Name) std::string_view(#name),
    HALDREN_PZBASEMODEL_FIELDS(HALDREN_PZBASEMODEL_NAME)
#undef HALDREN_PZBASEMODEL_NAME
};
// Adding or removing a field in the list means changing this count too.
static_assert(kNames.size() == 81, "the record has 81 fields");

const sys::Value& nullValue() {
  static const sys::Value value;
  return value;
}

}  // namespace

std::span<const std::string_view> PZBaseModel::fieldNames() {
  return kNames;
}

std::optional<std::size_t> PZBaseModel::indexOf(std::string_view name) {
  // Built once; its keys are views of the kNames literals, which last for the whole program.
  static const std::unordered_map<std::string_view, std::size_t> byName = [] {
    std::unordered_map<std::string_view, std::size_t> map;
    for (std::size_t i = 0; i < kNames.size(); ++i) map.emplace(kNames[i], i);
    return map;
  }();
  auto it = byName.find(name);
  if (it == byName.end()) return std::nullopt;
  return it->second;
}

bool PZBaseModel::hasField(std::string_view name) {
  return indexOf(name).has_value();
}

void PZBaseModel::setValuesForKeysWithDictionary(const sys::Value& row) {
  if (!row.is_object()) return;
  for (const auto& [key, value] : row.items()) {
    if (auto index = indexOf(key)) values_[*index] = value;
  }
}

const sys::Value& PZBaseModel::valueForKey(std::string_view name) const {
  auto index = indexOf(name);
  // A shared static null lets an unknown name be returned by reference without a temporary.
  return index ? values_[*index] : nullValue();
}

bool PZBaseModel::setValueForKey(std::string_view name, const sys::Value& value) {
  auto index = indexOf(name);
  if (!index) return false;
  values_[*index] = value;
  return true;
}

sys::Value PZBaseModel::dictionary() const {
  sys::Value out = sys::Value::object();
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // Empty fields are left out, so a fresh record gives an empty object.
    if (!values_[i].is_null()) out[std::string(kNames[i])] = values_[i];
  }
  return out;
}

}  // namespace haldren
