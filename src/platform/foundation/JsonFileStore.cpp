#include "platform/foundation/JsonFileStore.h"

#include "platform/foundation/AppHome.h"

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
  std::string bytes;
  if (file_.empty() || !readFile(file_, bytes)) return;
  Value parsed = Value::parse(bytes, nullptr, false);
  if (parsed.is_object()) values_ = std::move(parsed);
}

void JsonFileStore::save() const {
  if (file_.empty()) return;
  if (privateFolder_) {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    fs::permissions(file_.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  writeFileAtomically(file_, values_.dump(indent_, '\t'));
}

}  // namespace sys
