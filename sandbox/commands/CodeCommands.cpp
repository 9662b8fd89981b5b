// The SMS codes of the account's roads and the availability of numbers and
// nicknames.
#include "commands/CommandRegistry.h"
#include "shared/command/ReturnCodes.h"
#include "store/AccountStore.h"

namespace sandbox {
namespace {

// secondDic: mobileNbr, type. Registration (1) and a new number (3) need a
// number nobody holds; the other roads (2, 4, 19, 40) a member's number.
// Element 1: an empty record. The code goes to the number's phone alone:
// whoever asks learns only that it was sent, and the road's final command
// checks what the member typed (AccountStore.h). A live code goes again as
// it is, so a request never voids the code a member holds. Asked inside the
// road's gap (Bounds.h) with no live code, or once the day's wrong tries at
// the number on roads of this road's kind (open to anyone, or reached only in
// the member's own session) are made from the asking address, or from all
// addresses that are none of the member's login addresses and the asking one
// is none either, the answer is 19 and nothing is sent.
sys::Value phoneVerifyCode(CommandRequest& request) {
  const std::string mobile = sys::stringAt(request.secondDic, "mobileNbr").value_or("");
  const sys::Value* typeValue = sys::find(request.secondDic, "type");
  const int type = typeValue ? sys::intValue(*typeValue) : 0;
  if (!account::isMobileNumber(mobile)) return answer(returncode::kBadParameter);
  const bool known = request.store.memberIdByMobile(mobile).has_value();
  switch (type) {
    case 1:
    case 3:
      if (known) return answer(returncode::kMemberExists);
      break;
    case 2:
    case 4:
    case 19:
    case 40:
      if (!known) return answer(returncode::kNoSuchMember);
      break;
    default:
      return answer(returncode::kBadParameter);
  }
  if (const int refusal = account::requestCode(request.store, mobile, type, request.peer)) {
    return answer(refusal);
  }
  return answer(0, sys::Value::object());
}

// secondDic: parameter (percent-escaped), type (2 a mobile number, 1 a
// nickname). Element 1: {"isavailable"}: 1 free, 0 taken.
sys::Value parameterCheck(CommandRequest& request) {
  const auto text = unescapedText(request.secondDic, "parameter");
  const sys::Value* typeValue = sys::find(request.secondDic, "type");
  const int type = typeValue ? sys::intValue(*typeValue) : 0;
  if (!text || text->empty()) return answer(returncode::kBadParameter);
  bool taken = false;
  if (type == 2) {
    if (!account::isMobileNumber(*text)) return answer(returncode::kBadParameter);
    taken = request.store.memberIdByMobile(*text).has_value();
  } else if (type == 1) {
    taken = account::nicknameTaken(request.store, *text);
  } else {
    return answer(returncode::kBadParameter);
  }
  return answer(0, {{"isavailable", taken ? 0 : 1}});
}

const CommandRegistration phoneVerifyCodeRegistration(haldren::Command::phoneVerifyCode,
                                                      phoneVerifyCode);
const CommandRegistration parameterCheckRegistration(haldren::Command::parameterCheck,
                                                     parameterCheck);

}  // namespace
}  // namespace sandbox
