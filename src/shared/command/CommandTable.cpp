/*
 * Holds the fixed table of command identifiers, names and numbers, and answers lookups on it both
 * ways. Two static_asserts make the build fail unless each entry's index equals its enum value and
 * the numbers strictly rise. Forward lookups (entry, name, alias, firstDic) index the array
 * directly by the enum value. Reverse lookups (byAlias, byName) scan it from the start.
 */
#include "shared/command/CommandTable.h"

#include <array>

namespace haldren {
namespace {

using enum Command;

// In order of number; the enum follows the same order, so an entry's index is
// its identifier's value (checked below).
constexpr std::array<CommandEntry, CommandTable::kCount> kCommands{{
    {login, "login", 6001},
    {loginOut, "loginOut", 6002},
    {registerUser, "register", 6003},
    {credentialIdentify, "credentialIdentify", 6004},
    {findPassword, "findPassword", 6005},
    {passwordReset, "passwordReset", 6006},
    {phoneNumberReset, "phoneNumberReset", 6007},
    {phoneVerifyCode, "phoneVerifyCode", 6008},
    {initDrawPswd, "initDrawPswd", 6009},
    {userInfoReset, "userInfoReset", 6021},
    {userImageReset, "userImageReset", 6022},
    {userInfo, "userInfo", 6030},
    {parameterCheck, "parameterCheck", 6079},
    {buyNowAvailableProjectList, "buyNowAvailableProjectList", 6106},
    {momentAvailableProjectList, "momentAvailableProjectList", 6108},
    {grandProjectList, "grandProjectList", 6109},
    {projectDetail, "projectDetail", 6120},
    {userParticipateProjectList, "userParticipateProjectList", 6130},
    {userInitiateProjectList, "userInitiateProjectList", 6140},
    {projectInvestorsList, "projectInvestorsList", 6150},
    {initiateTransferProject, "initiateTransferProject", 6161},
    {participateProject, "participateProject", 6170},
    {controlLine, "controlLine", 6190},
    {bankCardBound, "bankCardBound", 6301},
    {bankCardUnBound, "bankCardUnBound", 6302},
    {bankCardList, "bankCardList", 6303},
    {mobileRechargeOnline, "mobileRecharge", 6311},
    {mobileRechargeWithdraw, "mobileRecharge", 6316},
    {fundFlow, "fundFlow", 6321},
    {accountFund, "accountFund", 6322},
    {shareMoment, "shareMoment", 6401},
    {momentsList, "momentsList", 6402},
    {userMomentsList, "userMomentsList", 6403},
    {deleteMoment, "deleteMoment", 6404},
    {subscribeList, "subscribeList", 6413},
    {subscribedList, "subscribedList", 6414},
    {subscribeUser, "subscribeUser", 6415},
    {unSubscribeUser, "unSubscribeUser", 6416},
    {isSubscribeUser, "isSubscribeUser", 6417},
    {leaveMessage, "leaveMessage", 6450},
    {uploadContacts, "uploadContacts", 6460},
    {downloadContacts, "downloadContacts", 6461},
    {feedbackContacts, "feedbackContacts", 6462},
    {serverErrorReport, "isLoanAmountAvailable", 10000},
    {isLoanAmountAvailable, "isLoanAmountAvailable", 10001},
    {isUserCanInitTransferProject, "isUserCanInitTransferProject", 10002},
}};

// If the table held fewer initializers than kCount, the remaining entries would be
// value-initialized with id login and alias 0. This check would then fail at the first such index,
// and the ascending check would fail at the drop to 0.
constexpr bool indexedByIdentifier() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    if (static_cast<std::size_t>(kCommands[i].id) != i) return false;
  }
  return true;
}
static_assert(indexedByIdentifier(), "the table and the enum must list commands in one order");

constexpr bool numbersAreUnique() {
  for (std::size_t i = 1; i < kCommands.size(); ++i) {
    // Using >= rather than > makes a repeated number fail as well as one out of order, so byAlias
    // can match at most one entry per number.
    if (kCommands[i - 1].alias >= kCommands[i].alias) return false;
  }
  return true;
}
static_assert(numbersAreUnique(), "numbers are unique and in ascending order");

}  // namespace

std::span<const CommandEntry> CommandTable::all() {
  return kCommands;
}

const CommandEntry& CommandTable::entry(Command command) {
  // The enum value can serve as the array index because the first assertion ties each enumerator
  // to its position. The argument must be one of the listed enumerators.
  return kCommands[static_cast<std::size_t>(command)];
}

std::string_view CommandTable::name(Command command) {
  return entry(command).name;
}

int CommandTable::alias(Command command) {
  return entry(command).alias;
}

sys::Value CommandTable::firstDic(Command command) {
  const auto& e = entry(command);
  sys::Value dic = sys::Value::object();
  // The name is copied into an owned string, so the result holds no view into the table. For
  // example, registerUser gives command "register" with alias 6003.
  dic["command"] = std::string(e.name);
  dic["alias"] = e.alias;
  return dic;
}

std::optional<Command> CommandTable::byAlias(int alias) {
  for (const auto& e : kCommands) {
    // Numbers are unique, as checked above, so the first match is the only one. A number not in
    // the table, such as 6000, gives nothing.
    if (e.alias == alias) return e.id;
  }
  return std::nullopt;
}

std::vector<Command> CommandTable::byName(std::string_view name) {
  std::vector<Command> found;
  for (const auto& e : kCommands) {
    // Matches keep table order: "mobileRecharge" gives mobileRechargeOnline, then
    // mobileRechargeWithdraw. An unknown name gives an empty vector.
    if (e.name == name) found.push_back(e.id);
  }
  return found;
}

}  // namespace haldren
