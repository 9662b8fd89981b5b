#pragma once
// The instant-messaging service itself, in process: the accounts with their
// passwords and profiles. Clients of several devices may share one service, so
// a test can play two members. Conversations, messages and groups are added
// here with the chat. Main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/ChatUser.h"
#include "platform/services/ImError.h"
#include "platform/services/ImProfileChange.h"

namespace services {

class ImService {
 public:
  // A new account with an empty profile. Errors: an empty user name or one
  // holding white space (kImErrorInvalidUserName), an empty password
  // (kImErrorInvalidPassword), a taken name (kImErrorUserExists).
  std::optional<ImError> registerAccount(const std::string& userName, const std::string& password);
  // Checks a login: kImErrorUnknownUser or kImErrorWrongPassword.
  std::optional<ImError> authenticate(const std::string& userName,
                                      const std::string& password) const;
  // Applies `change` to the account's profile. kImErrorUnknownUser for an
  // unknown account, kImErrorInvalidParameter for empty avatar data or a
  // gender outside 0 to 2.
  std::optional<ImError> updateProfile(const std::string& userName, const ImProfileChange& change);

  std::optional<ChatUser> user(const std::string& userName) const;
  bool hasAccount(const std::string& userName) const;
  std::vector<std::string> userNames() const;  // sorted

  // Where the service serves a user's avatar.
  static std::string avatarURL(const std::string& userName, int version);

 private:
  struct Account {
    std::string password;
    ChatUser profile;
    int avatarVersion = 0;
  };
  std::map<std::string, Account> accounts_;
};

}  // namespace services
