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
  std::string avatarData;  // picture bytes (JPEG), empty when none was set
  std::string avatarURL;   // where the service serves the picture, empty when none

  // What a list shows for the user: the nickname, or the user name without one.
  const std::string& displayName() const { return nickname.empty() ? userName : nickname; }

  bool operator==(const ChatUser&) const = default;
};

}  // namespace services
