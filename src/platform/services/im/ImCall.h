#pragma once
// The calls the app makes on its IM client that the service answers, as the
// device names them to its server (ImServer::heard and admit): which call,
// and what the app said in it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/imwire/ImError.h"
#include "platform/imwire/ImProfileChange.h"

namespace services {

enum class ImCall {
  Login,
  Register,
  Logout,
  UpdateMyInfo,
  FetchUser,
  GetConversation,
  RefreshTarget,
  FetchMessages,
  SendMessage,
  FetchMedia,
  CreateGroup,
  UpdateGroup,
  AddMembers,
  RemoveMembers,
  LeaveGroup,
  FetchGroup,
};

// One call as the app made it, told as it is made (ImServer::heard). The
// password is only shown: it lives as long as the call that tells it.
struct ImCallRecord {
  ImCall call = ImCall::Login;
  std::string userName;                   // login and register
  std::string_view password;              // login and register
  std::optional<ImProfileChange> change;  // updateMyInfo
};

// What a test installs to hear of the calls the app makes on its device
// (Im::recordCallsWith) and keep what it reads of them, never a password.
// The app installs none: the shipped client keeps no record of what it
// sends.
class ImCallRecorder {
 public:
  virtual ~ImCallRecorder() = default;
  virtual void heard(const ImCallRecord& call) = 0;
};

// A call's answer: its work, or `failure` in its place when the service
// refuses the call.
using ImCallAnswer = std::function<void(const std::optional<ImError>& failure)>;

}  // namespace services
