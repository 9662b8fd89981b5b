/*
 * Builds the `phoneVerifyCode` parameters and sends the request, turning a code-0 answer into an
 * optional code for the caller and a failed connection into `failed`.
 */
#include "account/PhoneVerifyCode.h"

#include "account/CommandAnswer.h"
#include "shell/command/PZDataService.h"

namespace haldren {

sys::Value PhoneVerifyCode::parameters(const std::string& mobile, int type) {
  sys::Value secondDic = sys::Value::object();
  secondDic["mobileNbr"] = mobile;
  secondDic["type"] = type;
  return secondDic;
}

void PhoneVerifyCode::request(const std::string& mobile, int type, Answered answered,
                              std::function<void()> failed) {
  PZDataService::send(
      Command::phoneVerifyCode, parameters(mobile, type),
      [answered = std::move(answered)](const std::optional<sys::Value>& answer) {
        const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
        if (!read.succeeded()) {
          read.showFailure();
          return;
        }
        auto code = read.text("code");
        // An empty code counts as no code, so the screen's ExpectedCode leaves the check to the
        // server instead of expecting an empty entry.
        if (code && code->empty()) code.reset();
        if (answered) answered(code);
      },
      [failed = std::move(failed)](const net::Error&) {
        if (failed) failed();
      });
}

}  // namespace haldren
