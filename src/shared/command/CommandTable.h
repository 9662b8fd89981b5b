#pragma once
// Every command of the command server: its name and its number (`alias`).
// Senders take both from here and never write either themselves:
//   PZDataService::send(Command::login, secondDic, ...)  or
//   CommandTable::firstDic(Command::login)  ->  {"command": "login", "alias": 6001}
// Two names stand with two numbers each, and each such pair is two different
// commands to the server; they have an identifier each here:
//   mobileRecharge         6311 Command::mobileRechargeOnline   (reserved, never sent)
//   mobileRecharge         6316 Command::mobileRechargeWithdraw
//   isLoanAmountAvailable 10000 Command::serverErrorReport      (the client's own report)
//   isLoanAmountAvailable 10001 Command::isLoanAmountAvailable  (the loan check)
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace haldren {

enum class Command {
  login,
  loginOut,
  registerUser,  // "register"
  credentialIdentify,
  findPassword,
  passwordReset,
  phoneNumberReset,
  phoneVerifyCode,
  initDrawPswd,
  userInfoReset,
  userImageReset,
  userInfo,
  parameterCheck,
  buyNowAvailableProjectList,
  momentAvailableProjectList,
  grandProjectList,
  projectDetail,
  userParticipateProjectList,
  userInitiateProjectList,
  projectInvestorsList,
  initiateTransferProject,
  participateProject,
  controlLine,
  bankCardBound,
  bankCardUnBound,
  bankCardList,
  mobileRechargeOnline,    // "mobileRecharge" 6311
  mobileRechargeWithdraw,  // "mobileRecharge" 6316
  fundFlow,
  accountFund,
  shareMoment,
  momentsList,
  userMomentsList,
  deleteMoment,
  subscribeList,
  subscribedList,
  subscribeUser,
  unSubscribeUser,
  isSubscribeUser,
  leaveMessage,
  uploadContacts,
  downloadContacts,
  feedbackContacts,
  serverErrorReport,      // "isLoanAmountAvailable" 10000
  isLoanAmountAvailable,  // "isLoanAmountAvailable" 10001
  isUserCanInitTransferProject,
};

struct CommandEntry {
  Command id;
  std::string_view name;
  int alias;
};

class CommandTable {
 public:
  static constexpr std::size_t kCount = 46;

  // Every entry, in order of number.
  static std::span<const CommandEntry> all();
  static const CommandEntry& entry(Command command);
  static std::string_view name(Command command);
  static int alias(Command command);
  // {"command": name, "alias": number}, the number as an integer.
  static sys::Value firstDic(Command command);

  // The command with this number, if any.
  static std::optional<Command> byAlias(int alias);
  // Every command with this name: one, or two for the names with two numbers.
  static std::vector<Command> byName(std::string_view name);
};

}  // namespace haldren
