// The sandbox's project commands: lists, holdings, detail and bids.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SandboxProcess.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Value.h"

namespace {

using sandboxtest::codeOf;
using sandboxtest::Exchange;
using sandboxtest::loginParameters;
using sandboxtest::SandboxProcess;
using sandboxtest::upperMd5;

// The rows of an answer whose rows start at element 2.
std::vector<sys::Value> rowsFrom2(const Exchange& exchange) {
  // Elements 0 and 1 are skipped because element 1 carries the list's counts (totalNumber,
  // number). A reply of exactly two elements therefore yields no rows, and a missing answer yields
  // an empty vector instead of failing.
  std::vector<sys::Value> rows;
  if (!exchange.answer) return rows;
  for (std::size_t i = 2; i < exchange.answer->size(); ++i) rows.push_back((*exchange.answer)[i]);
  return rows;
}

// Keeps the rows' order, so comparing the result with an expected vector checks both which
// projects came back and their order.
std::vector<long long> projectIds(const std::vector<sys::Value>& rows) {
  std::vector<long long> ids;
  for (const auto& row : rows) ids.push_back(row["projectId"].get<long long>());
  return ids;
}

// One sandbox process serves every test in this suite. It is started once in SetUpTestSuite and
// held in a static member, so each test reads the same sample catalogue and logs in again by
// itself.
class ProjectCommandsTest : public ::testing::Test {
 protected:
  // An empty token with userId 0 is what login returns on any refusal, so callers test
  // token.empty() before relying on a session.
  struct Session {
    std::string token;
    long long userId = 0;
  };

  // The two clock readings bracket start(): startedFrom is taken before it and startedBy after it.
  // Any time the sandbox derives from its own start must therefore fall between them. If the
  // ASSERT fails, only this function returns, and each test then meets a sandbox that did not
  // start.
  static void SetUpTestSuite() {
    sandbox = std::make_unique<SandboxProcess>();
    startedFrom = static_cast<long long>(std::time(nullptr));
    ASSERT_TRUE(sandbox->start()) << "build haldren-sandbox first";
    startedBy = static_cast<long long>(std::time(nullptr));
  }
  // Destroys the shared process at the end of the suite.
  static void TearDownTestSuite() { sandbox.reset(); }

  // The password travels as upperMd5 of the plain text. Any non-zero code yields the empty
  // Session, not a failure here.
  static Session login(const std::string& mobile, const std::string& password) {
    Exchange exchange =
        sandbox->command("login", 6001, loginParameters(mobile, upperMd5(password)));
    if (codeOf(exchange) != 0) return {};
    // Element 1 of a successful login answer holds the token and userId, converted from sys::Value
    // into the Session's fields.
    return {(*exchange.answer)[1]["token"], (*exchange.answer)[1]["userId"]};
  }

  // shareType is fixed at 48. sts picks the holding state, and 37 lists every state (seven rows
  // for the sample member against one or two per single state). page counts from 1, and size must
  // be 1 to 100, as the refusal cases below show.
  static sys::Value listParameters(const Session& session, int sts, int page = 1, int size = 10) {
    return {{"token", session.token}, {"userId", session.userId},
            {"shareType", 48},        {"sts", sts},
            {"page", page},           {"size", size}};
  }

  static std::unique_ptr<SandboxProcess> sandbox;
  // The seconds (whole, as the sandbox counts them) between which the
  // sandbox started: the sample catalogue's times count from its start.
  static long long startedFrom;
  // Zero until SetUpTestSuite runs; only the buy-now test reads these two bounds.
  static long long startedBy;
};
// Static members need one definition outside the class; the process is created only in
// SetUpTestSuite.
std::unique_ptr<SandboxProcess> ProjectCommandsTest::sandbox;
long long ProjectCommandsTest::startedFrom = 0;
long long ProjectCommandsTest::startedBy = 0;

TEST_F(ProjectCommandsTest, HoldingsAreListedByState) {
  const Session member = login("13800000001", "abc123");
  ASSERT_FALSE(member.token.empty());
  struct Case {
    int sts;
    std::vector<long long> projects;  // newest holding first
  };
  // Each list is compared in full and in order. State 53 has no holding, so its reply carries the
  // counts element and no rows. State 37's order is the exact sequence the sandbox returns for all
  // holdings.
  const std::vector<Case> cases = {
      {49, {2005, 2004}},  // running
      {50, {2008, 2001}},  // raising
      {51, {2006}},        // the holding offered for transfer
      {48, {2003}},        // history
      {52, {2007}},        // settled
      {53, {}},           {37, {2008, 2001, 2006, 2005, 2004, 2007, 2003}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sts);
    Exchange exchange =
        sandbox->command("userParticipateProjectList", 6130, listParameters(member, c.sts));
    ASSERT_EQ(codeOf(exchange), 0);
    ASSERT_GE(exchange.answer->size(), 2u) << "element 1 stands before the rows";
    // totalNumber and number agree here only because every state has fewer holdings than the
    // default page size of 10, so one page holds the whole list.
    EXPECT_EQ((*exchange.answer)[1]["totalNumber"], c.projects.size());
    EXPECT_EQ((*exchange.answer)[1]["number"], c.projects.size());
    EXPECT_EQ(projectIds(rowsFrom2(exchange)), c.projects);
  }
}

TEST_F(ProjectCommandsTest, AHoldingRowCarriesTheProjectAndTheStake) {
  const Session member = login("13800000001", "abc123");
  Exchange exchange =
      sandbox->command("userParticipateProjectList", 6130, listParameters(member, 51));
  const auto rows = rowsFrom2(exchange);
  ASSERT_EQ(rows.size(), 1u);
  const sys::Value& row = rows[0];
  EXPECT_EQ(row["projectId"], 2006);
  EXPECT_EQ(row["projectType"], "3");
  EXPECT_EQ(row["sts"], 51) << "the holding's own state";
  EXPECT_EQ(row["investAmount"], 8000);
  EXPECT_EQ(row["realName"], "张建国") << "the borrower";
  EXPECT_EQ(row["userId"], 10004) << "the initiator";
  // The amounts of a holding's row are the member's: held, and none left to
  // offer once it is on offer.
  EXPECT_EQ(row["actualAmount"], "8000");
  EXPECT_EQ(row["leftAmount"], "0");
  // Running holdings, unlike the one on offer, keep their whole stake both as actualAmount and as
  // leftAmount, each the string form of investAmount.
  const auto running =
      rowsFrom2(sandbox->command("userParticipateProjectList", 6130, listParameters(member, 49)));
  ASSERT_FALSE(running.empty());
  for (const auto& held : running) {
    SCOPED_TRACE(held["projectId"].dump());
    const std::string amount = std::to_string(held["investAmount"].get<long long>());
    EXPECT_EQ(held["actualAmount"], amount);
    EXPECT_EQ(held["leftAmount"], amount);
    // The day's profit of the stake: a year of it over the amount held is
    // the project's yearly rate, which is what the show-off row publishes.
    const double yearly = held["fixedProfit"].get<double>() * 365 /
                          static_cast<double>(held["investAmount"].get<long long>());
    EXPECT_NEAR(yearly, sys::doubleValue(held["yearRate"]), 0.001);
  }
  for (const char* key :
       {"investTime", "projectBeginTime", "projectEndTime", "raiseEndTime", "profitDate"}) {
    ASSERT_TRUE(row[key].is_string()) << key;
    // 19 characters is the length of a "yyyy-MM-dd HH:mm:ss" time, so each of these must be a full
    // date and time.
    EXPECT_EQ(row[key].get<std::string>().size(), 19u) << key;
  }
  for (const char* key : {"fixedProfit", "totalFixedProfit", "floatProfit"}) {
    EXPECT_TRUE(row[key].is_number()) << key;
  }
  // A holding row must not expose the initiator's id or an identity card field.
  EXPECT_FALSE(row.contains("initiatorId"));
  EXPECT_FALSE(row.contains("idCard"));
}

// His home page asks with his own shareId and draws each row as the square
// draws it: there the amounts are the project's, so both show the same share
// still open; his holdings list keeps his stake in them.
TEST_F(ProjectCommandsTest, TheMembersPageShowsHisProjectsWithTheSquaresAmounts) {
  const Session member = login("13800000001", "abc123");
  // sts 37 with the member's own shareId and projectType "0" is the home-page request: all states,
  // all product lines.
  sys::Value page = listParameters(member, 37);
  page["shareId"] = member.userId;
  page["projectType"] = "0";
  const auto pageRows = rowsFrom2(sandbox->command("userParticipateProjectList", 6130, page));
  const auto held =
      rowsFrom2(sandbox->command("userParticipateProjectList", 6130, listParameters(member, 37)));
  // The loop below pairs rows by index, which is only valid because this assertion has already
  // fixed the same ids in the same order.
  ASSERT_EQ(projectIds(pageRows), projectIds(held)) << "the same projects, in the same order";
  std::map<long long, sys::Value> square;
  // Three square pages of 10 cover the catalogue's 27 projects (10, 10 and 7, per the square
  // test), so every project the member holds should be found in the map.
  for (int number = 1; number <= 3; ++number) {
    for (const auto& row :
         rowsFrom2(sandbox->command("grandProjectList", 6109, {{"page", number}, {"size", 10}}))) {
      square[row["projectId"].get<long long>()] = row;
    }
  }
  for (std::size_t i = 0; i < pageRows.size(); ++i) {
    const long long id = pageRows[i]["projectId"].get<long long>();
    SCOPED_TRACE(id);
    ASSERT_TRUE(square.count(id));
    // The three amounts come from the square's row for the project, while state and stake come
    // from the holdings row at the same index.
    EXPECT_EQ(pageRows[i]["actualAmount"], square[id]["actualAmount"]);
    EXPECT_EQ(pageRows[i]["leftAmount"], square[id]["leftAmount"]);
    EXPECT_EQ(pageRows[i]["applyAmount"], square[id]["applyAmount"]);
    EXPECT_EQ(pageRows[i]["sts"], held[i]["sts"]) << "the holding's state, as in his lists";
    EXPECT_EQ(pageRows[i]["investAmount"], held[i]["investAmount"]);
  }
  // Corvix 稳盈一号, 320 000 raised of 500 000: 36% still open on both; his
  // stake of 10 000 stays in his holdings list.
  auto first = std::find_if(pageRows.begin(), pageRows.end(),
                            [](const sys::Value& row) { return row["projectId"] == 2001; });
  ASSERT_NE(first, pageRows.end());
  // 500000 sought minus 320000 raised leaves 180000, the 36% still open that the square shows too.
  EXPECT_EQ((*first)["actualAmount"], "320000");
  EXPECT_EQ((*first)["leftAmount"], "180000");
  auto stake = std::find_if(held.begin(), held.end(),
                            [](const sys::Value& row) { return row["projectId"] == 2001; });
  ASSERT_NE(stake, held.end());
  // The same project in the holdings list reports the member's own 10000, not the amount the
  // project has raised.
  EXPECT_EQ((*stake)["actualAmount"], "10000");
}

// The own project's detail counts its investors and their amount as its
// investor records list them.
TEST_F(ProjectCommandsTest, TheOwnProjectsCountAndAmountAreThoseOfItsRecords) {
  const Session member = login("13800000001", "abc123");
  const Exchange detail = sandbox->command("projectDetail", 6120,
                                           {{"token", member.token},
                                            {"userId", member.userId},
                                            {"projectType", "1"},
                                            {"projectId", 2015}});
  ASSERT_EQ(codeOf(detail), 0);
  const sys::Value& project = (*detail.answer)[1];
  const Exchange records = sandbox->command(
      "projectInvestorsList", 6150, {{"projectType", "1"}, {"projectId", 2015}, {"type", 1}});
  ASSERT_EQ(codeOf(records), 0);
  std::set<long long> investors;
  long long total = 0;
  // Investor records start at element 1, one element earlier than the list commands. The set
  // removes repeated userIds, so a member with several records counts once, while total adds every
  // record's amount.
  for (std::size_t i = 1; i < records.answer->size(); ++i) {
    investors.insert((*records.answer)[i]["userId"].get<long long>());
    total += (*records.answer)[i]["investAmount"].get<long long>();
  }
  EXPECT_EQ(investors.size(), 2u);
  EXPECT_EQ(project["projectParticipateUsers"], investors.size());
  EXPECT_EQ(project["actualAmount"], std::to_string(total));
}

TEST_F(ProjectCommandsTest, HoldingListsPageFilterAndRefuse) {
  const Session member = login("13800000001", "abc123");
  // Page 2 of size 3 is rows 4 to 6 of the seven all-state holdings: 2005, 2004 and 2007 in the
  // order of HoldingsAreListedByState.
  Exchange second =
      sandbox->command("userParticipateProjectList", 6130, listParameters(member, 37, 2, 3));
  ASSERT_EQ(codeOf(second), 0);
  EXPECT_EQ(projectIds(rowsFrom2(second)), (std::vector<long long>{2005, 2004, 2007}));
  // Page 4 of size 3 would start at row 10, past the seven holdings. It succeeds with only the
  // counts element rather than being refused.
  Exchange beyond =
      sandbox->command("userParticipateProjectList", 6130, listParameters(member, 37, 4, 3));
  EXPECT_EQ(codeOf(beyond), 0);
  EXPECT_EQ(beyond.answer->size(), 2u);

  sys::Value byLine = listParameters(member, 37);
  // A projectType other than "0" keeps only that product line. "0" keeps every line, giving all
  // seven holdings.
  byLine["projectType"] = "5";
  EXPECT_EQ(projectIds(rowsFrom2(sandbox->command("userParticipateProjectList", 6130, byLine))),
            (std::vector<long long>{2005, 2003}));
  byLine["projectType"] = "0";
  EXPECT_EQ(rowsFrom2(sandbox->command("userParticipateProjectList", 6130, byLine)).size(), 7u);

  sys::Value own = listParameters(member, 37);
  own["shareId"] = member.userId;
  EXPECT_EQ(codeOf(sandbox->command("userParticipateProjectList", 6130, own)), 0);

  struct Case {
    const char* what;
    sys::Value parameters;
    int code;
  };
  sys::Value otherMember = listParameters(member, 37);
  otherMember["shareId"] = 10004;
  sys::Value noToken = listParameters(member, 37);
  noToken.erase("token");
  // Each refusal answers with a single element, without the counts element that successful lists
  // carry at index 1. Code 14 is for another member's shareId, 1 for a missing session and 16 for
  // paging out of range.
  const std::vector<Case> refused = {
      {"another member's holdings are private", otherMember, 14},
      {"no session", noToken, 1},
      {"page 0", listParameters(member, 37, 0), 16},
      {"size 0", listParameters(member, 37, 1, 0), 16},
      {"size above 100", listParameters(member, 37, 1, 101), 16},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    Exchange exchange = sandbox->command("userParticipateProjectList", 6130, c.parameters);
    EXPECT_EQ(codeOf(exchange), c.code);
    EXPECT_EQ(exchange.answer->size(), 1u);
  }
}

TEST_F(ProjectCommandsTest, InitiatedProjectsOfAnyMemberArePublic) {
  const Session member = login("13800000001", "abc123");
  // Without a shareId the member's own initiated projects are listed, here 2015 and 2002.
  Exchange own = sandbox->command("userInitiateProjectList", 6140, listParameters(member, 37));
  ASSERT_EQ(codeOf(own), 0);
  EXPECT_EQ(projectIds(rowsFrom2(own)), (std::vector<long long>{2015, 2002}));

  // Unlike holdings, another member's initiated list may be read through shareId. Its rows name
  // him by userName only and carry no stake.
  sys::Value other = listParameters(member, 49);
  other["shareId"] = 10003;
  other["projectType"] = "0";
  Exchange running = sandbox->command("userInitiateProjectList", 6140, other);
  ASSERT_EQ(codeOf(running), 0);
  const auto rows = rowsFrom2(running);
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    EXPECT_EQ(row["sts"], 49);
    EXPECT_EQ(row["userId"], 10003);
    EXPECT_EQ(row["userName"], "Lily");
    EXPECT_FALSE(row.contains("realName")) << "a list row does not name the initiator";
    EXPECT_FALSE(row.contains("investAmount"));
  }

  // An unknown member's shareId yields code 3, and an expired token yields code 1, the same code
  // as no session in the holdings list.
  other["shareId"] = 99;
  EXPECT_EQ(codeOf(sandbox->command("userInitiateProjectList", 6140, other)), 3);
  sys::Value expired = listParameters(member, 37);
  expired["token"] = "sandbox-expired-token-10001";
  EXPECT_EQ(codeOf(sandbox->command("userInitiateProjectList", 6140, expired)), 1);
}

TEST_F(ProjectCommandsTest, TheSquarePagesThroughEveryProjectWithoutASession) {
  std::vector<long long> seen;
  std::vector<std::size_t> pageSizes;
  for (int page = 1; page <= 4; ++page) {
    Exchange exchange = sandbox->command("grandProjectList", 6109, {{"page", page}, {"size", 10}});
    ASSERT_EQ(codeOf(exchange), 0);
    const auto rows = rowsFrom2(exchange);
    pageSizes.push_back(rows.size());
    for (const auto& row : rows) {
      seen.push_back(row["projectId"].get<long long>());
      EXPECT_TRUE(row["raiseBeginTime"].is_string());
      EXPECT_FALSE(row.contains("initiatorId"));
      EXPECT_FALSE(row.contains("buyNow"));
    }
  }
  // Page sizes 10, 10 and 7 add up to the 27 distinct ids counted below. Page 4 comes back empty
  // and successful rather than refused.
  EXPECT_EQ(pageSizes, (std::vector<std::size_t>{10, 10, 7, 0}));
  EXPECT_EQ(seen.front(), 2027) << "newest first";
  EXPECT_EQ(std::set<long long>(seen.begin(), seen.end()).size(), 27u);
  EXPECT_EQ(codeOf(sandbox->command("grandProjectList", 6109, {{"page", 0}, {"size", 10}})), 16);
  // A page whose first row cannot be counted is refused, not wrapped around.
  EXPECT_EQ(codeOf(sandbox->command("grandProjectList", 6109,
                                    {{"page", "9223372036854775807"}, {"size", 100}})),
            16);

  // Every product line and every state the cells tell apart is there.
  std::set<std::string> lines;
  std::set<int> states;
  // Pages 1 to 3 cover the whole catalogue again, so the two sets hold every product line and
  // every state present in the square.
  for (int page = 1; page <= 3; ++page) {
    for (const auto& row :
         rowsFrom2(sandbox->command("grandProjectList", 6109, {{"page", page}, {"size", 10}}))) {
      lines.insert(row["projectType"].get<std::string>());
      states.insert(row["sts"].get<int>());
    }
  }
  EXPECT_EQ(lines, (std::set<std::string>{"1", "3", "4", "5", "6"}));
  EXPECT_EQ(states, (std::set<int>{48, 49, 50, 51, 52, 53}));
}

TEST_F(ProjectCommandsTest, FriendsProjectsAreThoseOfOtherMembersInThreePages) {
  const Session member = login("13800000001", "abc123");
  std::size_t total = 0;
  for (int page = 1; page <= 3; ++page) {
    Exchange exchange =
        sandbox->command("momentAvailableProjectList", 6108, listParameters(member, 37, page));
    ASSERT_EQ(codeOf(exchange), 0);
    for (const auto& row : rowsFrom2(exchange)) {
      // The friends' list never includes a project initiated by the asking member.
      EXPECT_NE(row["userId"], member.userId) << "the member's own projects are not friends'";
      ++total;
    }
  }
  // At least 21 rows means the third page is not empty when pages hold 10 rows.
  EXPECT_GE(total, 21u) << "three pages of friends' projects";
  sys::Value noSession = listParameters(member, 37);
  // An empty token counts as no session and is refused with code 1.
  noSession["token"] = "";
  EXPECT_EQ(codeOf(sandbox->command("momentAvailableProjectList", 6108, noSession)), 1);
}

TEST_F(ProjectCommandsTest, TheBuyNowProjectOpensItsRaiseAnHourAfterTheStart) {
  // The buy-now list needs no session or parameters and answers with exactly one project after the
  // counts element.
  Exchange exchange = sandbox->command("buyNowAvailableProjectList", 6106, sys::Value::object());
  ASSERT_EQ(codeOf(exchange), 0);
  ASSERT_EQ(exchange.answer->size(), 2u);
  const sys::Value& project = (*exchange.answer)[1];
  EXPECT_EQ(project["projectId"], 2027);
  EXPECT_EQ(project["sts"], 50);
  // The raise start as a local time of the platform's zone, an hour after
  // the sandbox started, however long ago that was.
  sys::DateFormatter formatter("yyyy-MM-dd HH:mm:ss");
  // Parsing in the sandbox's own time zone turns the local time string back into the seconds since
  // the epoch it was produced from.
  formatter.setTimeZone(sandbox->settings().timeZone);
  auto begin = formatter.dateFromString(project["raiseBeginTime"].get<std::string>());
  ASSERT_TRUE(begin);
  // The begin time must be the start plus 3600. For example, startedFrom 1000 and startedBy 1002
  // allow 4600 to 4602 and nothing else.
  EXPECT_GE(*begin, static_cast<double>(startedFrom + 3600));
  EXPECT_LE(*begin, static_cast<double>(startedBy + 3600));
}

TEST_F(ProjectCommandsTest, DetailWithAndWithoutASession) {
  const sys::Value visitor = {
      {"token", ""}, {"userId", 0}, {"projectType", "1"}, {"projectId", 2004}};
  // A visitor (empty token, userId 0) still gets the detail, with a stake of 0.
  Exchange open = sandbox->command("projectDetail", 6120, visitor);
  ASSERT_EQ(codeOf(open), 0);
  EXPECT_EQ((*open.answer)[1]["projectId"], 2004);
  EXPECT_EQ((*open.answer)[1]["investAmount"], 0);
  EXPECT_EQ((*open.answer)[1]["userName"], "老张");
  EXPECT_EQ((*open.answer)[1]["historyProject"], 3);  // 2004, 2006 and 2007

  const Session member = login("13800000001", "abc123");
  sys::Value own = visitor;
  own["token"] = member.token;
  own["userId"] = member.userId;
  Exchange stake = sandbox->command("projectDetail", 6120, own);
  ASSERT_EQ(codeOf(stake), 0);
  // With the member's session the same detail carries his stake of 20000 and its accumulated fixed
  // profit.
  EXPECT_EQ((*stake.answer)[1]["investAmount"], 20000);
  EXPECT_EQ((*stake.answer)[1]["totalFixedProfit"], 180.6);

  struct Case {
    const char* what;
    sys::Value parameters;
    int code;
  };
  sys::Value expired = own;
  expired["token"] = "sandbox-expired-token-10001";
  sys::Value unknown = visitor;
  unknown["projectId"] = 99;
  sys::Value otherLine = visitor;
  otherLine["projectType"] = "3";
  // An expired token is refused with 1 rather than treated as a visitor. A project asked for under
  // another line's projectType gets the same code 15 as a missing one.
  const Case refused[] = {{"an expired session is not a visitor", expired, 1},
                          {"no such project", unknown, 15},
                          {"not the project's line", otherLine, 15}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(codeOf(sandbox->command("projectDetail", 6120, c.parameters)), c.code);
  }
}

TEST_F(ProjectCommandsTest, TheProjectPagesAreServed) {
  // Each page is fetched with a plain GET, and only a 200 status is checked, not the content.
  for (const char* path : {"/wap/safety_qvd", "/wap/safety_vzq", "/wap/safety_wkx",
                           "/wap/fund_zyw?fundid=11", "/wap/trust_zyw?fundid=31", "/wap/zyw"}) {
    EXPECT_EQ(sandbox->get(path).status, 200) << path;
  }
}

}  // namespace
