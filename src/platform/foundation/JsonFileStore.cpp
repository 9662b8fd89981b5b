#include "platform/foundation/JsonFileStore.h"

#include <ctime>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"

namespace sys {
namespace fs = std::filesystem;

JsonFileStore::JsonFileStore(fs::path file, int indent, bool privateFolder)
    : file_(std::move(file)), indent_(indent), privateFolder_(privateFolder) {
  reload();
}

const Value* JsonFileStore::find(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &*it;
}

void JsonFileStore::set(const std::string& key, Value value) {
  values_[key] = std::move(value);
  save();
}

void JsonFileStore::remove(const std::string& key) {
  if (values_.erase(key) > 0) save();
}

void JsonFileStore::reload() {
  values_ = Value::object();
  unreadable_ = false;
  std::string bytes;
  if (file_.empty() || !readFile(file_, bytes)) return;
  Value parsed = Value::parse(bytes, nullptr, false);
  if (parsed.is_object()) {
    values_ = std::move(parsed);
    return;
  }
  // A file that cannot be read is kept aside, not overwritten by the next
  // save: what it held may still be recovered by hand.
  fs::path aside = file_;
  aside += ".unreadable-" + std::to_string(std::time(nullptr));
  std::error_code ec;
  fs::rename(file_, aside, ec);
  unreadable_ = true;
  Log::write(file_.filename().string() + " could not be read" +
             (ec ? std::string() : ": moved to " + aside.filename().string()) + "; starting empty");
}

void JsonFileStore::save() const {
  if (file_.empty()) return;
  // The write makes a missing folder (0700, as makePrivateFolder does); one
  // there already, wherever it is, is made the user's alone first.
  if (privateFolder_) {
    std::error_code ec;
    fs::permissions(file_.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  writeFileAtomically(file_, values_.dump(indent_, '\t'));
}

}  // namespace sys
