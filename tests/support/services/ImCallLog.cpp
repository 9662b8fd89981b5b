/*
 * Keeps a copy of each IM call it hears, with a login's or registration's password replaced by the
 * name the test gave it, or by kAnotherPassword.
 */
#include "support/services/ImCallLog.h"

#include "platform/services/im/Im.h"

namespace support {

std::shared_ptr<ImCallLog> ImCallLog::install() {
  auto log = std::make_shared<ImCallLog>();
  services::Im::recordCallsWith(log);
  return log;
}

void ImCallLog::knowPassword(std::string password, std::string name) {
  known_.emplace_back(std::move(password), std::move(name));
}

std::vector<services::ImCall> ImCallLog::callKinds() const {
  std::vector<services::ImCall> kinds;
  for (const auto& call : calls_) kinds.push_back(call.call);
  return kinds;
}

void ImCallLog::heard(const services::ImCallRecord& call) {
  Call kept{call.call, call.userName, call.change, {}};
  if (call.call == services::ImCall::Login || call.call == services::ImCall::Register) {
    kept.password = kAnotherPassword;
    // Every known pair is checked and the last match wins, so a password known twice takes its
    // later name.
    for (const auto& [password, name] : known_) {
      if (call.password == password) kept.password = name;
    }
  }
  calls_.push_back(std::move(kept));
}

}  // namespace support
