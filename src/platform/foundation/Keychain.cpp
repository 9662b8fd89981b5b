#include "platform/foundation/Keychain.h"

#include <memory>

#include "platform/foundation/AppHome.h"

namespace sys {
namespace fs = std::filesystem;

namespace {
std::unique_ptr<Keychain>& standardKeychain() {
  static std::unique_ptr<Keychain> keychain;
  return keychain;
}
}  // namespace

void reopenStandardKeychain(const fs::path& home) {
  standardKeychain() = std::make_unique<Keychain>(home / "Library" / "Keychain" / "keychain.json");
}

Keychain& Keychain::standard() {
  auto& k = standardKeychain();
  if (!k) k = std::make_unique<Keychain>(fs::path());
  return *k;
}

Keychain::Keychain(fs::path file) : file_(std::move(file)) {
  reload();
}

void Keychain::reload() {
  values_ = Value::object();
  std::string bytes;
  if (file_.empty() || !readFile(file_, bytes)) return;
  Value parsed = Value::parse(bytes, nullptr, false);
  if (parsed.is_object()) values_ = std::move(parsed);
}

void Keychain::save() const {
  if (file_.empty()) return;
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  fs::permissions(file_.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
  writeFileAtomically(file_, values_.dump());
}

std::optional<std::string> Keychain::stringForKey(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

void Keychain::setString(const std::string& key, const std::string& value) {
  values_[key] = value;
  save();
}

void Keychain::remove(const std::string& key) {
  if (values_.erase(key) > 0) save();
}

}  // namespace sys
