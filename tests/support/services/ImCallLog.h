#pragma once
// The IM calls the app made on its device, kept for a test to read: a
// recorder the test installs (services::Im::recordCallsWith), since the app
// keeps no record of what it sends. It keeps which call, its user name and
// its profile change; never a password. Of a login's or a registration's
// password it keeps only the name the test gave it beforehand
// (knowPassword), or that it was another:
//
//   auto log = support::ImCallLog::install();
//   log->knowPassword("42" + suffix, "the member's IM password");
//   ... the app logs in ...
//   EXPECT_EQ(log->calls()[0].password, "the member's IM password");
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/im/ImCall.h"

namespace support {

class ImCallLog : public services::ImCallRecorder {
 public:
  // What the log keeps of a password the test did not name.
  static constexpr std::string_view kAnotherPassword = "(a password the test did not name)";

  struct Call {
    services::ImCall call = services::ImCall::Login;
    std::string userName;                             // login and register
    std::optional<services::ImProfileChange> change;  // updateMyInfo
    // Login and register: the name the test gave the password sent, or
    // kAnotherPassword; empty for the other calls.
    std::string password;
  };

  // A fresh log told of the calls of every IM client made from now on, and
  // of the one installed now, until the next clean run.
  static std::shared_ptr<ImCallLog> install();

  // The app may send `password`: the log names it `name` (which is no
  // password) wherever it is sent.
  void knowPassword(std::string password, std::string name);

  const std::vector<Call>& calls() const { return calls_; }
  std::vector<services::ImCall> callKinds() const;

  void heard(const services::ImCallRecord& call) override;

 private:
  // The passwords the test expects, as it wrote them: its own values, never
  // one the app sent.
  std::vector<std::pair<std::string, std::string>> known_;
  std::vector<Call> calls_;
};

}  // namespace support
