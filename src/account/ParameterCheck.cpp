/*
 * Sends parameterCheck and turns its answer into an optional isavailable value, leaving the
 * free-or-taken reading to the caller through mobileIsFree or nicknameIsFree.
 */
#include "account/ParameterCheck.h"

#include "account/CommandAnswer.h"
#include "platform/foundation/PercentEscape.h"
#include "shell/command/PZDataService.h"

namespace haldren {

sys::Value ParameterCheck::parameters(const std::string& text, int type) {
  sys::Value secondDic = sys::Value::object();
  secondDic["parameter"] = sys::addingPercentEscapes(text);
  secondDic["type"] = type;
  return secondDic;
}

void ParameterCheck::send(const std::string& text, int type, Answered answered,
                          std::function<void()> failed, std::function<void()> refused) {
  PZDataService::send(
      Command::parameterCheck, parameters(text, type),
      [answered = std::move(answered),
       refused = std::move(refused)](const std::optional<sys::Value>& answer) {
        const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
        std::optional<long long> isavailable;
        // A success without element 1, or without isavailable in it, still calls answered, with no
        // value.
        if (read.succeeded()) {
          if (const sys::Value* value =
                  read.hasElement1() ? sys::find(read.element1, "isavailable") : nullptr) {
            isavailable = sys::integerValue(*value);
          }
        } else {
          read.showFailure();
          // Other failures, and refusals when no refused callback was given, fall through to
          // answered with no value after their alert.
          if (refused && read.kind == CommandAnswer::Kind::refused) {
            refused();
            return;
          }
        }
        if (answered) answered(isavailable);
      },
      [failed = std::move(failed)](const net::Error&) {
        if (failed) failed();
      });
}

}  // namespace haldren
