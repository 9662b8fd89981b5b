#pragma once
// An object of values kept in one file of mode 0600, read whole when opened
// and written whole after each change. An empty path keeps the values in
// memory only (no app home set yet). The user defaults and the keychain are
// each one of these.
#include <filesystem>
#include <string>

#include "platform/foundation/Value.h"

namespace sys {

class JsonFileStore {
 public:
  // `indent` is how the file is written, in tabs as Value::dump takes it (-1:
  // one line). `privateFolder` also keeps the file's folder to its owner (0700).
  JsonFileStore(std::filesystem::path file, int indent, bool privateFolder);

  const Value& values() const { return values_; }
  // The stored value, nullptr when the key is not set.
  const Value* find(const std::string& key) const;
  // Each change is kept at once and the file written whole: false (and
  // logged) when the file could not be written (a full disk), the change
  // then kept for this run and written with the next.
  bool set(const std::string& key, Value value);
  // Writes the file only when the key was there.
  bool remove(const std::string& key);
  // Writes again what a refused write left waiting (nothing when none
  // waits): true once the file holds every change, false (and logged) while
  // the disk still refuses it.
  bool synchronize();
  // Re-reads the file; a missing or unreadable file reads as no values. An
  // unreadable one is moved aside ("NAME.unreadable-TIME") with a log line.
  void reload();
  // Whether the last read found a file it could not read.
  bool foundUnreadable() const { return unreadable_; }

 private:
  bool save();

  std::filesystem::path file_;
  int indent_;
  bool privateFolder_;
  Value values_ = Value::object();
  bool unreadable_ = false;
  bool unwritten_ = false;
};

}  // namespace sys
