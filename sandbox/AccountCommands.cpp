// Commands of the member's account: login and the member's record.
#include <string_view>
#include <utility>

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

// The member record as userInfo carries it: every field present, a field the
// member never filled in as its empty value (null for the texts the member
// writes, 48 for not verified, 0 for counts).
sys::Value fullRecord(sys::Value record, bool forOwner) {
  static const std::pair<const char*, sys::Value> fields[] = {
      {"userName", ""},     {"realName", nullptr}, {"idCard", nullptr},   {"isCheck", 48},
      {"isSetDrawPswd", 0}, {"headImg", ""},       {"registerTime", ""},  {"marital", nullptr},
      {"address", nullptr}, {"educate", nullptr},  {"industry", nullptr}, {"occupation", nullptr},
      {"income", nullptr},  {"subNum", 0},         {"subedNum", 0},       {"historyProject", 0},
  };
  for (const auto& [key, empty] : fields) {
    if (!forOwner && std::string_view(key) == "idCard") continue;
    if (!record.contains(key)) record[key] = empty;
  }
  return record;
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
  return answer(0, fullRecord(std::move(*record), wanted == *member));
}

const CommandRegistration loginRegistration(haldren::Command::login, login);
const CommandRegistration userInfoRegistration(haldren::Command::userInfo, userInfo);

}  // namespace
}  // namespace sandbox
