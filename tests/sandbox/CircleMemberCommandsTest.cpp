// The sandbox's commands of the circle's members: follows and fans, the
// public lists, another member's record, and the contacts' matching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandsFixture.h"
#include "platform/foundation/PercentEscape.h"

namespace {

using sandboxtest::codeOf;
using sandboxtest::Exchange;

// Collects `key` (a member id by default) from each element of the answer, starting at index
// `first`. Callers pass 2 for the follows list, and 1 for the fans and moments lists, so the
// elements before that index are skipped. The result is empty when the exchange has no answer, so
// a failed command reads as an empty list rather than a crash.
std::vector<long long> idsFrom(const Exchange& exchange, std::size_t first,
                               const char* key = "userId") {
  std::vector<long long> ids;
  if (!exchange.answer) return ids;
  for (std::size_t i = first; i < exchange.answer->size(); ++i) {
    ids.push_back((*exchange.answer)[i][key].get<long long>());
  }
  return ids;
}

class CircleMemberCommandsTest : public sandboxtest::CommandsTest {
 protected:
  // The follows of `userId`, read in a session of member 10001 (the list
  // is served to members' sessions only).
  Exchange follows(long long userId, int page = 1) {
    // Logs in once per test and keeps the session for every later call. `session` records a
    // failure when the login is refused and returns an empty token, so a refused login is tried
    // again on the next call.
    if (reader_.token.empty()) reader_ = session("13800000001", "abc123");
    // `shareId` names the member whose follows are read. The page size of 20 is larger than any
    // seed list, so one page holds the whole list.
    return sandbox.command("subscribeList", 6413,
                           reader_.with({{"shareId", userId}, {"page", page}, {"size", 20}}));
  }
  // Empty until `follows` first runs; it is a separate login from the `a` sessions the tests open
  // for the same member.
  Session reader_;
  // Sent with no token, only the member's id as both `userId` and `shareId`. The fans list is
  // answered without a session; for an unknown member the answer is code 3.
  Exchange fans(long long userId) {
    return sandbox.command("subscribedList", 6414,
                           {{"userId", userId}, {"shareId", userId}, {"page", 1}, {"size", 20}});
  }
};

// Seed: 10001 follows 10002 and 10003, and 10004's only fan is 10003. Following 10004 adds him at
// the end of 10001's follows, and adds 10001 at the end of 10004's fans.
TEST_F(CircleMemberCommandsTest, FollowingChangesBothPublicListsAndTheCounts) {
  const Session a = session("13800000001", "abc123");
  EXPECT_EQ(idsFrom(follows(10001), 2), (std::vector<long long>{10002, 10003}));
  EXPECT_EQ(idsFrom(fans(10004), 1), (std::vector<long long>{10003}));

  EXPECT_EQ(codeOf(sandbox.command("subscribeUser", 6415, a.with({{"shareUserId", 10004}}))), 0);
  EXPECT_EQ(codeOf(sandbox.command("subscribeUser", 6415, a.with({{"shareUserId", 10004}}))),
            0);  // twice is once
  EXPECT_EQ(idsFrom(follows(10001), 2), (std::vector<long long>{10002, 10003, 10004}));
  const Exchange fansOf4 = fans(10004);
  EXPECT_EQ(idsFrom(fansOf4, 1), (std::vector<long long>{10003, 10001}));
  // 10004 follows neither back: '0'.
  EXPECT_EQ((*fansOf4.answer)[2]["isSubscribe"], 48);
  const Exchange state = sandbox.command("isSubscribeUser", 6417, a.with({{"shareUserId", 10004}}));
  // This command answers a plain integer 1, while the lists carry a character.
  EXPECT_EQ((*state.answer)[1], (sys::Value{{"isSubscribe", 1}}));
  const Exchange info = sandbox.command("userInfo", 6030, a.with({{"shareId", 10004}}));
  // 10004's fan count goes from 1 to 2 here, matching the length of his fans list {10003, 10001}.
  EXPECT_EQ((*info.answer)[1]["subedNum"], 2);

  EXPECT_EQ(codeOf(sandbox.command("unSubscribeUser", 6416, a.with({{"shareUserId", 10004}}))), 0);
  // Unfollowing restores the seed list exactly.
  EXPECT_EQ(idsFrom(follows(10001), 2), (std::vector<long long>{10002, 10003}));
  // 10001's fans: 10002 and 10003, both followed back ('1').
  const Exchange own = fans(10001);
  EXPECT_EQ(idsFrom(own, 1), (std::vector<long long>{10002, 10003}));
  // Element 1 is 10002, and 49 is the character '1'.
  EXPECT_EQ((*own.answer)[1]["isSubscribe"], 49);
}

// A member's record counts the follows the lists show, and the loans he
// raised in full that started (running, settled or ended), from the seed on.
TEST_F(CircleMemberCommandsTest, RecordCountsMatchTheSeedsFollowsAndLoans) {
  const Session a = session("13800000001", "abc123");
  // Each member paired with the count of his loans in the seed. `historyProject` must equal that
  // count.
  const std::pair<long long, int> loans[] = {{10001, 1}, {10002, 4}, {10003, 7}, {10004, 3}};
  for (const auto& [userId, loanCount] : loans) {
    SCOPED_TRACE(userId);
    const Exchange info = sandbox.command("userInfo", 6030, a.with({{"shareId", userId}}));
    ASSERT_EQ(codeOf(info), 0);
    // `subNum` is compared with the length of the follows list and `subedNum` with the length of
    // the fans list. For example, 10001 has 2 of each in the seed.
    EXPECT_EQ((*info.answer)[1]["subNum"], idsFrom(follows(userId), 2).size());
    EXPECT_EQ((*info.answer)[1]["subedNum"], idsFrom(fans(userId), 1).size());
    EXPECT_EQ((*info.answer)[1]["historyProject"], loanCount);
  }
}

// Each case is one command, its second dictionary, and the code the sandbox must answer. Observed
// codes: 1 when the token is bad, missing, or belongs to another member; 3 when the target member
// does not exist; 16 when a parameter is missing or malformed.
TEST_F(CircleMemberCommandsTest, RefusesWhatTheSessionDoesNotAllow) {
  const Session a = session("13800000001", "abc123");
  struct Case {
    const char* name;
    int alias;
    sys::Value dic;
    int code;
  };
  const Case cases[] = {
      {"subscribeUser", 6415, {{"token", a.token}, {"userId", 10002}, {"shareUserId", 10004}}, 1},
      {"subscribeUser", 6415, {{"token", "nope"}, {"userId", 10001}, {"shareUserId", 10004}}, 1},
      {"subscribeUser", 6415, a.with({{"shareUserId", 10001}}), 16},
      {"subscribeUser", 6415, a.with({{"shareUserId", 99999}}), 3},
      {"isSubscribeUser", 6417, a.with(), 16},
      {"uploadContacts", 6460, a.with({{"contact", "not json"}}), 16},
      {"uploadContacts", 6460, a.with({{"contact", R"({"13900000002": 7})"}}), 16},
      {"downloadContacts", 6461, {{"token", a.token}, {"userId", 10003}}, 1},
      {"feedbackContacts", 6462, a.with({{"listId", "1;DROP"}}), 16},
      {"subscribeList", 6413, {{"token", a.token}, {"page", 1}, {"size", 20}}, 16},
      {"subscribeList", 6413, a.with({{"shareId", 10001}, {"page", 1}, {"size", 10001}}), 16},
      {"subscribeList", 6413, a.with({{"shareId", 10001}, {"page", 1}, {"size", 10000}}), 0},
      // Who a member follows is read in a member's session only.
      {"subscribeList",
       6413,
       {{"userId", 10001}, {"shareId", 10001}, {"page", 1}, {"size", 20}},
       1},
      {"subscribeList",
       6413,
       {{"token", "nope"}, {"userId", 10001}, {"shareId", 10001}, {"page", 1}, {"size", 20}},
       1},
      {"subscribedList",
       6414,
       {{"userId", 99999}, {"shareId", 99999}, {"page", 1}, {"size", 20}},
       3},
  };
  for (const auto& c : cases) {
    // The trace carries the command name and its dictionary, so a failing row can be identified in
    // the output.
    SCOPED_TRACE(std::string(c.name) + " " + c.dic.dump());
    EXPECT_EQ(codeOf(sandbox.command(c.name, c.alias, c.dic)), c.code);
  }
  // None of the refused follows took effect: 10001's list is still the seed's. The accepted
  // subscribeList row, with size 10000, only reads and changes nothing.
  EXPECT_EQ(idsFrom(follows(10001), 2), (std::vector<long long>{10002, 10003}));
}

TEST_F(CircleMemberCommandsTest, UploadedNumbersOfMembersAreMatchedForTheUploaderOnly) {
  const Session a = session("13800000001", "abc123");
  const Session b = session("13900000002", "test2016");
  // Keyed by number: two contacts of one name are both matched.
  const sys::Value contact = {{"18600000004", sys::addingPercentEscapes("王伟")},
                              {"13900000002", sys::addingPercentEscapes("王伟")},
                              {"13800000001", "me"},
                              {"13700000000", "stranger"}};
  ASSERT_EQ(codeOf(sandbox.command("uploadContacts", 6460, a.with({{"contact", contact.dump(2)}}))),
            0);
  const Exchange download = sandbox.command("downloadContacts", 6461, a.with());
  ASSERT_EQ(codeOf(download), 0);
  // The uploader's own number is a member's too.
  ASSERT_EQ(download.answer->size(), 4u);
  EXPECT_EQ((*download.answer)[3]["contactId"], 10001);
  EXPECT_EQ((*download.answer)[3]["name"], "me");
  // `isSubscribe` is 0 for the uploader's own row and for 10004, whom he does not follow. It is 1
  // for 10002, whom he does.
  EXPECT_EQ((*download.answer)[3]["isSubscribe"], 0);
  EXPECT_EQ((*download.answer)[1]["contactId"], 10004);
  EXPECT_EQ((*download.answer)[1]["name"], "王伟");
  EXPECT_EQ((*download.answer)[1]["mobileNbr"], "18600000004");
  EXPECT_EQ((*download.answer)[1]["isSubscribe"], 0);
  EXPECT_EQ((*download.answer)[2]["contactId"], 10002);
  EXPECT_EQ((*download.answer)[2]["name"], "王伟");
  EXPECT_EQ((*download.answer)[2]["isSubscribe"], 1);
  // The two rows' list ids joined by a comma, the form `feedbackContacts` accepts.
  const std::string ids = std::to_string((*download.answer)[1]["listId"].get<long long>()) + "," +
                          std::to_string((*download.answer)[2]["listId"].get<long long>());
  // Another member can neither see nor acknowledge them.
  EXPECT_EQ(sandbox.command("downloadContacts", 6461, b.with()).answer->size(), 1u);
  // The same ids are refused with code 14 in b's session and accepted in a's.
  EXPECT_EQ(codeOf(sandbox.command("feedbackContacts", 6462, b.with({{"listId", ids}}))), 14);
  EXPECT_EQ(codeOf(sandbox.command("feedbackContacts", 6462, a.with({{"listId", ids}}))), 0);
}

TEST_F(CircleMemberCommandsTest, AnotherMembersRecordHidesHisName) {
  const Session a = session("13800000001", "abc123");
  const Exchange own = sandbox.command("userInfo", 6030, a.with());
  // With no `shareId`, the record is the session's own member, with the full name.
  EXPECT_EQ((*own.answer)[1]["realName"], "王小明");
  const Exchange other = sandbox.command("userInfo", 6030, a.with({{"shareId", 10003}}));
  ASSERT_EQ(codeOf(other), 0);
  // Another member's name keeps only its first character, followed by stars.
  EXPECT_EQ((*other.answer)[1]["realName"], "李*");
  EXPECT_EQ(
      (*sandbox.command("userInfo", 6030, a.with({{"shareId", 10004}})).answer)[1]["realName"],
      "张**");
  // Another member's record carries neither the phone number nor the id card field.
  EXPECT_FALSE((*other.answer)[1].contains("mobileNbr"));
  EXPECT_FALSE((*other.answer)[1].contains("idCard"));
  const Exchange moments = sandbox.command("userMomentsList", 6403,
                                           a.with({{"shareId", 10001}, {"page", 1}, {"size", 10}}));
  ASSERT_EQ(codeOf(moments), 0);
  // Moments rows start at element 1; 10001 has the single moment 5001.
  EXPECT_EQ(idsFrom(moments, 1, "momentId"), (std::vector<long long>{5001}));
}

}  // namespace
