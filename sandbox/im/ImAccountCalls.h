#pragma once
// The IM server's calls of accounts and profiles: registering a name,
// logging in and out, taking up a session in a later run, a member's
// profile and avatar read and changed. Each runs under the IM server's lock
// (ImCallParts::locked) but `profile`, which judges an avatar before it
// takes the lock.
#include <condition_variable>
#include <cstdint>
#include <string>

#include "im/ImCallParts.h"
#include "im/ImHeldPolls.h"
#include "im/ImSessions.h"
#include "platform/foundation/Value.h"
#include "platform/imcore/ImService.h"

namespace sandbox {

class ImAccountCalls {
 public:
  using Reply = ImCallParts::Reply;
  using Session = ImCallParts::Session;

  // `queued` is told when a session ends (a poll waiting in its caller's
  // thread looks again); `polls` answers the held polls of a session a
  // call ended.
  ImAccountCalls(ImCallParts& parts, services::ImService& service, ImSessions& sessions,
                 ImHeldPolls& polls, std::condition_variable& queued)
      : parts_(parts), service_(service), sessions_(sessions), polls_(polls), queued_(queued) {}
  ImAccountCalls(const ImAccountCalls&) = delete;
  ImAccountCalls& operator=(const ImAccountCalls&) = delete;

  // The store's lock held, the parameters read.
  Reply registerName(const sys::Value& p);
  Reply login(const sys::Value& p);
  Reply resume(const Session& caller, const sys::Value& p);
  Reply logout(const Session& caller, const sys::Value& p);
  Reply avatar(const sys::Value& p);
  Reply user(const sys::Value& p);
  // A profile change: an avatar is judged (a bounded decoding) before the
  // lock is taken, and the change read for that is the one written.
  Reply profile(const std::string& token, const std::string& body);

 private:
  // Whether a free name (no platform member's) may still be registered.
  bool freeNameLeft();
  Reply loggedIn(const std::string& userName, const std::string& token, std::int64_t serial);

  ImCallParts& parts_;
  services::ImService& service_;
  ImSessions& sessions_;
  ImHeldPolls& polls_;
  std::condition_variable& queued_;
};

}  // namespace sandbox
