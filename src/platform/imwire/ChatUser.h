#pragma once
// A user of the instant-messaging service as the service describes it.
#include <string>

namespace services {

struct ChatUser {
  std::string userName;  // the account name, unique at the service
  std::string nickname;  // may be empty
  int gender = 0;        // 0 not given, 1 male, 2 female
  std::string region;
  std::string signature;
  // The picture's bytes (JPEG), empty when none was set or when the record
  // only names it: a view of many members (a group, a message's sender)
  // carries each avatar by its digest alone, and a reader fetches the
  // bytes of a digest it does not hold.
  std::string avatarData;
  std::string avatarURL;  // where the service serves the picture, empty when none
  // The avatar's name: the SHA-256 of its bytes, 64 lower-case hex digits;
  // empty without an avatar.
  std::string avatarDigest;

  // What a list shows for the user: the nickname, or the user name without one.
  const std::string& displayName() const { return nickname.empty() ? userName : nickname; }

  bool operator==(const ChatUser&) const = default;
};

}  // namespace services
