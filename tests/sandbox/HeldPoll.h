#pragma once
// An event poll of the IM server held open on a raw loopback connection, and
// a way to know the server holds it: a test of what ends a held poll (a
// logout, a session pushed out) must end the session only once the poll is
// held, or it tests a poll refused at its arrival instead.
#include <memory>
#include <string>

#include "support/net/RawAnswer.h"

namespace sandboxtest {

// A loopback connection holding one event poll open: the poll of the IM
// session `token`, asking for what came after `after`, waiting up to `wait`
// seconds.
class HeldPollSocket : public support::RawConnection {
 public:
  HeldPollSocket(int port, const std::string& token, int wait, long long after = 0);
  bool sent() const { return sent_; }

 private:
  bool sent_ = false;
};

// A poll of `userName` (his IM session `token`) that the IM server on `port`
// holds, waiting up to `wait` seconds; nothing when his session is refused,
// or the poll was never held.
//
// The server notes what a poll acknowledges in the one step in which it
// holds it. So a message is sent to him first, from a name of this helper's
// own, and the poll asks after it: once a poll of his that does not wait no
// longer sees that message, the held poll waits at the server.
std::unique_ptr<HeldPollSocket> heldPoll(int port, const std::string& userName,
                                         const std::string& token, int wait = 25);

}  // namespace sandboxtest
