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

bool JsonFileStore::set(const std::string& key, Value value) {
  values_[key] = std::move(value);
  return save();
}

bool JsonFileStore::remove(const std::string& key) {
  return values_.erase(key) == 0 || save();
}

bool JsonFileStore::synchronize() {
  return !unwritten_ || save();
}

void JsonFileStore::reload() {
  values_ = Value::object();
  unreadable_ = false;
  unwritten_ = false;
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

bool JsonFileStore::save() {
  if (file_.empty()) return true;
  // The write makes a missing folder (0700, as makePrivateFolder does); one
  // there already, wherever it is, is made the user's alone first.
  if (privateFolder_) {
    std::error_code ec;
    fs::permissions(file_.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  // A text that is not UTF-8 (typed, or a peer's) is written with U+FFFD in
  // place of its ill-formed bytes: never an exception out of a setter.
  if (writeFileAtomically(file_,
                          values_.dump(indent_, '\t', false, Value::error_handler_t::replace))) {
    unwritten_ = false;
    return true;
  }
  // The values stay as set for this run; the file keeps what it had (the
  // write is all or nothing), and the next change, or a synchronize(),
  // writes them all again.
  unwritten_ = true;
  Log::write(file_.filename().string() +
             " could not be written; its changes are kept until "
             "the next write");
  return false;
}

}  // namespace sys
