// Commands of the member's account: login and the member's record.
#include "CommandRegistry.h"

namespace sandbox {
namespace {

// Return codes of these commands.
constexpr int kSessionExpired = 1;
constexpr int kNoSuchMember = 3;
constexpr int kWrongPassword = 5;

sys::Value valueOr(const sys::Value& record, const char* key) {
  const sys::Value* value = sys::find(record, key);
  return value ? *value : sys::Value();
}

// secondDic: mobileNbr, password (upper-case MD5 hex), loginIp, loginMac,
// loginType, machineType. Element 1: the session values.
sys::Value login(CommandRequest& request) {
  auto mobile = sys::stringAt(request.secondDic, "mobileNbr");
  std::optional<std::int64_t> member;
  if (mobile) member = request.store.memberIdByMobile(*mobile);
  if (!member) return answer(kNoSuchMember);
  auto digest = sys::stringAt(request.secondDic, "password");
  if (!digest || !request.store.checkPassword(*member, *digest)) return answer(kWrongPassword);

  std::string token = request.store.issueToken(*member, request.tokenLifetime);
  sys::Value record = request.store.memberRecord(*member).value_or(sys::Value::object());
  sys::Value session = sys::Value::object();
  session["token"] = token;
  session["userId"] = *member;
  session["realName"] = valueOr(record, "realName");
  session["isCheck"] = valueOr(record, "isCheck");
  session["userName"] = valueOr(record, "userName");
  return answer(0, std::move(session));
}

// secondDic: token, userId and, for another member's page, shareId.
// Element 1: the member's record; another member's leaves out what only the
// member may see.
sys::Value userInfo(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(kSessionExpired);
  std::int64_t wanted = *member;
  if (const sys::Value* shareId = sys::find(request.secondDic, "shareId")) {
    wanted = sys::integerValue(*shareId);
  }
  auto record = request.store.memberRecord(wanted, wanted == *member);
  if (!record) return answer(kNoSuchMember);
  return answer(0, std::move(*record));
}

const CommandRegistration loginRegistration(haldren::Command::login, login);
const CommandRegistration userInfoRegistration(haldren::Command::userInfo, userInfo);

}  // namespace
}  // namespace sandbox
