/*
 * Reads and writes the session keys: user-defaults values for the session and profile, and
 * keychain entries for the remembered password and the roads' codes. storeLogin combines
 * clearMember, the password and the copies from the answer's element 1. SessionAnswer decides
 * beforehand whether such an answer may be stored at all.
 */
#include "account/SessionKeys.h"

#include "account/CommandAnswer.h"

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
  // An absent key becomes a default-constructed Value, which commands send as null.
  return sys::UserDefaults::standard().objectForKey(key).value_or(sys::Value());
}

std::string SessionKeys::username() {
  return sys::UserDefaults::standard().stringForKey(kUsername).value_or("");
}

sys::Value SessionKeys::nickDicOf(const sys::Value& record) {
  sys::Value nickDic = sys::Value::object();
  for (const char* key : {"marital", "address", "educate", "industry", "occupation", "income"}) {
    const sys::Value* value = sys::find(record, key);
    // Both a missing key and JSON null become the empty text, so all six keys are always present
    // in the result.
    nickDic[key] = value && !value->is_null() ? *value : sys::Value("");
  }
  return nickDic;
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

void SessionKeys::forgetSecret(const std::string& key) {
  sys::Keychain::standard().remove(key);
}

void SessionKeys::clearMember() {
  auto& defaults = sys::UserDefaults::standard();
  for (const char* key : {kRealName, kIsCheck, kIsSetDrawPswd, kNickName, kNickDic}) {
    defaults.removeObjectForKey(key);
  }
  const std::string mobile = username();
  // The avatar key is derived from the stored number, so this must run before a new number
  // replaces it; with no number stored there is nothing to derive.
  if (!mobile.empty()) defaults.removeObjectForKey(avatarKey(mobile));
  for (const char* key : {kCode, kRealNameCode, kOldPassword}) forgetSecret(key);
}

bool SessionKeys::storeLogin(const std::string& mobile, const std::string& password,
                             const sys::Value& member) {
  // Runs first, while `username` still holds the previous number, so that number's avatar key is
  // the one removed.
  clearMember();
  sys::UserDefaults::standard().setString(kUsername, mobile);
  rememberPassword(mobile, password);
  copy(member, kToken);
  copy(member, kUserId);
  copy(member, kRealName);
  copy(member, kIsCheck);
  // Each write above wrote its store whole; a refused one left its changes
  // waiting, which this writes again. Both stores are tried.
  const bool defaultsKept = sys::UserDefaults::standard().synchronize();
  const bool keychainKept = sys::Keychain::standard().synchronize();
  return defaultsKept && keychainKept;
}

SessionAnswer SessionAnswer::read(const std::optional<sys::Value>& answer) {
  SessionAnswer result;
  // A session is kept only from an element 0 that carries code 0.
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  // The return code is copied whatever the kind, including for unreadable answers.
  result.returnCode = static_cast<int>(read.returnCode);
  if (read.kind == CommandAnswer::Kind::refused) {
    result.kind = Kind::refused;
  } else if (read.succeeded() && read.hasElement1()) {
    result.kind = Kind::success;
    result.member = read.element1;
  }
  return result;
}

}  // namespace haldren
