/*
 * Keeps typed key-value settings in a JSON file store, reached through one process-wide standard
 * instance that reopenStandardDefaults() points at a home's Library/Preferences/defaults.json.
 * Reads turn the stored value into the asked type with the Value conversions. An absent key gives
 * an empty optional, 0 or false.
 */
#include "platform/foundation/UserDefaults.h"

#include <memory>

#include "platform/foundation/AppHome.h"

namespace sys {
namespace fs = std::filesystem;

namespace {
std::unique_ptr<UserDefaults>& standardDefaults() {
  // Never destroyed: screens dying at process exit may still write to it.
  static auto* defaults = new std::unique_ptr<UserDefaults>();
  return *defaults;
}
}  // namespace

void reopenStandardDefaults(const fs::path& home) {
  // Replaces the instance outright: values set on the earlier in-memory one are not carried over,
  // and callers must take standard() afresh after this call.
  standardDefaults() =
      std::make_unique<UserDefaults>(home / "Library" / "Preferences" / "defaults.json");
}

UserDefaults& UserDefaults::standard() {
  auto& d = standardDefaults();
  if (!d) {
    // No home set yet: keep values in memory only.
    d = std::make_unique<UserDefaults>(fs::path());
  }
  return *d;
}

UserDefaults::UserDefaults(fs::path file) : store_(std::move(file), 1, false) {}

void UserDefaults::reload() {
  store_.reload();
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
  const Value* value = store_.find(key);
  if (!value) return std::nullopt;
  return *value;
}

bool UserDefaults::contains(const std::string& key) const {
  return store_.find(key) != nullptr;
}

void UserDefaults::setObject(const std::string& key, const std::optional<Value>& value) {
  // A JSON null is never stored: like an absent value, it removes the key.
  if (!value || value->is_null()) {
    removeObjectForKey(key);
    return;
  }
  store_.set(key, *value);
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  store_.remove(key);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  const Value* value = store_.find(key);
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  // Numbers and booleans become their describe() text, so true reads "1" and 2.5 reads "2.5";
  // arrays, objects and null give nothing.
  if (value->is_number() || value->is_boolean()) return describe(*value);
  return std::nullopt;
}

long long UserDefaults::integerForKey(const std::string& key) const {
  const Value* value = store_.find(key);
  // Converted leniently, so the stored text "42abc" reads as 42.
  return value ? integerValue(*value) : 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
  const Value* value = store_.find(key);
  return value ? doubleValue(*value) : 0;
}

bool UserDefaults::boolForKey(const std::string& key) const {
  const Value* value = store_.find(key);
  return value && boolValue(*value);
}

std::optional<Value> UserDefaults::arrayForKey(const std::string& key) const {
  const Value* value = store_.find(key);
  if (!value || !value->is_array()) return std::nullopt;
  return *value;
}

std::optional<Value> UserDefaults::dictionaryForKey(const std::string& key) const {
  const Value* value = store_.find(key);
  if (!value || !value->is_object()) return std::nullopt;
  return *value;
}

}  // namespace sys
