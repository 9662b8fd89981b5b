#include "platform/foundation/UserDefaults.h"

#include <memory>

#include "platform/foundation/AppHome.h"

namespace sys {
namespace fs = std::filesystem;

namespace {
std::unique_ptr<UserDefaults>& standardDefaults() {
  static std::unique_ptr<UserDefaults> defaults;
  return defaults;
}
}  // namespace

void reopenStandardDefaults(const fs::path& home) {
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

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) {
  reload();
}

void UserDefaults::reload() {
  values_ = Value::object();
  std::string bytes;
  if (file_.empty() || !readFile(file_, bytes)) return;
  Value parsed = Value::parse(bytes, nullptr, false);
  if (parsed.is_object()) values_ = std::move(parsed);
}

void UserDefaults::save() const {
  if (file_.empty()) return;
  writeFileAtomically(file_, values_.dump(1, '\t'));
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

bool UserDefaults::contains(const std::string& key) const {
  return values_.contains(key);
}

void UserDefaults::setObject(const std::string& key, const std::optional<Value>& value) {
  if (!value || value->is_null()) {
    removeObjectForKey(key);
    return;
  }
  values_[key] = *value;
  save();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  if (values_.erase(key) > 0) save();
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number() || it->is_boolean()) return describe(*it);
  return std::nullopt;
}

long long UserDefaults::integerForKey(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : integerValue(*it);
}

double UserDefaults::doubleForKey(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : doubleValue(*it);
}

bool UserDefaults::boolForKey(const std::string& key) const {
  auto it = values_.find(key);
  return it != values_.end() && boolValue(*it);
}

std::optional<Value> UserDefaults::arrayForKey(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_array()) return std::nullopt;
  return *it;
}

std::optional<Value> UserDefaults::dictionaryForKey(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_object()) return std::nullopt;
  return *it;
}

}  // namespace sys
