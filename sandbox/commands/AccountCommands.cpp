// Commands of the member's account: login and the member's record,
// registration, passwords (login and payment), real-name authentication and
// the change of the mobile number. Every road that an SMS code proves checks
// the code here too (number, road type, code), and spends it on success.
#include <ctime>
#include <string_view>
#include <utility>

#include "Bounds.h"
#include "commands/CommandRegistry.h"
#include "shared/command/ReturnCodes.h"
#include "store/AccountStore.h"

namespace sandbox {
namespace {

// The code types of the roads' final commands.
constexpr int kRegistrationCode = 1;
constexpr int kLoginPasswordCode = 2;
constexpr int kNewMobileCode = 3;
constexpr int kPayPasswordResetCode = 4;
constexpr int kRealNameCode = 19;
constexpr int kPayPasswordCode = 40;

sys::Value valueOr(const sys::Value& record, const char* key) {
  const sys::Value* value = sys::find(record, key);
  return value ? *value : sys::Value();
}

int number(const sys::Value& parameters, const char* key) {
  const sys::Value* value = sys::find(parameters, key);
  return value ? sys::intValue(*value) : 0;
}

// 32 hex digits of either case: an MD5 digest as the client sends it.
bool isDigest(const std::string& digest) {
  if (digest.size() != 32) return false;
  for (char c : digest) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

bool sameDigest(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// 17 digits and a digit or X.
bool isIdCardNumber(const std::string& idCard) {
  if (idCard.size() != 18) return false;
  for (std::size_t i = 0; i < 17; ++i) {
    if (idCard[i] < '0' || idCard[i] > '9') return false;
  }
  const char last = idCard[17];
  return (last >= '0' && last <= '9') || last == 'X' || last == 'x';
}

std::string memberMobile(SandboxStore& store, std::int64_t member) {
  auto record = store.memberRecord(member);
  return record ? sys::stringAt(*record, "mobileNbr").value_or("") : std::string();
}

std::string localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
  return buffer;
}

// secondDic: mobileNbr, password (MD5 hex), loginIp, loginMac, loginType,
// machineType. Element 1: the session values. Wrong passwords make the
// logins of the number from the address they came from wait, and past a day's
// bound those from every address the member never logged in from (19, the
// password not compared; Bounds.h).
sys::Value login(CommandRequest& request) {
  auto mobile = sys::stringAt(request.secondDic, "mobileNbr");
  std::optional<std::int64_t> member;
  if (mobile) member = request.store.memberIdByMobile(*mobile);
  if (!member) return answer(returncode::kNoSuchMember);
  const std::string digest = text(request.secondDic, "password");
  if (const int refusal = account::loginPasswordRefusal(request.store, *member, digest,
                                                        request.peer, returncode::kWrongPassword)) {
    return answer(refusal);
  }

  account::reviewRealName(request.store, *member);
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

// A name as another member sees it: its first character, then one asterisk
// for every further character.
std::string maskedName(const std::string& name) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(name[i]) & 0xC0) != 0x80;
    if (starts) ++characters;
    if (characters <= 1) {
      out += name[i];
    } else if (starts) {
      out += '*';
    }
  }
  return out;
}

// The fields of another member's record that anyone may see: what his
// profile page shows (nickname, masked real name, avatar, registration date,
// number of loans) and his follow counts.
constexpr std::string_view kPublicFields[] = {"userId",  "userName",     "realName",
                                              "headImg", "registerTime", "historyProject",
                                              "subNum",  "subedNum"};

// The member record as userInfo carries it: every field present, a field the
// member never filled in as its empty value (null for the texts the member
// writes, 48 for not verified, 0 for counts). Another member's record keeps
// only its public fields: his profile, states and identity stay his.
sys::Value fullRecord(sys::Value record, bool forOwner) {
  static const std::pair<const char*, sys::Value> fields[] = {
      {"userName", ""},     {"realName", nullptr}, {"idCard", nullptr},   {"isCheck", 48},
      {"isSetDrawPswd", 0}, {"headImg", ""},       {"registerTime", ""},  {"marital", nullptr},
      {"address", nullptr}, {"educate", nullptr},  {"industry", nullptr}, {"occupation", nullptr},
      {"income", nullptr},  {"subNum", 0},         {"subedNum", 0},       {"historyProject", 0},
  };
  for (const auto& [key, empty] : fields) {
    if (!record.contains(key)) record[key] = empty;
  }
  if (forOwner) return record;
  sys::Value shown = sys::Value::object();
  for (const auto& [key, value] : record.items()) {
    for (std::string_view field : kPublicFields) {
      if (key == field) shown[key] = value;
    }
  }
  // Another member sees a real name by its first character only.
  if (auto name = sys::stringAt(shown, "realName")) shown["realName"] = maskedName(*name);
  return shown;
}

// secondDic: token, userId and, for another member's page, shareId.
// Element 1: the member's record; another member's leaves out what only the
// member may see.
sys::Value userInfo(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  std::int64_t wanted = *member;
  if (const sys::Value* shareId = sys::find(request.secondDic, "shareId")) {
    wanted = sys::integerValue(*shareId);
  }
  account::reviewRealName(request.store, wanted);
  auto record = request.store.memberRecord(wanted, wanted == *member);
  if (!record) return answer(returncode::kNoSuchMember);
  return answer(0, fullRecord(std::move(*record), wanted == *member));
}

// secondDic: mobileNbr, password (MD5 hex), userName (escaped), loginIp,
// loginMac, registerType, machineType, phoneVerifyCode (type 1), referenceId.
// The number and the nickname must be nobody's. Creates the member as a new
// member starts; element 1: token and userId.
sys::Value registerMember(CommandRequest& request) {
  const std::string mobile = text(request.secondDic, "mobileNbr");
  const std::string digest = text(request.secondDic, "password");
  const std::string nickname = unescapedText(request.secondDic, "userName").value_or("");
  if (!account::isMobileNumber(mobile) || !isDigest(digest) || nickname.empty() ||
      nickname.size() > bounds::kMostNickname) {
    return answer(returncode::kBadParameter);
  }
  if (request.store.memberIdByMobile(mobile)) return answer(returncode::kMemberExists);
  // The nickname is not asked beforehand: the server refuses another
  // member's here, as a rename does.
  if (account::nicknameTaken(request.store, nickname)) return answer(returncode::kMemberExists);
  if (const int refusal =
          account::codeRefusal(request.store, mobile, kRegistrationCode,
                               text(request.secondDic, "phoneVerifyCode"), request.peer)) {
    return answer(refusal);
  }
  sys::Value profile = {{"userName", nickname},
                        {"realName", nullptr},
                        {"idCard", nullptr},
                        {"isCheck", static_cast<int>('0')},
                        {"isSetDrawPswd", 0},
                        {"headImg", ""},
                        {"registerTime", localTimeNow()},
                        {"marital", nullptr},
                        {"address", nullptr},
                        {"educate", nullptr},
                        {"industry", nullptr},
                        {"occupation", nullptr},
                        {"income", nullptr},
                        {"subNum", 0},
                        {"subedNum", 0},
                        {"historyProject", 0}};
  const std::int64_t member = request.store.createMember(mobile, digest, profile);
  sys::Value fund = sys::Value::object();
  for (const char* key : {"ownAmount", "frozenAmount", "loanAmount", "totalInvest",
                          "historyParticipateFinancingProfit", "historyParticipateCoopProfit",
                          "historyParticipateLoanProfit", "historyInitFinancingProfit",
                          "historyInitCoopProfit", "historyInitLoanProfit"}) {
    fund[key] = "0.00";
  }
  request.store.database().run("INSERT INTO accountFunds (userId, record) VALUES (?, ?)",
                               {member, fund.dump()});
  account::spendCode(request.store, mobile, kRegistrationCode);
  account::rememberLoginAddress(request.store, member, request.peer);
  return answer(
      0, {{"token", request.store.issueToken(member, request.tokenLifetime)}, {"userId", member}});
}

// secondDic: mobileNbr, pswdType (49 login, 50 payment), newPswd (MD5 hex),
// phoneVerifyCode (type 2 for the login password, 4 for the payment one).
// The payment password is reset only within a session (token, userId), and
// only for the session's own number: a logged-out member forgets his login
// password, never his payment password. A new login password ends every
// session of the member, an intruder's among them, and element 0 carries the
// one fresh session left (`token`, `userId`). A new payment password proves
// nothing of the login and leaves the sessions alone.
sys::Value findPassword(CommandRequest& request) {
  const std::string mobile = text(request.secondDic, "mobileNbr");
  const int pswdType = number(request.secondDic, "pswdType");
  const std::string digest = text(request.secondDic, "newPswd");
  if ((pswdType != '1' && pswdType != '2') || !isDigest(digest))
    return answer(returncode::kBadParameter);
  if (pswdType == '2') {
    auto sessionMember = request.sessionMember();
    if (!sessionMember) return answer(returncode::kSessionExpired);
    if (mobile != memberMobile(request.store, *sessionMember)) return answer(returncode::kNoRight);
  }
  auto member = request.store.memberIdByMobile(mobile);
  if (!member) return answer(returncode::kNoSuchMember);
  const int codeType = pswdType == '1' ? kLoginPasswordCode : kPayPasswordResetCode;
  if (const int refusal =
          account::codeRefusal(request.store, mobile, codeType,
                               text(request.secondDic, "phoneVerifyCode"), request.peer)) {
    return answer(refusal);
  }
  account::spendCode(request.store, mobile, codeType);
  if (pswdType == '2') {
    account::setDrawPassword(request.store, *member, digest);
    request.store.updateMemberProfile(*member, {{"isSetDrawPswd", 1}});
    return answer(0);
  }
  request.store.setPassword(*member, digest);
  account::newLoginPassword(request.store, *member, request.peer);
  request.store.endSessions(*member);
  sys::Value result = answer(0);
  result[0]["token"] = request.store.issueToken(*member, request.tokenLifetime);
  result[0]["userId"] = *member;
  return result;
}

// secondDic: token, userId, mobileNbr, pswdType (49 login, 50 payment),
// oldPswd, newPswd (MD5 hex). A new login password ends the member's other
// sessions; the one that changed it goes on. A new payment password leaves
// them all.
sys::Value passwordReset(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  if (text(request.secondDic, "mobileNbr") != memberMobile(request.store, *member)) {
    return answer(returncode::kNoRight);
  }
  const int pswdType = number(request.secondDic, "pswdType");
  const std::string oldDigest = text(request.secondDic, "oldPswd");
  const std::string newDigest = text(request.secondDic, "newPswd");
  if ((pswdType != '1' && pswdType != '2') || !isDigest(oldDigest) || !isDigest(newDigest)) {
    return answer(returncode::kBadParameter);
  }
  if (pswdType == '1') {
    if (!request.store.checkPassword(*member, oldDigest)) return answer(returncode::kWrongPassword);
  } else if (const int refusal = account::drawPasswordRefusal(request.store, *member, oldDigest,
                                                              returncode::kWrongPayPassword)) {
    return answer(refusal);
  }
  if (sameDigest(oldDigest, newDigest)) return answer(returncode::kSamePassword);
  if (pswdType == '1') {
    request.store.setPassword(*member, newDigest);
    account::newLoginPassword(request.store, *member, request.peer);
    request.store.endSessions(*member, text(request.secondDic, "token"));
  } else {
    account::setDrawPassword(request.store, *member, newDigest);
  }
  return answer(0);
}

// secondDic: token, userId, drawPswd (MD5 hex), mobileNbr, phoneVerifyCode
// (type 40).
sys::Value initDrawPswd(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const std::string mobile = text(request.secondDic, "mobileNbr");
  if (mobile != memberMobile(request.store, *member)) return answer(returncode::kNoRight);
  const std::string digest = text(request.secondDic, "drawPswd");
  if (!isDigest(digest)) return answer(returncode::kBadParameter);
  if (const int refusal =
          account::codeRefusal(request.store, mobile, kPayPasswordCode,
                               text(request.secondDic, "phoneVerifyCode"), request.peer)) {
    return answer(refusal);
  }
  account::setDrawPassword(request.store, *member, digest);
  request.store.updateMemberProfile(*member, {{"isSetDrawPswd", 1}});
  account::spendCode(request.store, mobile, kPayPasswordCode);
  return answer(0);
}

// secondDic: mobileNbr, token, userId, realName (escaped), idType (48),
// idCard, Photo1-3, phoneVerifyCode (type 19). The application goes under
// review (isCheck 50).
sys::Value credentialIdentify(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const std::string mobile = text(request.secondDic, "mobileNbr");
  if (mobile != memberMobile(request.store, *member)) return answer(returncode::kNoRight);
  auto record = request.store.memberRecord(*member).value_or(sys::Value::object());
  const sys::Value* state = sys::find(record, "isCheck");
  const long long check = state ? sys::integerValue(*state) : '0';
  if (check == '1' || check == '2') return answer(returncode::kAlreadyVerified);
  const std::string name = unescapedText(request.secondDic, "realName").value_or("");
  const std::string idCard = text(request.secondDic, "idCard");
  if (name.empty() || number(request.secondDic, "idType") != '0' || !isIdCardNumber(idCard)) {
    return answer(returncode::kBadParameter);
  }
  if (const int refusal =
          account::codeRefusal(request.store, mobile, kRealNameCode,
                               text(request.secondDic, "phoneVerifyCode"), request.peer)) {
    return answer(refusal);
  }
  request.store.updateMemberProfile(
      *member, {{"realName", name}, {"idCard", idCard}, {"isCheck", static_cast<int>('2')}});
  account::spendCode(request.store, mobile, kRealNameCode);
  return answer(0);
}

// secondDic: newMobileNbr, token, userId, phoneVerifyCode (type 3, sent to
// the new number).
sys::Value phoneNumberReset(CommandRequest& request) {
  auto member = request.sessionMember();
  if (!member) return answer(returncode::kSessionExpired);
  const std::string mobile = text(request.secondDic, "newMobileNbr");
  if (!account::isMobileNumber(mobile)) return answer(returncode::kBadParameter);
  if (request.store.memberIdByMobile(mobile)) return answer(returncode::kMemberExists);
  if (const int refusal =
          account::codeRefusal(request.store, mobile, kNewMobileCode,
                               text(request.secondDic, "phoneVerifyCode"), request.peer)) {
    return answer(refusal);
  }
  request.store.changeMobile(*member, mobile);
  account::spendCode(request.store, mobile, kNewMobileCode);
  return answer(0);
}

const CommandRegistration loginRegistration(haldren::Command::login, login);
const CommandRegistration userInfoRegistration(haldren::Command::userInfo, userInfo);
const CommandRegistration registerRegistration(haldren::Command::registerUser, registerMember);
const CommandRegistration findPasswordRegistration(haldren::Command::findPassword, findPassword);
const CommandRegistration passwordResetRegistration(haldren::Command::passwordReset, passwordReset);
const CommandRegistration initDrawPswdRegistration(haldren::Command::initDrawPswd, initDrawPswd);
const CommandRegistration credentialIdentifyRegistration(haldren::Command::credentialIdentify,
                                                         credentialIdentify);
const CommandRegistration phoneNumberResetRegistration(haldren::Command::phoneNumberReset,
                                                       phoneNumberReset);

}  // namespace
}  // namespace sandbox
