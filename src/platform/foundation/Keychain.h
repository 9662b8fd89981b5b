#pragma once
// Secret values (passwords the client must remember) in a file of their own,
// mode 0600, apart from the user defaults.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/JsonFileStore.h"

namespace sys {

class Keychain {
 public:
  static Keychain& standard();
  explicit Keychain(std::filesystem::path file);

  std::optional<std::string> stringForKey(const std::string& key) const;
  // False when the file could not be written: the value is kept for this
  // run only (see JsonFileStore).
  bool setString(const std::string& key, const std::string& value);
  bool remove(const std::string& key);
  // Writes again what the disk refused before: true once the file holds
  // every value set (see UserDefaults::synchronize).
  bool synchronize() { return store_.synchronize(); }
  void reload();

 private:
  JsonFileStore store_;
};

}  // namespace sys
