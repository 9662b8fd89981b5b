// The sandbox's side of a bid: the loan check, participateProject with every
// server-side check, the money moved through the ledger, and the investor
// records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CommandsFixture.h"
#include "platform/store/Database.h"

namespace {

using sandboxtest::codeOf;
using sandboxtest::Exchange;
using sandboxtest::upperMd5;

// Each test has a sandbox of its own: bids change the data.
class BidCommandsTest : public sandboxtest::CommandsTest {
 protected:
  // Builds the participateProject call on the session's own parameters, sending the payment
  // password only as its upperMd5 hash; amountType defaults to 49, and the loan check below passes
  // 48 to bid with loan funds instead.
  Exchange bid(const Session& who, long long projectId, const std::string& projectType,
               const std::string& amount, const std::string& password = "123456",
               int amountType = 49) {
    sys::Value parameters = who.with();
    parameters["projectId"] = projectId;
    parameters["projectType"] = projectType;
    parameters["amount"] = amount;
    parameters["amountType"] = amountType;
    parameters["drawPswd"] = upperMd5(password);
    return sandbox.command("participateProject", 6170, parameters);
  }

  // Element 1 of the accountFund answer holds the member's figures; with no answer at all, an
  // empty Value comes back, so the comparisons fail instead of the test stopping.
  sys::Value funds(const Session& who) {
    Exchange exchange = sandbox.command("accountFund", 6322, who.with());
    return exchange.answer ? (*exchange.answer)[1] : sys::Value();
  }

  // Checks the size as well: a refused projectDetail answer of one element gives an empty Value
  // rather than an index past its end.
  sys::Value detail(const Session& who, long long projectId, const std::string& type) {
    sys::Value parameters = who.with();
    parameters["projectType"] = type;
    parameters["projectId"] = projectId;
    Exchange exchange = sandbox.command("projectDetail", 6120, parameters);
    return exchange.answer && exchange.answer->size() > 1 ? (*exchange.answer)[1] : sys::Value();
  }
};

// The figures trace one bid of 1000: the balance goes from 52300.00 to 51300.00, the project's
// raised amount from 320000 to 321000, and 321000 plus the 179000 left makes 500000 in all.
TEST_F(BidCommandsTest, ABidMovesTheMoneyAndShowsInTheHoldings) {
  const Session member = session("13800000001", "abc123");
  ASSERT_FALSE(member.token.empty());
  ASSERT_EQ(funds(member)["ownAmount"], "52300.00");
  ASSERT_EQ(detail(member, 2001, "1")["actualAmount"], "320000");

  ASSERT_EQ(codeOf(bid(member, 2001, "1", "1000")), 0);

  const sys::Value after = funds(member);
  EXPECT_EQ(after["ownAmount"], "51300.00");
  EXPECT_EQ(after["totalInvest"], "31000.00");
  const sys::Value project = detail(member, 2001, "1");
  EXPECT_EQ(project["actualAmount"], "321000");
  EXPECT_EQ(project["leftAmount"], "179000");
  // The participant count stays put, and the member's stake goes from 10000 to 11000, because he
  // already held part of project 2001.
  EXPECT_EQ(project["projectParticipateUsers"], 41) << "the member held a stake already";
  EXPECT_EQ(project["investAmount"], 11000);

  // Asks for one row of flows of order type 9; in the three-element answer, index 2 is that row,
  // the newest flow.
  sys::Value flow = member.with();
  flow["page"] = 1;
  flow["size"] = 1;
  flow["orderType"] = "9";
  Exchange flows = sandbox.command("fundFlow", 6321, flow);
  ASSERT_EQ(codeOf(flows), 0);
  ASSERT_EQ(flows.answer->size(), 3u);
  EXPECT_EQ((*flows.answer)[2]["orderType"], "9");
  EXPECT_EQ((*flows.answer)[2]["amount"], "1000.00");
  EXPECT_EQ((*flows.answer)[2]["projectId"], 2001);

  // Index 1 is the newest investor; four elements are the leading one plus two seeded bids and
  // this one.
  Exchange investors = sandbox.command("projectInvestorsList", 6150,
                                       {{"projectType", "1"}, {"projectId", 2001}, {"type", 50}});
  ASSERT_EQ(codeOf(investors), 0);
  ASSERT_GE(investors.answer->size(), 2u);
  const sys::Value& newest = (*investors.answer)[1];
  EXPECT_EQ(newest["userName"], "小明");
  EXPECT_EQ(newest["investAmount"], 1000);
  EXPECT_EQ(newest["amountType"], 49);
  EXPECT_EQ(newest["investTime"].get<std::string>().size(), 19u);
  // The time is compared as text: a bid stamped with time 0 would sort below "2020" and fail.
  EXPECT_GT(newest["investTime"].get<std::string>(), "2020") << "the time of the bid, not 0";
  EXPECT_EQ(investors.answer->size(), 4u) << "two seeded bids and this one";

  // A first bid in another project makes a new holding and one more investor.
  ASSERT_EQ(codeOf(bid(member, 2013, "3", "5000")), 0);
  // The member's first bid in 2013 takes the count to 13, one more investor than before.
  EXPECT_EQ(detail(member, 2013, "3")["projectParticipateUsers"], 13);
  sys::Value list = member.with();
  list["shareType"] = 48;
  list["sts"] = 50;
  list["page"] = 1;
  list["size"] = 10;
  Exchange holdings = sandbox.command("userParticipateProjectList", 6130, list);
  ASSERT_EQ(codeOf(holdings), 0);
  ASSERT_GE(holdings.answer->size(), 3u);
  // Holdings list the newest first; the balance then drops by 5000, from 51300.00 to 46300.00.
  EXPECT_EQ((*holdings.answer)[2]["projectId"], 2013) << "the newest holding first";
  EXPECT_EQ((*holdings.answer)[2]["investAmount"], 5000);
  EXPECT_EQ(funds(member)["ownAmount"], "46300.00");
}

// Only one case gives a wrong password, so the wrong-password count stays below the five that lock
// the member, as the next fixture shows.
TEST_F(BidCommandsTest, EveryCheckIsTheServersOwn) {
  const Session member = session("13800000001", "abc123");
  const Session underReview = session("15800000003", "haldren88");
  struct Case {
    const char* what;
    Session who;
    long long projectId;
    const char* type;
    const char* amount;
    const char* password;
    int code;
  };
  const Case cases[] = {
      {"wrong payment password", member, 2001, "1", "1000", "654321", 1012},
      {"member not verified", underReview, 2001, "1", "1000", "888888", 14},
      {"the member's own project", member, 2015, "1", "1000", "123456", 14},
      {"below the least bid", member, 2001, "1", "900", "123456", 12},
      {"not a multiple of the step", member, 2001, "1", "1050", "123456", 12},
      {"zero", member, 2001, "1", "0", "123456", 12},
      {"not a whole number", member, 2001, "1", "1000.5", "123456", 12},
      {"beyond what is open", member, 2008, "6", "58100", "123456", 12},
      {"more than the balance", member, 2013, "3", "100000", "123456", 11},
      {"a running project", member, 2004, "1", "1000", "123456", 13},
      {"a raise not open yet", member, 2027, "1", "1000", "123456", 13},
      {"not the project's line", member, 2001, "3", "1000", "123456", 13},
      {"no such project", member, 99, "1", "1000", "123456", 13},
  };
  // The cases run in order on shared data, and each is refused, so none changes what the next one
  // sees.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(codeOf(bid(c.who, c.projectId, c.type, c.amount, c.password)), c.code);
  }
  // An unknown token is refused with code 1 before any project or amount check.
  EXPECT_EQ(codeOf(bid({"nope", 10001}, 2001, "1", "1000")), 1);
  // The unchanged balance and raised amount prove that none of the thirteen refusals moved money.
  EXPECT_EQ(funds(member)["ownAmount"], "52300.00") << "no refused bid moved money";
  EXPECT_EQ(detail(member, 2001, "1")["actualAmount"], "320000");

  // Loan funds are offered only where the member has some waiting.
  sys::Value check = member.with();
  check["projectId"] = 2001;
  check["projectType"] = "1";
  Exchange loan = sandbox.command("isLoanAmountAvailable", 10001, check);
  ASSERT_EQ(codeOf(loan), 0);
  // The flag is the string "0", not a number; with it unset, a loan-funded bid (amountType 48)
  // gets 11, the code for more than the balance.
  EXPECT_EQ((*loan.answer)[1]["isLoanAmountAvailable"], "0");
  EXPECT_EQ(codeOf(bid(member, 2001, "1", "1000", "123456", 48)), 11);
  check["projectId"] = 99;
  // An unknown project gets 15 from the loan check, where participateProject answers 13.
  EXPECT_EQ(codeOf(sandbox.command("isLoanAmountAvailable", 10001, check)), 15);
  // The report number is another command: the client's error report, taken
  // in without a loan figure.
  Exchange report = sandbox.command("isLoanAmountAvailable", 10000, check);
  ASSERT_EQ(codeOf(report), 0);
  EXPECT_EQ(report.answer->size(), 1u);
}

// Project 2009 of type 4 refuses 150 with 12 and takes 200, so its least bid from the settings
// lies above 150 and at most 200.
TEST_F(BidCommandsTest, TransfersAndSarvokTakeTheSettingsLimits) {
  const Session member = session("13800000001", "abc123");
  EXPECT_EQ(codeOf(bid(member, 2009, "4", "150")), 12);
  EXPECT_EQ(codeOf(bid(member, 2009, "4", "200")), 0);
}

}  // namespace

namespace {

using sandboxtest::codeOf;
using sandboxtest::Exchange;
using sandboxtest::upperMd5;

// Three commands that each take a payment password share one count of wrong tries, so the lock is
// checked across all of them.
class PaymentPasswordLockTest : public sandboxtest::CommandsTest {
 protected:
  int bid(const Session& who, const std::string& password) {
    return code("participateProject", 6170,
                who.with({{"projectId", 2001},
                          {"projectType", "1"},
                          {"amount", "1000"},
                          {"amountType", 49},
                          {"drawPswd", upperMd5(password)}}));
  }
  // A withdrawal answers a wrong password with its own code, 5, not the 1012 of a bid or a
  // password change.
  int withdraw(const Session& who, const std::string& password) {
    return code("mobileRecharge", 6316,
                who.with({{"bankCode", "icbc"},
                          {"bankAccount", "6222020200112233446"},
                          {"amount", "10.00"},
                          {"drawPswd", upperMd5(password)}}));
  }
  int changePassword(const Session& who, const std::string& oldPassword) {
    return code("passwordReset", 6006,
                who.with({{"mobileNbr", "13800000001"},
                          {"pswdType", 50},
                          {"oldPswd", upperMd5(oldPassword)},
                          {"newPswd", upperMd5("000000")}}));
  }
  // Moves the lock's end `seconds` nearer, as if that much time had gone by.
  void passLockTime(long long seconds) {
    // Writes the sandbox's database directly and shifts every row's lockedUntil; only this member
    // is ever locked here.
    store::Database kept(sandbox.folder() / "sandbox.db");
    kept.run("UPDATE drawPasswordTries SET lockedUntil = lockedUntil - ?", {seconds});
  }
};

// Five wrong payment passwords in a row lock every command that takes one;
// a right one before the fifth starts the count again.
TEST_F(PaymentPasswordLockTest, FiveWrongInARowLockUntilTheLockEnds) {
  const Session member = session("13800000001", "abc123");
  // Four wrong bids then a right one: the right one resets the count before the fifth.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(bid(member, "654321"), 1012) << i;
  ASSERT_EQ(bid(member, "123456"), 0);
  // The count started again: four more wrong ones, from three commands, are
  // wrong passwords only; the fifth locks.
  EXPECT_EQ(bid(member, "111111"), 1012);
  // The count after the reset runs: bid 1, withdrawal 2, change 3, bid 4; the fifth wrong bid then
  // gets 21, the lock.
  EXPECT_EQ(withdraw(member, "111111"), 5);
  EXPECT_EQ(changePassword(member, "111111"), 1012);
  EXPECT_EQ(bid(member, "111111"), 1012);
  EXPECT_EQ(bid(member, "111111"), 21);
  // Locked: the right password pays nothing and changes nothing.
  EXPECT_EQ(bid(member, "123456"), 21);
  EXPECT_EQ(withdraw(member, "123456"), 21);
  EXPECT_EQ(changePassword(member, "123456"), 21);
  // 51300.00 is 52300.00 less the single bid of 1000 that succeeded before the lock.
  const sys::Value funds = (*run("accountFund", 6322, member.with()).answer)[1];
  EXPECT_EQ(funds["ownAmount"], "51300.00");

  // Three hours: ten minutes before their end it holds still; after them
  // the right password pays.
  passLockTime(3 * 3600 - 600);
  EXPECT_EQ(bid(member, "123456"), 21);
  EXPECT_EQ(withdraw(member, "123456"), 21);
  passLockTime(601);
  EXPECT_EQ(bid(member, "123456"), 0);
  // The lock's end started the count afresh.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bid(member, "654321"), 1012) << i;
  EXPECT_EQ(bid(member, "123456"), 0);
}

// The way out the lock's alert names: a payment password reset with an SMS
// code ends the lock.
TEST_F(PaymentPasswordLockTest, ResettingThePaymentPasswordEndsTheLock) {
  const Session member = session("13800000001", "abc123");
  // Five wrong bids lock the member; their codes are not checked here, only the lock they leave.
  for (int i = 0; i < 5; ++i) bid(member, "654321");
  ASSERT_EQ(bid(member, "123456"), 21);
  // Asks for an SMS code of type 4; the sandbox's textedCode reads back the code sent to that
  // number for findPassword.
  Exchange sent = run("phoneVerifyCode", 6008, {{"mobileNbr", "13800000001"}, {"type", 4}});
  ASSERT_EQ(codeOf(sent), 0);
  ASSERT_EQ(code("findPassword", 6005,
                 member.with({{"mobileNbr", "13800000001"},
                              {"pswdType", 50},
                              {"newPswd", upperMd5("777777")},
                              {"phoneVerifyCode", sandbox.textedCode("13800000001")}})),
            0);
  // Paying with the new password right away shows that the lock ended with the reset, not with
  // time.
  EXPECT_EQ(bid(member, "777777"), 0);
}

}  // namespace
