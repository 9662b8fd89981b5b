/*
 * Pins the command table to the protocol's list: each entry's number and name in their order, and
 * lookups by id, by name and by number. It also checks the dictionary that heads a request. Two
 * names are each held by two numbers, so a name alone can't pick one command: byName answers with
 * a list, while byAlias answers with a single command.
 */
#include "shared/command/CommandTable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using haldren::Command;
using haldren::CommandTable;

// The protocol's list of commands, as the server knows them.
constexpr std::pair<int, std::string_view> kExpected[] = {
    {6001, "login"},
    {6002, "loginOut"},
    {6003, "register"},
    {6004, "credentialIdentify"},
    {6005, "findPassword"},
    {6006, "passwordReset"},
    {6007, "phoneNumberReset"},
    {6008, "phoneVerifyCode"},
    {6009, "initDrawPswd"},
    {6021, "userInfoReset"},
    {6022, "userImageReset"},
    {6030, "userInfo"},
    {6079, "parameterCheck"},
    {6106, "buyNowAvailableProjectList"},
    {6108, "momentAvailableProjectList"},
    {6109, "grandProjectList"},
    {6120, "projectDetail"},
    {6130, "userParticipateProjectList"},
    {6140, "userInitiateProjectList"},
    {6150, "projectInvestorsList"},
    {6161, "initiateTransferProject"},
    {6170, "participateProject"},
    {6190, "controlLine"},
    {6301, "bankCardBound"},
    {6302, "bankCardUnBound"},
    {6303, "bankCardList"},
    {6311, "mobileRecharge"},
    {6316, "mobileRecharge"},
    {6321, "fundFlow"},
    {6322, "accountFund"},
    {6401, "shareMoment"},
    {6402, "momentsList"},
    {6403, "userMomentsList"},
    {6404, "deleteMoment"},
    {6413, "subscribeList"},
    {6414, "subscribedList"},
    {6415, "subscribeUser"},
    {6416, "unSubscribeUser"},
    {6417, "isSubscribeUser"},
    {6450, "leaveMessage"},
    {6460, "uploadContacts"},
    {6461, "downloadContacts"},
    {6462, "feedbackContacts"},
    {10000, "isLoanAmountAvailable"},
    {10001, "isLoanAmountAvailable"},
    {10002, "isUserCanInitTransferProject"},
};

TEST(CommandTableTest, HoldsExactlyTheProtocolsPairs) {
  const auto all = CommandTable::all();
  // Both counts are checked, so adding or dropping an entry in the table or in kExpected fails
  // here before the entries are compared.
  ASSERT_EQ(all.size(), std::size(kExpected));
  ASSERT_EQ(all.size(), 46u);
  // Entry i must match kExpected[i] in both number and name, and looking the entry up again by its
  // id must give back the same number.
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(kExpected[i].first);
    EXPECT_EQ(all[i].alias, kExpected[i].first);
    EXPECT_EQ(all[i].name, kExpected[i].second);
    EXPECT_EQ(CommandTable::entry(all[i].id).alias, all[i].alias);
  }
  // 46 entries but 44 distinct names: isLoanAmountAvailable (10000 and 10001) and mobileRecharge
  // (6311 and 6316) each appear twice.
  std::set<std::string_view> names;
  for (const auto& e : all) names.insert(e.name);
  EXPECT_EQ(names.size(), 44u);
}

TEST(CommandTableTest, TwoNamedPairsAreDistinctCommands) {
  // Command::serverErrorReport carries the name isLoanAmountAvailable, so only its number, 10000
  // against 10001, tells it apart from Command::isLoanAmountAvailable.
  EXPECT_EQ(CommandTable::alias(Command::serverErrorReport), 10000);
  EXPECT_EQ(CommandTable::alias(Command::isLoanAmountAvailable), 10001);
  EXPECT_EQ(CommandTable::name(Command::serverErrorReport), "isLoanAmountAvailable");
  EXPECT_EQ(CommandTable::name(Command::isLoanAmountAvailable), "isLoanAmountAvailable");
  EXPECT_EQ(CommandTable::alias(Command::mobileRechargeOnline), 6311);
  EXPECT_EQ(CommandTable::alias(Command::mobileRechargeWithdraw), 6316);

  // byName lists every command with that name in table order, here two of them, and gives a
  // one-element list for a name held once.
  EXPECT_EQ(CommandTable::byName("isLoanAmountAvailable"),
            (std::vector{Command::serverErrorReport, Command::isLoanAmountAvailable}));
  EXPECT_EQ(CommandTable::byName("mobileRecharge"),
            (std::vector{Command::mobileRechargeOnline, Command::mobileRechargeWithdraw}));
  EXPECT_EQ(CommandTable::byName("register"), std::vector{Command::registerUser});
  EXPECT_TRUE(CommandTable::byName("Login").empty());  // names are case-sensitive
}

TEST(CommandTableTest, LooksUpByNumber) {
  EXPECT_EQ(CommandTable::byAlias(6190), Command::controlLine);
  EXPECT_EQ(CommandTable::byAlias(10000), Command::serverErrorReport);
  EXPECT_EQ(CommandTable::byAlias(6316), Command::mobileRechargeWithdraw);
  // Numbers that have no entry, 0 among them, give an empty result rather than a command.
  EXPECT_FALSE(CommandTable::byAlias(6010));
  EXPECT_FALSE(CommandTable::byAlias(0));
}

TEST(CommandTableTest, FirstDicCarriesNameAndIntegerNumber) {
  const sys::Value dic = CommandTable::firstDic(Command::phoneVerifyCode);
  // Both the dump and the type check require the alias to be a JSON integer, not a string or a
  // floating-point value.
  EXPECT_EQ(dic.dump(), R"({"command":"phoneVerifyCode","alias":6008})");
  EXPECT_TRUE(dic["alias"].is_number_integer());
}

}  // namespace
