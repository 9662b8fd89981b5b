/*
 * Keeps each chat account as one imAccounts row holding salt, secret, a JSON profile record, and
 * the avatar bytes in their own column. Every read goes through account(), which rebuilds a
 * ChatUser from the record and derives the avatar's address from its stored version. Every write
 * goes through saveAccount(), which recomputes the avatar digest from the bytes it stores.
 * registerAccount, updateProfile and authenticate are built on these two, so a change reads the
 * whole row and rewrites its profile and avatar.
 */
#include "platform/imcore/ImAccounts.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <utility>

#include "platform/crypto/PasswordDigest.h"
#include "platform/crypto/Sha256.h"
#include "platform/foundation/JsonText.h"
#include "platform/imwire/ImWire.h"
#include "platform/store/Database.h"

namespace services {

namespace {
// A missing key reads as 0, so a record without avatarVersion gives version 0.
std::int64_t profileIntegerAt(const sys::Value& record, const char* key) {
  const sys::Value* found = sys::find(record, key);
  return found ? sys::integerValue(*found) : 0;
}

// A user name names one account at sight: no blank (of any script), no
// control or format character (a NUL, a direction mark, a zero-width space)
// that would make a second name look like the first, and well-formed UTF-8.
bool isPlainUserName(const std::string& userName) {
  // An empty name is refused before the loop.
  if (userName.empty()) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(userName.data());
  const auto length = static_cast<std::int32_t>(userName.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    // U8_NEXT moves i past one code point and yields a negative c for an ill-formed sequence,
    // which the next line rejects.
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || u_isUWhiteSpace(c) || u_isspace(c)) return false;
    const auto category = static_cast<UCharCategory>(u_charType(c));
    if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || category == U_LINE_SEPARATOR ||
        category == U_PARAGRAPH_SEPARATOR || category == U_SPACE_SEPARATOR)
      return false;
  }
  return true;
}

// The profile kept of `userName` (its record's text) into `profile`, his
// avatar named by its digest (its bytes are kept beside the record); the
// version of his avatar.
int readProfile(const std::string& userName, const std::string& text, ChatUser& profile) {
  // Text that does not parse becomes an empty object, so a damaged record gives a blank profile
  // rather than a failure.
  const sys::Value record = sys::JsonText::read(text).value_or(sys::Value::object());
  profile = ImWire::readKeptUser(record);
  profile.userName = userName;
  const int version = static_cast<int>(profileIntegerAt(record, "avatarVersion"));
  profile.avatarURL =
      profile.avatarDigest.empty() ? std::string() : ImAccounts::avatarURL(userName, version);
  return version;
}

// The profile as the service keeps it: neither his name (the row's) nor his
// avatar's address (made from its version), the version, the digest when he
// has an avatar, never its bytes (kept beside it).
ImUserKeys profileKeys(int avatarVersion) {
  return {
      .named = false, .avatarVersion = avatarVersion, .emptyDigest = false, .avatarBytes = false};
}

}  // namespace

// One imAccounts row read into memory; salt stays empty when the password was kept as given.
struct ImAccounts::Account {
  // Without `kept_` the password itself (in memory only); otherwise a
  // salted digest.
  std::string salt;
  std::string secret;
  ChatUser profile;
  int avatarVersion = 0;
};

// withAvatar defaults to true, so user(), avatar(), authenticate and updateProfile read the
// picture bytes, while namedUser and withProfiles skip them.
std::optional<ImAccounts::Account> ImAccounts::account(const std::string& userName,
                                                       bool withAvatar) const {
  // The picture is the row's last column: a read that leaves it out never
  // reads its pages.
  auto row = db_.query(
      withAvatar ? "SELECT salt, secret, profile, avatar FROM imAccounts WHERE userName = ?"
                 : "SELECT salt, secret, profile FROM imAccounts WHERE userName = ?",
      {userName});
  // No row means no account.
  if (!row.step()) return std::nullopt;
  Account account;
  account.salt = row.text(0);
  account.secret = row.text(1);
  account.avatarVersion = readProfile(userName, row.text(2), account.profile);
  // The bytes are attached only when the profile names a digest, matching saveAccount, which
  // stores a null avatar whenever there are no bytes.
  if (withAvatar && !account.profile.avatarDigest.empty() && !row.isNull(3))
    account.profile.avatarData = row.text(3);
  return account;
}

ChatUser ImAccounts::keptUser(const std::string& userName, const std::string& record) {
  ChatUser user;
  readProfile(userName, record, user);
  return user;
}

void ImAccounts::saveAccount(const std::string& userName, const Account& account) {
  const ChatUser& profile = account.profile;
  // The profile names his avatar by the digest of the bytes kept beside it.
  ChatUser kept = profile;
  // The digest comes from the bytes being written, so the stored name matches the stored picture;
  // with no bytes it is cleared.
  kept.avatarDigest =
      profile.avatarData.empty() ? std::string() : crypto::sha256Hex(profile.avatarData);
  const sys::Value record = ImWire::user(kept, profileKeys(account.avatarVersion));
  // On conflict only profile and avatar change: salt and secret are written once at insert, so a
  // save from updateProfile leaves the password as it was.
  db_.run(
      "INSERT INTO imAccounts (userName, salt, secret, profile, avatar) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT(userName) DO UPDATE SET profile = excluded.profile, avatar = excluded.avatar",
      {userName, account.salt, account.secret, ImWire::text(record),
       profile.avatarData.empty() ? store::SqlValue(nullptr)
                                  : store::SqlValue(profile.avatarData)});
}

std::optional<ImError> ImAccounts::registerAccount(const std::string& userName,
                                                   const std::string& password) {
  if (!isPlainUserName(userName)) return ImError{kImErrorInvalidUserName, "invalid user name"};
  if (password.empty()) return ImError{kImErrorInvalidPassword, "invalid password"};
  // This check keeps an existing name from being refused silently by the upsert, which would
  // otherwise keep the old password.
  if (hasAccount(userName)) return ImError{kImErrorUserExists, "user exists"};
  Account account;
  // kept_ decides how the password is stored: as a salt and digest from PasswordDigest, or as
  // given with an empty salt.
  if (kept_) {
    auto digest = crypto::PasswordDigest::make(password);
    account.salt = digest.salt;
    account.secret = digest.digest;
  } else {
    account.secret = password;
  }
  account.profile.userName = userName;
  saveAccount(userName, account);
  return std::nullopt;
}

std::optional<ImError> ImAccounts::authenticate(const std::string& userName,
                                                const std::string& password) const {
  auto found = account(userName);
  if (!found) return ImError{kImErrorUnknownUser, "user not registered"};
  // An empty salt means the password was stored as given. That form is accepted only while kept_
  // is false, so such a row never authenticates in a kept service.
  const bool right = found->salt.empty()
                         ? !kept_ && found->secret == password
                         : crypto::PasswordDigest{found->salt, found->secret}.matches(password);
  if (!right) return ImError{kImErrorWrongPassword, "wrong password"};
  return std::nullopt;
}

std::optional<ImError> ImAccounts::updateProfile(const std::string& userName,
                                                 const ImProfileChange& change) {
  auto found = account(userName);
  if (!found) return ImError{kImErrorUnknownUser, "user not registered"};
  Account& account = *found;
  ChatUser& profile = account.profile;
  switch (change.field) {
    case ImProfileField::Nickname:
      profile.nickname = change.text;
      break;
    case ImProfileField::Signature:
      profile.signature = change.text;
      break;
    case ImProfileField::Region:
      profile.region = change.text;
      break;
    case ImProfileField::Gender:
      // Only 0, 1 and 2 are accepted.
      if (change.number < 0 || change.number > 2) {
        return ImError{kImErrorInvalidParameter, "invalid gender"};
      }
      profile.gender = change.number;
      break;
    case ImProfileField::Avatar:
      if (change.data.empty()) return ImError{kImErrorInvalidParameter, "empty avatar"};
      profile.avatarData = change.data;
      // Each new avatar raises the version, which changes avatarURL, so an older address no longer
      // matches; saveAccount derives the new digest.
      ++account.avatarVersion;
      break;
    // Any other field value changes nothing and writes nothing.
    default:
      return ImError{kImErrorInvalidParameter, "unknown field"};
  }
  saveAccount(userName, account);
  return std::nullopt;
}

std::optional<ChatUser> ImAccounts::user(const std::string& userName) const {
  auto found = account(userName);
  if (!found) return std::nullopt;
  return found->profile;
}

std::optional<ChatUser> ImAccounts::namedUser(const std::string& userName) const {
  auto found = account(userName, false);
  if (!found) return std::nullopt;
  return found->profile;
}

std::optional<std::string> ImAccounts::avatar(const std::string& userName,
                                              const std::string& digest) const {
  auto found = account(userName);
  // An empty stored digest never matches, and neither does a digest of an earlier avatar.
  if (!found || found->profile.avatarDigest.empty() || found->profile.avatarDigest != digest)
    return std::nullopt;
  // found is a local copy, so its bytes can be moved out.
  return std::move(found->profile.avatarData);
}

bool ImAccounts::hasAccount(const std::string& userName) const {
  return db_.query("SELECT 1 FROM imAccounts WHERE userName = ?", {userName}).step();
}

void ImAccounts::ensureAccount(const std::string& userName) {
  // Its password is "local-" followed by the name. registerAccount's result is not looked at, so a
  // name that isPlainUserName refuses ends with no account and no error.
  if (!hasAccount(userName)) registerAccount(userName, "local-" + userName);
}

std::vector<std::string> ImAccounts::userNames() const {
  std::vector<std::string> names;
  // Ordered by the database's text ordering of userName.
  for (auto row = db_.query("SELECT userName FROM imAccounts ORDER BY userName"); row.step();) {
    names.push_back(row.text(0));
  }
  return names;
}

std::string ImAccounts::avatarURL(const std::string& userName, int version) {
  return "im-local://avatar/" + userName + "?v=" + std::to_string(version);
}

ChatGroup ImAccounts::withProfiles(ChatGroup group) const {
  for (auto& member : group.members) {
    // namedUser rather than user, so a group listing names each avatar by digest without reading
    // its bytes.
    if (auto kept = namedUser(member.userName)) member = std::move(*kept);
  }
  return group;
}

}  // namespace services
