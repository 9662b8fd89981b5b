#pragma once
// Per-member settings of the client, persisted under the app home as a file
// of mode 0600. Values keep their type across restarts: the integer 1 stays an
// integer, the text "1" stays text. Passwords never go here (see Keychain).
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/JsonFileStore.h"

namespace sys {

class UserDefaults {
 public:
  static UserDefaults& standard();

  explicit UserDefaults(std::filesystem::path file);

  // The stored value, absent when the key is not set.
  std::optional<Value> objectForKey(const std::string& key) const;
  // Stores `value`; an absent value or JSON null removes the key.
  void setObject(const std::string& key, const std::optional<Value>& value);
  void removeObjectForKey(const std::string& key);
  bool contains(const std::string& key) const;

  // Typed readings as the platform gives them.
  // Text: a stored text, or the text of a stored number; absent otherwise.
  std::optional<std::string> stringForKey(const std::string& key) const;
  long long integerForKey(const std::string& key) const;  // 0 when absent
  double doubleForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;
  std::optional<Value> arrayForKey(const std::string& key) const;
  std::optional<Value> dictionaryForKey(const std::string& key) const;

  void setString(const std::string& key, const std::string& value) { setObject(key, Value(value)); }
  void setInteger(const std::string& key, long long value) { setObject(key, Value(value)); }
  void setDouble(const std::string& key, double value) { setObject(key, Value(value)); }
  void setBool(const std::string& key, bool value) { setObject(key, Value(value)); }

  // Every stored key and value (tests and the front end's dump).
  const Value& all() const { return store_.values(); }

  // Writes again what the disk refused before (a full disk): true once the
  // file holds every value set, false while the disk still refuses it.
  // Values set are kept for the run either way.
  bool synchronize() { return store_.synchronize(); }

  // Re-reads the file (tests: a "restart").
  void reload();

 private:
  JsonFileStore store_;
};

}  // namespace sys
