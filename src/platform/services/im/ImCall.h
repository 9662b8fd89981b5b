#pragma once
// The calls the app makes on its IM client that the service answers, as the
// device names them to its server (ImServer::heard and admit): which call,
// and what the app said in it.
#include <functional>
#include <optional>
#include <string>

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

// One call as the app made it.
struct ImCallRecord {
  ImCall call = ImCall::Login;
  std::string userName;                   // login and register
  std::string password;                   // login and register
  std::optional<ImProfileChange> change;  // updateMyInfo
};

// A call's answer: its work, or `failure` in its place when the service
// refuses the call.
using ImCallAnswer = std::function<void(const std::optional<ImError>& failure)>;

}  // namespace services
