#include "account/SessionKeys.h"

#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace haldren {

std::string SessionKeys::pwdKey(const std::string& mobile) {
  return "pwdKey:" + mobile;
}

std::string SessionKeys::avatarKey(const std::string& mobile) {
  return "myheadId" + mobile;
}

sys::Value SessionKeys::stored(const std::string& key) {
  return sys::UserDefaults::standard().objectForKey(key).value_or(sys::Value());
}

std::string SessionKeys::username() {
  return sys::UserDefaults::standard().stringForKey(kUsername).value_or("");
}

void SessionKeys::write(const std::string& key, const sys::Value* value) {
  auto& defaults = sys::UserDefaults::standard();
  if (!value || value->is_null()) {
    defaults.removeObjectForKey(key);
  } else {
    defaults.setObject(key, *value);
  }
}

void SessionKeys::copy(const sys::Value& member, const std::string& key) {
  write(key, sys::find(member, key));
}

std::optional<std::string> SessionKeys::rememberedPassword(const std::string& mobile) {
  return sys::Keychain::standard().stringForKey(pwdKey(mobile));
}

void SessionKeys::rememberPassword(const std::string& mobile, const std::string& password) {
  sys::Keychain::standard().setString(pwdKey(mobile), password);
}

std::optional<std::string> SessionKeys::secret(const std::string& key) {
  return sys::Keychain::standard().stringForKey(key);
}

void SessionKeys::storeSecret(const std::string& key, const std::string& value) {
  sys::Keychain::standard().setString(key, value);
}

void SessionKeys::storeLogin(const std::string& mobile, const std::string& password,
                             const sys::Value& member) {
  sys::UserDefaults::standard().setString(kUsername, mobile);
  rememberPassword(mobile, password);
  copy(member, kToken);
  copy(member, kUserId);
  copy(member, kRealName);
  copy(member, kIsCheck);
}

SessionAnswer SessionAnswer::read(const std::optional<sys::Value>& answer) {
  SessionAnswer result;
  if (!answer || !answer->is_array()) return result;
  const sys::Value* header = sys::at(*answer, 0);
  const sys::Value* code = header ? sys::find(*header, "returnCode") : nullptr;
  if (!code || !(code->is_number() || code->is_string())) return result;
  result.returnCode = sys::intValue(*code);
  if (result.returnCode != 0) {
    result.kind = Kind::refused;
    return result;
  }
  const sys::Value* member = sys::at(*answer, 1);
  if (!member || !member->is_object()) return result;
  result.kind = Kind::success;
  result.member = *member;
  return result;
}

}  // namespace haldren
