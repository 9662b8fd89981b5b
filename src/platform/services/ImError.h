#pragma once
// Errors of the instant-messaging service: an integer code and a description.
#include <string>

namespace services {

struct ImError {
  int code = 0;
  std::string description;

  bool operator==(const ImError&) const = default;
};

// Codes the service answers with.
inline constexpr int kImErrorUnknownUser = 801003;  // user name not registered
inline constexpr int kImErrorWrongPassword = 801004;
inline constexpr int kImErrorInvalidUserName = 863001;
inline constexpr int kImErrorInvalidPassword = 863002;
inline constexpr int kImErrorNotLoggedIn = 863004;
inline constexpr int kImErrorUserExists = 898001;
inline constexpr int kImErrorInvalidParameter = 898003;
inline constexpr int kImErrorInvalidMessage = 865001;  // content a device may not send
inline constexpr int kImErrorEmptyMessage = 865002;
inline constexpr int kImErrorServerInternal = 898000;  // the server's answer unusable
inline constexpr int kImErrorServerTimeout = 898030;   // the server did not answer
inline constexpr int kImErrorNoSuchConversation = 810001;
inline constexpr int kImErrorNoSuchGroup = 867001;  // invalid group id
inline constexpr int kImErrorNotGroupMember = 865004;
inline constexpr int kImErrorNotGroupOwner = 810004;
inline constexpr int kImErrorGroupLimit = 808003;  // too many groups for one owner
inline constexpr int kImErrorNoSuchMessage = 810006;
inline constexpr int kImErrorMediaUnavailable = 810007;

}  // namespace services
