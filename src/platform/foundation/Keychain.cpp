/*
 * Keeps string secrets in a JsonFileStore, behind one process-wide instance that standard() hands
 * out. reopenStandardKeychain() replaces that instance with one whose file lies under the given
 * home. Until it is called, standard() makes one on an empty path.
 */
#include "platform/foundation/Keychain.h"

#include <memory>

#include "platform/foundation/AppHome.h"

namespace sys {
namespace fs = std::filesystem;

namespace {
std::unique_ptr<Keychain>& standardKeychain() {
  // Never destroyed: screens dying at process exit may still write to it.
  static auto* keychain = new std::unique_ptr<Keychain>();
  return *keychain;
}
}  // namespace

void reopenStandardKeychain(const fs::path& home) {
  standardKeychain() = std::make_unique<Keychain>(home / "Library" / "Keychain" / "keychain.json");
}

Keychain& Keychain::standard() {
  auto& k = standardKeychain();
  // Not reopened yet: the instance gets an empty path and stays until reopenStandardKeychain()
  // replaces it.
  if (!k) k = std::make_unique<Keychain>(fs::path());
  return *k;
}

Keychain::Keychain(fs::path file) : store_(std::move(file), -1, true) {}

void Keychain::reload() {
  store_.reload();
}

std::optional<std::string> Keychain::stringForKey(const std::string& key) const {
  const Value* value = store_.find(key);
  // A key holding anything but a string reads as absent, like a missing key.
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

bool Keychain::setString(const std::string& key, const std::string& value) {
  return store_.set(key, value);
}

bool Keychain::remove(const std::string& key) {
  return store_.remove(key);
}

}  // namespace sys
