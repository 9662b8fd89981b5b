// The sandbox's funds commands: account figures and the fund flow over the
// ledger, with the seed's history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SandboxProcess.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Settings.h"

namespace {

using sandboxtest::codeOf;
using sandboxtest::Exchange;
using sandboxtest::loginParameters;
using sandboxtest::SandboxProcess;
using sandboxtest::upperMd5;

// A day of the sandbox's sample history, in its zone (its settings' time
// zone): the day its store was made from the seed, which the history counts
// its days from, and the day before. Taken from the store, never from this
// test's own clock: the two may read different days when the store was made
// just before midnight.
std::string fundsSeedDay(const SandboxProcess& process, int daysBack) {
  // Both the day arithmetic and the formatter use the settings' zone, so the strings made here
  // match the days the sandbox counts.
  const std::string zone = sys::Settings().timeZone;
  // Starts from the moment the store was seeded, read from the process, in seconds.
  double day = static_cast<double>(process.seededAt());
  // Each step goes to the start of the current day and one second back, landing at 23:59:59 of the
  // day before; e.g. daysBack 1 from 10:00 on a day gives the previous day, while daysBack 0 keeps
  // the seed time.
  for (int i = 0; i < daysBack; ++i) day = sys::CalendarClock::startOfDay(day, zone) - 1;
  // Only the date part is formatted; the helpers below add the time of day.
  sys::DateFormatter text("yyyy-MM-dd");
  text.setTimeZone(zone);
  return text.stringFromDate(day);
}
// The seed day's first second, used as a fromTime so only rows of that day or later match.
std::string todayStart(const SandboxProcess& process) {
  return fundsSeedDay(process, 0) + " 00:00:00";
}
std::string yesterdayStart(const SandboxProcess& process) {
  return fundsSeedDay(process, 1) + " 00:00:00";
}
// Paired with yesterdayStart, both ends inclusive, it bounds a query to the one day before the
// seed day.
std::string yesterdayEnd(const SandboxProcess& process) {
  return fundsSeedDay(process, 1) + " 23:59:59";
}

// An amount as the sandbox answers it ("1260.50"), in cents.
std::int64_t centsOf(const sys::Value& amount) {
  // Amounts may come back as strings or as numbers; both are read as yuan.
  const double yuan =
      amount.is_string() ? std::stod(amount.get<std::string>()) : amount.get<double>();
  // Rounding to the nearest cent, rather than truncating, turns 1260.50 into 126050 even when the
  // double product falls a hair short, so sums compare exactly.
  return std::llround(yuan * 100);
}

// One sandbox process serves every test of this suite, so balances, cards and logs carry over from
// one test to the next within a run.
class FundsCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sandbox = std::make_unique<SandboxProcess>();
    // A failed start stops the whole suite, with a message naming the binary it needs.
    ASSERT_TRUE(sandbox->start()) << "build haldren-sandbox first";
  }
  static void TearDownTestSuite() { sandbox.reset(); }

  // A session of a seed member: {token, userId}.
  static sys::Value session(const std::string& mobile, const std::string& password) {
    return session(*sandbox, mobile, password);
  }
  static sys::Value session(SandboxProcess& process, const std::string& mobile,
                            const std::string& password) {
    // Each command is sent by name with its number; the password goes as its upper-case MD5.
    Exchange login = process.command("login", 6001, loginParameters(mobile, upperMd5(password)));
    EXPECT_EQ(codeOf(login), 0);
    // Element 1 of the answer holds the session; only the token and user id are kept, the two keys
    // the other commands take to know the member.
    return {{"token", (*login.answer)[1]["token"]}, {"userId", (*login.answer)[1]["userId"]}};
  }

  // page and size are Values so cases can send 0 or too large a size; toTime lies far ahead so
  // only fromTime bounds a query unless a caller overrides toTime.
  static sys::Value flowQuery(const sys::Value& who, sys::Value page, sys::Value size,
                              sys::Value orderType, const std::string& from) {
    return {{"page", page},
            {"size", size},
            {"token", who["token"]},
            {"userId", who["userId"]},
            {"orderType", orderType},
            {"fromTime", from},
            {"toTime", "9999-12-31 23:59:59"},
            {"projectId", 0},
            {"projectType", "0"}};
  }

  static std::unique_ptr<SandboxProcess> sandbox;
};
std::unique_ptr<SandboxProcess> FundsCommandsTest::sandbox;

TEST_F(FundsCommandsTest, AccountFundAnswersEveryFigureOfTheMember) {
  // Element 1 of the answer holds the figures as strings with two decimals.
  Exchange own = sandbox->command("accountFund", 6322, session("13800000001", "abc123"));
  ASSERT_EQ(codeOf(own), 0);
  const sys::Value& figures = (*own.answer)[1];
  EXPECT_EQ(figures["ownAmount"], "52300.00");
  EXPECT_EQ(figures["historyParticipateFinancingProfit"], "1260.50");
  // Exactly ten fields, no more.
  EXPECT_EQ(figures.size(), 10u);

  // A member without any figures gets ten zeros, never a missing field.
  Exchange empty = sandbox->command("accountFund", 6322, session("18600000004", "qwe456"));
  ASSERT_EQ(codeOf(empty), 0);
  EXPECT_EQ((*empty.answer)[1].size(), 10u);
  EXPECT_EQ((*empty.answer)[1]["loanAmount"], "0.00");

  // An expired token and a live token sent with another member's id both get code 1.
  Exchange expired = sandbox->command(
      "accountFund", 6322, {{"token", "sandbox-expired-token-10001"}, {"userId", 10001}});
  EXPECT_EQ(codeOf(expired), 1);
  sys::Value someoneElse = session("13800000001", "abc123");
  someoneElse["userId"] = 10003;
  EXPECT_EQ(codeOf(sandbox->command("accountFund", 6322, someoneElse)), 1);
}

TEST_F(FundsCommandsTest, FundFlowPagesThroughTheHistoryNewestFirst) {
  const sys::Value who = session("13800000001", "abc123");
  std::vector<std::string> times;
  std::size_t total = 0;
  // Pages from 1 on until a page holds nothing past its two leading elements; rows start at index
  // 2.
  for (int page = 1;; ++page) {
    Exchange answer =
        sandbox->command("fundFlow", 6321, flowQuery(who, page, 20, "0", "2000-01-01 00:00:00"));
    ASSERT_EQ(codeOf(answer), 0);
    ASSERT_GE(answer.answer->size(), 2u);
    const sys::Value& counts = (*answer.answer)[1];
    // "number" counts the rows on this page alone.
    EXPECT_EQ(counts["number"], answer.answer->size() - 2);
    // totalNumber counts the rows of all pages; the value from the last page read is the one
    // compared below.
    total = counts["totalNumber"].get<std::size_t>();
    if (answer.answer->size() == 2) break;
    for (std::size_t i = 2; i < answer.answer->size(); ++i) {
      times.push_back((*answer.answer)[i]["orderTime"].get<std::string>());
    }
    // At 20 rows a page, 20 pages already exceed the 60 rows expected, so an answer that never
    // runs out fails here instead of looping.
    ASSERT_LT(page, 20) << "the pages never end";
  }
  EXPECT_GE(total, 60u) << "enough history for several pages";
  EXPECT_EQ(times.size(), total);
  // Walking the list backwards and finding it ascending means the times never increase: newest
  // first. This text format sorts as the time does.
  EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));
}

// The periods filter by the days of the sample history: the same whether the
// store was made hours before the questions or in the last moment of the day
// before them.
TEST_F(FundsCommandsTest, FundFlowFiltersByKindAndPeriod) {
  // This store is seeded half a second before midnight, so the seed day and the day the questions
  // are asked differ; the helpers read the seed day from the store.
  SandboxProcess beforeMidnight;
  ASSERT_TRUE(beforeMidnight.startSeededBeforeMidnight()) << beforeMidnight.errors();
  struct Case {
    const char* what;
    SandboxProcess* process;
  };
  // The same checks run against both processes.
  for (const Case& c : {Case{"a store made today", sandbox.get()},
                        Case{"a store made half a second before midnight", &beforeMidnight}}) {
    SCOPED_TRACE(c.what);
    SandboxProcess& process = *c.process;
    const sys::Value who = session(process, "13800000001", "abc123");
    // Yesterday's interest: the two seed rows of yesterday (yesterday's
    // profit 15.50); today has none.
    Exchange today =
        process.command("fundFlow", 6321, flowQuery(who, 1, 1000, "4", todayStart(process)));
    // Kind 4 from the seed day's start has no rows: only the two leading elements come back.
    ASSERT_EQ(codeOf(today), 0);
    EXPECT_EQ(today.answer->size(), 2u);
    // toTime is set as well, so rows after 23:59:59 of that day are left out.
    sys::Value yesterday = flowQuery(who, 1, 1000, "4", yesterdayStart(process));
    yesterday["toTime"] = yesterdayEnd(process);
    Exchange interest = process.command("fundFlow", 6321, yesterday);
    ASSERT_EQ(codeOf(interest), 0);
    // Exactly two rows, at indexes 2 and 3.
    ASSERT_EQ(interest.answer->size(), 4u);
    std::vector<std::string> amounts;
    for (std::size_t i = 2; i < 4; ++i) {
      const sys::Value& row = (*interest.answer)[i];
      EXPECT_EQ(row["orderType"], "4");
      // String comparison is enough because the format has a fixed width.
      EXPECT_GE(row["orderTime"].get<std::string>(), yesterdayStart(process));
      EXPECT_LE(row["orderTime"].get<std::string>(), yesterdayEnd(process));
      amounts.push_back(row["amount"].get<std::string>());
    }
    // Sorted as strings "12.50" comes before "3.00" ('1' before '3'); sorting frees the check from
    // the row order.
    std::sort(amounts.begin(), amounts.end());
    EXPECT_EQ(amounts, (std::vector<std::string>{"12.50", "3.00"}));
  }

  // Every kind of movement is in the history.
  const sys::Value who = session("13800000001", "abc123");
  // Each of kinds 1 to 13 has at least one seed row, and a query for one kind returns no other.
  for (int kind = 1; kind <= 13; ++kind) {
    SCOPED_TRACE(kind);
    Exchange rows = sandbox->command(
        "fundFlow", 6321, flowQuery(who, 1, 20, std::to_string(kind), "2000-01-01 00:00:00"));
    ASSERT_EQ(codeOf(rows), 0);
    ASSERT_GT(rows.answer->size(), 2u);
    for (std::size_t i = 2; i < rows.answer->size(); ++i) {
      EXPECT_EQ((*rows.answer)[i]["orderType"], std::to_string(kind));
    }
  }

  // A member without history: the counts and no rows.
  Exchange none = sandbox->command(
      "fundFlow", 6321,
      flowQuery(session("18600000004", "qwe456"), 1, 20, "0", todayStart(*sandbox)));
  // A member without history gets only the two leading elements.
  ASSERT_EQ(codeOf(none), 0);
  EXPECT_EQ(none.answer->size(), 2u);
}

TEST_F(FundsCommandsTest, FundFlowRefusesMalformedQueries) {
  const sys::Value who = session("13800000001", "abc123");
  struct Case {
    const char* what;
    sys::Value query;
    int code;
  };
  // Month 13 is not a date.
  sys::Value badTime = flowQuery(who, 1, 20, "0", "2016-13-01 00:00:00");
  sys::Value noToken = flowQuery(who, 1, 20, "0", todayStart(*sandbox));
  // Without a token the answer is the session error 1, not the parameter error 16.
  noToken.erase("token");
  // Malformed page, size, kind or date give 16; an empty kind is accepted and means every kind.
  const std::vector<Case> cases = {
      {"page 0", flowQuery(who, 0, 20, "0", todayStart(*sandbox)), 16},
      {"size above 1000", flowQuery(who, 1, 1001, "0", todayStart(*sandbox)), 16},
      {"size 0", flowQuery(who, 1, 0, "0", todayStart(*sandbox)), 16},
      {"kind not a number", flowQuery(who, 1, 20, "x", todayStart(*sandbox)), 16},
      {"kind 14", flowQuery(who, 1, 20, "14", todayStart(*sandbox)), 16},
      {"month 13", badTime, 16},
      {"no token", noToken, 1},
      {"empty kind is every kind", flowQuery(who, 1, 20, "", todayStart(*sandbox)), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(codeOf(sandbox->command("fundFlow", 6321, c.query)), c.code);
  }
}

// The sample figures agree with the sample history: the total profit the
// Mine tab adds up from a member's six profit figures counts every interest
// row of his fund history, yesterday's (his yesterday's profit) among them.
TEST_F(FundsCommandsTest, EachMembersProfitFiguresCountTheInterestOfHisHistory) {
  // The last member has neither figures nor history, so both of his sums are 0.
  const std::pair<const char*, const char*> members[] = {{"13800000001", "abc123"},
                                                         {"13900000002", "test2016"},
                                                         {"15800000003", "haldren88"},
                                                         {"18600000004", "qwe456"}};
  for (const auto& [mobile, password] : members) {
    SCOPED_TRACE(mobile);
    const sys::Value who = session(mobile, password);
    Exchange figures = sandbox->command("accountFund", 6322, who);
    ASSERT_EQ(codeOf(figures), 0);
    std::int64_t totalProfit = 0;
    for (const char* name : {"historyParticipateFinancingProfit", "historyParticipateCoopProfit",
                             "historyParticipateLoanProfit", "historyInitFinancingProfit",
                             "historyInitCoopProfit", "historyInitLoanProfit"}) {
      totalProfit += centsOf((*figures.answer)[1][name]);
    }
    // Every kind-4 row since 2000, up to 1000 on one page.
    Exchange interest =
        sandbox->command("fundFlow", 6321, flowQuery(who, 1, 1000, "4", "2000-01-01 00:00:00"));
    ASSERT_EQ(codeOf(interest), 0);
    std::int64_t earned = 0;
    for (std::size_t i = 2; i < interest.answer->size(); ++i) {
      earned += centsOf((*interest.answer)[i]["amount"]);
    }
    // The figures may count more than the history holds, never less.
    EXPECT_GE(totalProfit, earned);
  }
}

TEST_F(FundsCommandsTest, CardsAreBoundToTheVerifiedMemberAndUnboundByThem) {
  sys::Value who = session("13800000001", "abc123");
  // Only the answer's code is returned; the owner field sent is not what the card ends up
  // carrying, as the list check below shows.
  auto bind = [&](const sys::Value& as, const std::string& number, const std::string& bank) {
    sys::Value query = {{"owner", "%E5%81%87"}, {"token", as["token"]},  {"userId", as["userId"]},
                        {"bankCode", bank},     {"bankAccount", number}, {"openAdress", ""},
                        {"reservation", ""},    {"isDefault", 49}};
    return codeOf(sandbox->command("bankCardBound", 6301, query));
  };
  // The first number and the valid one differ only in the last digit: ending in 0 it fails the
  // check digit, ending in 9 it passes.
  EXPECT_EQ(bind(who, "6217000123456789010", "ccb"), 16) << "fails the Luhn check";
  EXPECT_EQ(bind(who, "621700012345678901", "ccb"), 16) << "18 digits";
  EXPECT_EQ(bind(who, "6217000123456789019", "xyz"), 16) << "no such bank";
  // 7 is a card already bound; 9 a member whose real name is still under review.
  EXPECT_EQ(bind(who, "6222020200112233446", "icbc"), 7) << "the seed's card";
  EXPECT_EQ(bind(session("15800000003", "haldren88"), "6225880012345678905", "cmb"), 9)
      << "under review";
  ASSERT_EQ(bind(who, "6217000123456789019", "ccb"), 0);

  Exchange list = sandbox->command("bankCardList", 6303, who);
  ASSERT_EQ(codeOf(list), 0);
  // The new card comes last, at index 2, after the leading element and the seed card.
  ASSERT_EQ(list.answer->size(), 3u);
  const sys::Value& added = (*list.answer)[2];
  EXPECT_EQ(added["bankAccount"], "6217000123456789019");
  // The holder comes from the member's verified name, not from the owner sent in the query.
  EXPECT_EQ(added["owner"], "王小明") << "the holder is the verified real name";
  EXPECT_EQ(added["isDefault"], "1");
  // The holder's name, a real name, stays out of the sandbox's log.
  const std::string log = sandbox->errors();
  // A command is logged by its keys; a personal key by its name alone.
  EXPECT_NE(log.find("bankCardBound 6301 member 10001 keys owner token"), std::string::npos) << log;
  // The log keeps the key names and the member id but neither the owner's value nor the encoded
  // text sent for it.
  EXPECT_EQ(log.find("owner="), std::string::npos) << log;
  EXPECT_EQ(log.find("%E5%81%87"), std::string::npos);

  // Another member cannot unbind it; its owner can.
  sys::Value other = session("18600000004", "qwe456");
  other["bankAccount"] = "6217000123456789019";
  // Code 8 refuses a member who does not hold the card.
  EXPECT_EQ(codeOf(sandbox->command("bankCardUnBound", 6302, other)), 8);
  sys::Value mine = who;
  mine["bankAccount"] = "6217000123456789019";
  EXPECT_EQ(codeOf(sandbox->command("bankCardUnBound", 6302, mine)), 0);
  // Once unbound, a second unbind of the same card also gets 8.
  EXPECT_EQ(codeOf(sandbox->command("bankCardUnBound", 6302, mine)), 8);
  // The list is back to its size before the bind.
  EXPECT_EQ(sandbox->command("bankCardList", 6303, who).answer->size(), 2u);
}

TEST_F(FundsCommandsTest, WithdrawalChecksEverythingAndMovesTheMoney) {
  const sys::Value who = session("13800000001", "abc123");
  // Sent as mobileRecharge with number 6316; the default account is the seed's card, and the
  // payment password goes as its upper-case MD5.
  auto withdraw = [&](const std::string& amount, const std::string& password,
                      const std::string& account = "6222020200112233446") {
    sys::Value query = {{"token", who["token"]}, {"userId", who["userId"]},
                        {"bankCode", "icbc"},    {"bankAccount", account},
                        {"amount", amount},      {"drawPswd", upperMd5(password)}};
    return codeOf(sandbox->command("mobileRecharge", 6316, query));
  };
  auto balance = [&] {
    return (*sandbox->command("accountFund", 6322, who).answer)[1]["ownAmount"].get<std::string>();
  };
  const std::string before = balance();
  // Each refusal has its own code: 5 a wrong payment password, 8 a card the member does not hold,
  // 1002 an amount that is not a number, is zero or has three decimals, 11 more than the balance.
  EXPECT_EQ(withdraw("12.50", "654321"), 5) << "wrong payment password";
  EXPECT_EQ(withdraw("12.50", "123456", "6217000123456789019"), 8) << "a card nobody holds";
  EXPECT_EQ(withdraw("12abc", "123456"), 1002);
  EXPECT_EQ(withdraw("0", "123456"), 1002);
  EXPECT_EQ(withdraw("1.005", "123456"), 1002);
  EXPECT_EQ(withdraw("99999999", "123456"), 11) << "more than the balance";
  // None of the refused withdrawals moved any money.
  EXPECT_EQ(balance(), before);
  // The same name with number 6311 still answers HTTP 200, but with code 99: the number, not the
  // name, picks the command.
  EXPECT_EQ(sandbox->command("mobileRecharge", 6311, who).status, 200);
  EXPECT_EQ(codeOf(sandbox->command("mobileRecharge", 6311, who)), 99) << "6311 is another command";

  ASSERT_EQ(withdraw("12.50", "123456"), 0);
  // The expected balance is the old one less 12.5, printed with two decimals; e.g. "52300.00"
  // would become "52287.50".
  auto beforeCents = std::stod(before);
  EXPECT_EQ(
      balance(),
      (std::ostringstream() << std::fixed << std::setprecision(2) << beforeCents - 12.5).str());
  // One row per page from the seed day on, so index 2 is the newest withdrawal, the one just made.
  Exchange flow =
      sandbox->command("fundFlow", 6321, flowQuery(who, 1, 1, "2", todayStart(*sandbox)));
  ASSERT_EQ(flow.answer->size(), 3u);
  EXPECT_EQ((*flow.answer)[2]["amount"], "12.50");
  EXPECT_EQ((*flow.answer)[2]["sts"], "50") << "in progress until it is paid out, the next day";
  // The seed's withdrawal of three days ago is paid.
  Exchange all =
      sandbox->command("fundFlow", 6321, flowQuery(who, 1, 1000, "2", "2000-01-01 00:00:00"));
  ASSERT_EQ(codeOf(all), 0);
  bool seen = false;
  // Finds the seed's 1500.00 withdrawal among all kind-2 rows; "49" marks it paid, against "50"
  // for the new one.
  for (std::size_t i = 2; i < all.answer->size(); ++i) {
    if ((*all.answer)[i]["amount"] != "1500.00") continue;
    seen = true;
    EXPECT_EQ((*all.answer)[i]["sts"], "49");
  }
  EXPECT_TRUE(seen);
}

// A withdrawal goes to a card of the member's own, never to one another
// member bound: two verified members, each with a card, try each other's.
TEST(FundsWithdrawalCardTest, AnotherMembersCardTakesNoWithdrawal) {
  // A separate sandbox with this flag approves the third member's real name at login, so he can
  // bind a card.
  SandboxProcess approving;
  ASSERT_TRUE(approving.start({"--approve-real-names"}));
  auto sessionOf = [&](const std::string& mobile, const std::string& password) {
    Exchange login = approving.command("login", 6001, loginParameters(mobile, upperMd5(password)));
    EXPECT_EQ(codeOf(login), 0);
    return sys::Value{{"token", (*login.answer)[1]["token"]},
                      {"userId", (*login.answer)[1]["userId"]}};
  };
  const sys::Value wang = sessionOf("13800000001", "abc123");   // the seed's icbc card
  const sys::Value li = sessionOf("15800000003", "haldren88");  // approved at this login
  // The owner is left empty; the holder comes from the verified name.
  sys::Value card = {{"owner", ""},
                     {"token", li["token"]},
                     {"userId", li["userId"]},
                     {"bankCode", "ccb"},
                     {"bankAccount", "6217000123456789019"},
                     {"openAdress", ""},
                     {"reservation", ""},
                     {"isDefault", 49}};
  // The second member binds a card of his own, so each of the two now holds one.
  ASSERT_EQ(codeOf(approving.command("bankCardBound", 6301, card)), 0);
  // A card bound by one member is nobody else's to bind.
  sys::Value wangsCard = card;
  wangsCard["bankCode"] = "icbc";
  wangsCard["bankAccount"] = "6222020200112233446";
  // The first member's seed card, offered by the second, gets 7 as a card already bound.
  EXPECT_EQ(codeOf(approving.command("bankCardBound", 6301, wangsCard)), 7);

  auto withdraw = [&](const sys::Value& who, const std::string& password, const std::string& bank,
                      const std::string& account) {
    sys::Value query = {{"token", who["token"]}, {"userId", who["userId"]},
                        {"bankCode", bank},      {"bankAccount", account},
                        {"amount", "12.50"},     {"drawPswd", upperMd5(password)}};
    return codeOf(approving.command("mobileRecharge", 6316, query));
  };
  auto balance = [&](const sys::Value& who) {
    return (*approving.command("accountFund", 6322, who).answer)[1]["ownAmount"].get<std::string>();
  };
  const std::string wangBefore = balance(wang);
  const std::string liBefore = balance(li);
  // Each member tries the other's card with his own password; both get 8, and neither balance
  // moves.
  EXPECT_EQ(withdraw(wang, "123456", "ccb", "6217000123456789019"), 8) << "Li's card";
  EXPECT_EQ(withdraw(li, "888888", "icbc", "6222020200112233446"), 8) << "Wang's card";
  EXPECT_EQ(balance(wang), wangBefore);
  EXPECT_EQ(balance(li), liBefore);
  // The same amount to his own card goes through, so the refusals above came from the card and
  // nothing else.
  EXPECT_EQ(withdraw(wang, "123456", "icbc", "6222020200112233446"), 0) << "his own card";
}

TEST_F(FundsCommandsTest, UserInfoCarriesTheWholeRecord) {
  Exchange answer = sandbox->command("userInfo", 6030, session("13900000002", "test2016"));
  ASSERT_EQ(codeOf(answer), 0);
  const sys::Value& record = (*answer.answer)[1];
  for (const char* key :
       {"userId", "mobileNbr", "userName", "realName", "idCard", "isCheck", "isSetDrawPswd",
        "headImg", "registerTime", "marital", "address", "educate", "industry", "occupation",
        "income", "subNum", "subedNum", "historyProject"}) {
    EXPECT_TRUE(record.contains(key)) << key;
  }
  EXPECT_TRUE(record["realName"].is_null());
  EXPECT_EQ(record["isSetDrawPswd"], 0);
}

}  // namespace
