#pragma once
// The instant-messaging client of one device: set-up, listeners, the own
// account (log in, register, log out, own profile). Conversations, messages
// and groups join this interface with the chat.
//
// Every completion runs on the main loop (posted with sys::RunLoop::main()),
// never inside the call that started it. An error carries an integer code
// (see ImError.h); no error means the operation took effect.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/services/ChatUser.h"
#include "platform/services/ImError.h"
#include "platform/services/ImProfileChange.h"

namespace services {

// Receiver of the client's events. The events arrive with the chat; a
// listener overrides the ones it handles.
class ImListener {
 public:
  virtual ~ImListener() = default;
};

using ImCompletion = std::function<void(const std::optional<ImError>& error)>;
// `user` is the own user record as the service holds it after the call; it is
// absent when the call failed.
using ImUserCompletion =
    std::function<void(const std::optional<ChatUser>& user, const std::optional<ImError>& error)>;

class ImClient {
 public:
  virtual ~ImClient() = default;

  // Set-up with the app's launch options, its key at the service, the
  // distribution channel, the production flag and the push category (empty:
  // none).
  virtual void setup(const sys::Value& launchOptions, const std::string& appKey,
                     const std::string& channel, bool production, const std::string& category) = 0;

  // Listeners for the events of all conversations. A shared listener is held
  // weakly and ends with its owner; a plain one must remove itself before it
  // is destroyed. Adding the same listener twice keeps one registration.
  virtual void addDelegate(const std::shared_ptr<ImListener>& listener) = 0;
  virtual void addDelegate(ImListener* listener) = 0;
  virtual void removeDelegate(const ImListener* listener) = 0;

  // Logs in as `userName`, in place of any earlier login: after an error the
  // client is logged out. Error kImErrorUnknownUser (801003) when the name is
  // not registered, kImErrorWrongPassword for a wrong password.
  virtual void login(const std::string& userName, const std::string& password,
                     ImUserCompletion completion) = 0;
  // Creates the account; it does not log in. kImErrorUserExists when taken.
  virtual void registerUser(const std::string& userName, const std::string& password,
                            ImUserCompletion completion) = 0;
  virtual void logout(ImCompletion completion) = 0;
  // Changes one field of the own record; kImErrorNotLoggedIn without a login.
  virtual void updateMyInfo(const ImProfileChange& change, ImUserCompletion completion) = 0;

  // The own record as last known, absent while logged out (read at once).
  virtual std::optional<ChatUser> myInfo() const = 0;
  virtual bool isLoggedIn() const = 0;
};

}  // namespace services
