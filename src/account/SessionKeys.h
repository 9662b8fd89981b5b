#pragma once
// The session keys: the values in the standard user defaults that carry the
// member's session and profile for every subsystem, and the one password the
// client remembers (in the keychain, never in the user defaults).
//
// Values are stored as they come: a number stays a number, a text a text. A
// value that is absent from an answer, or JSON null there, removes its key.
// Screens read `token` and `userId` at the moment they send; nothing caches
// them in memory.
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace haldren {

class SessionKeys {
 public:
  static constexpr const char* kToken = "token";
  static constexpr const char* kUserId = "userId";
  static constexpr const char* kUsername = "username";  // the mobile number
  static constexpr const char* kRealName = "realName";
  static constexpr const char* kIsCheck = "isCheck";
  static constexpr const char* kIsSetDrawPswd = "isSetDrawPswd";
  static constexpr const char* kNickName = "nickName";
  static constexpr const char* kNickDic = "nickDic";
  static constexpr const char* kCode = "code";
  static constexpr const char* kRealNameCode = "realNameCode";
  static constexpr const char* kOldPassword = "old_password";

  // "pwdKey:" followed by the mobile number: the keychain key of the login
  // password remembered for that number.
  static std::string pwdKey(const std::string& mobile);
  // "myheadId" followed by the mobile number: the address of the avatar.
  static std::string avatarKey(const std::string& mobile);

  // The stored value of `key` as a command sends it: as it is stored, null
  // when the key is absent.
  static sys::Value stored(const std::string& key);
  // The stored mobile number, empty when none is stored.
  static std::string username();

  // The profile values a rename sends back as they are (`nickDic`): marital,
  // address, educate, industry, occupation and income of the member's
  // record, each missing or null one as the empty text.
  static sys::Value nickDicOf(const sys::Value& record);

  // Stores `value` under `key`; nullptr or JSON null removes the key.
  static void write(const std::string& key, const sys::Value* value);
  // Stores element `key` of `member` under the same key (or removes it).
  static void copy(const sys::Value& member, const std::string& key);

  // The login password remembered for `mobile`, absent when none is.
  static std::optional<std::string> rememberedPassword(const std::string& mobile);
  static void rememberPassword(const std::string& mobile, const std::string& password);

  // The secrets the roads keep between their screens (the SMS codes under
  // `code` and `realNameCode`): in the keychain under those names, never in
  // the user defaults. A password just set is remembered for its number
  // (rememberPassword); `old_password`, where an earlier build left one, is
  // only ever removed.
  static std::optional<std::string> secret(const std::string& key);
  static void storeSecret(const std::string& key, const std::string& value);
  // A code is spent once its road's last command has succeeded: it leaves
  // the keychain.
  static void forgetSecret(const std::string& key);

  // Removes every value that belongs to the member of the session, so that
  // nothing of one member reaches the next one on this phone: nickname,
  // profile (`nickDic`), real name, real-name and payment-password states,
  // the avatar address of the stored number, the SMS codes and the password
  // of the roads. The session (`token`, `userId`) and the number are left
  // to the caller. Logout and login run it.
  static void clearMember();

  // The session of a successful login, in this order: the last member's
  // values cleared, `username` the typed number, its password in the
  // keychain, then `token`, `userId`, `realName` and `isCheck` from element 1
  // of the answer. False when the disk refused to keep it (a full disk): the
  // session then holds for this run, and what waits is written with the
  // next write or at the client's end, if the disk takes it by then.
  static bool storeLogin(const std::string& mobile, const std::string& password,
                         const sys::Value& member);
};

// How a command's answer reads for a sender that stores a session.
struct SessionAnswer {
  enum class Kind {
    success,     // element 0 carries returnCode 0 and element 1 is a record
    refused,     // element 0 carries another return code
    unreadable,  // absent, not an array, no element 0 or return code, or a
                 // success without its record: nothing may be stored
  };
  Kind kind = Kind::unreadable;
  int returnCode = 0;
  sys::Value member;  // element 1 on success

  static SessionAnswer read(const std::optional<sys::Value>& answer);
};

}  // namespace haldren
