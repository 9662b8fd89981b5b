// The sandbox's circle commands: the friends' moments, sharing and deleting.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CommandsFixture.h"
#include "circle/ShowOffFigures.h"
#include "platform/foundation/PercentEscape.h"
#include "shell/utilities/GetDeviceIPAdress.h"

namespace {

using sandboxtest::codeOf;
using sandboxtest::Exchange;

// Moment rows start at answer index 2, while index 1 carries the page counts read below. Gives an
// empty list when there is no answer.
std::vector<long long> momentIds(const Exchange& exchange) {
  std::vector<long long> ids;
  if (!exchange.answer) return ids;
  for (std::size_t i = 2; i < exchange.answer->size(); ++i) {
    ids.push_back((*exchange.answer)[i]["momentId"].get<long long>());
  }
  return ids;
}

class CircleCommandsTest : public sandboxtest::CommandsTest {
 protected:
  // Sends momentsList (alias 6402) with the session's fields plus page and size, which default to
  // page 1 of 10.
  Exchange list(const Session& s, int page = 1, int size = 10) {
    return sandbox.command("momentsList", 6402, s.with({{"page", page}, {"size", size}}));
  }
  // Builds a shareMoment body. Title, content and the three keys are percent-escaped. The values
  // are sent already escaped, so "40.00%25" comes back as "40.00%".
  sys::Value share(const Session& s, long long projectId, const std::string& projectType, int type,
                   const std::string& content) {
    sys::Value dic = s.with({{"projectId", projectId},
                             {"projectType", projectType},
                             {"type", type},
                             {"title", sys::addingPercentEscapes("稳盈 十五号")},
                             {"content", sys::addingPercentEscapes(content)}});
    for (const char* key : {"key1", "key2", "key3"}) dic[key] = sys::addingPercentEscapes("净值");
    for (const char* key : {"value1", "value2", "value3"}) dic[key] = "40.00%25";
    return dic;
  }
};

// 12 moments are visible in total. Page 1 holds 10, page 2 the last 2, and page 3 none. With size
// 2, page 2 is the 3rd and 4th in order, 5001 and 5005.
TEST_F(CircleCommandsTest, ListShowsTheFollowedMembersAndOwnMomentsNewestFirst) {
  const Session member = session("13800000001", "abc123");
  ASSERT_FALSE(member.token.empty());
  Exchange first = list(member);
  ASSERT_EQ(codeOf(first), 0);
  // 10001 follows 10002 and 10003; 10004's moment 5004 is not his to see.
  EXPECT_EQ(momentIds(first),
            (std::vector<long long>{5003, 5002, 5001, 5005, 5006, 5007, 5008, 5009, 5010, 5011}));
  EXPECT_EQ((*first.answer)[1]["number"], 10);
  EXPECT_EQ((*first.answer)[1]["totalNumber"], 12);
  EXPECT_EQ(momentIds(list(member, 2)), (std::vector<long long>{5012, 5013}));
  EXPECT_EQ(momentIds(list(member, 3)), std::vector<long long>{});
  // Answer index 4 is the third row, moment 5001.
  const sys::Value& row = (*first.answer)[4];
  EXPECT_EQ(row["userName"], "小明");
  EXPECT_EQ(row["projectId"], 2002);
  // Free texts come with backslash-u escapes, as the client decodes them.
  EXPECT_EQ(row["content"].get<std::string>().substr(0, 12), "\\u5408\\u4f5c");
  EXPECT_EQ(haldren::GetDeviceIPAdress::replaceUnicode(row["title"].get<std::string>()),
            "Pellion 合作二号");

  EXPECT_EQ(momentIds(list(member, 2, 2)), (std::vector<long long>{5001, 5005}));
  // Page 0 is refused with 16. An expired token, or a token used under another member's id, is
  // refused with 1.
  EXPECT_EQ(codeOf(list(member, 0)), 16);
  EXPECT_EQ(codeOf(list({"sandbox-expired-token-10001", 10001})), 1);
  EXPECT_EQ(codeOf(list({member.token, 10002})), 1);  // not the token's member
}

TEST_F(CircleCommandsTest, SharedMomentComesBackWithItsWordsAndOnlyTheAuthorDeletesIt) {
  const Session member = session("13800000001", "abc123");
  // The words mix a space, a percent sign, a literal backslash-u sequence and an emoji. The listed
  // content, once decoded by replaceUnicode, must give back exactly these words.
  const std::string words = "开心 100% \\u0041 😀";
  Exchange shared = sandbox.command("shareMoment", 6401, share(member, 2015, "1", 2, words));
  ASSERT_EQ(codeOf(shared), 0);
  // The new moment's id is in answer index 1, and it is the first row (index 2) of the author's
  // list.
  const long long momentId = (*shared.answer)[1]["momentId"];

  Exchange listed = list(member);
  ASSERT_EQ(momentIds(listed)[0], momentId);
  const sys::Value& row = (*listed.answer)[2];
  EXPECT_EQ(haldren::GetDeviceIPAdress::replaceUnicode(row["content"].get<std::string>()), words);
  EXPECT_EQ(haldren::GetDeviceIPAdress::replaceUnicode(row["key1"].get<std::string>()), "净值");
  EXPECT_EQ(row["value1"], "40.00%");
  EXPECT_EQ(row["type"], 2);

  // A follower sees it; another member may not delete it.
  const Session fan = session("13900000002", "test2016");
  EXPECT_EQ(momentIds(list(fan))[0], momentId);
  const sys::Value del = {{"userId", fan.userId}, {"token", fan.token}, {"momentId", momentId}};
  EXPECT_EQ(codeOf(sandbox.command("deleteMoment", 6404, del)), 14);
  EXPECT_EQ(codeOf(sandbox.command(
                "deleteMoment", 6404,
                {{"userId", member.userId}, {"token", member.token}, {"momentId", 999999}})),
            16);
  EXPECT_EQ(codeOf(sandbox.command(
                "deleteMoment", 6404,
                {{"userId", member.userId}, {"token", member.token}, {"momentId", momentId}})),
            0);
  EXPECT_NE(momentIds(list(member))[0], momentId);
}

TEST_F(CircleCommandsTest, ShareChecksTheProjectTheTypeAndTheTexts) {
  const Session member = session("13800000001", "abc123");
  struct Case {
    long long projectId;
    const char* projectType;
    int type;
    std::string content;
    int code;
  };
  const Case cases[] = {
      {999, "1", 2, "x", 15},                       // no such project
      {2019, "1", 2, "x", 14},                      // another member's, not held
      {2015, "3", 2, "x", 16},                      // not the project's line
      {2015, "1", 0, "x", 16},                      // no type
      {2015, "1", 19, "x", 16},                     // beyond the types
      {2015, "1", 2, std::string(501, 'a'), 1013},  // too long
      {2003, "5", 10, "held, not initiated", 0},    // a holding of his
  };
  // Each case is shared with otherwise valid fields. The failure message prints projectId and type
  // to tell the cases apart.
  for (const auto& c : cases) {
    Exchange exchange = sandbox.command(
        "shareMoment", 6401, share(member, c.projectId, c.projectType, c.type, c.content));
    EXPECT_EQ(codeOf(exchange), c.code) << c.projectId << " " << c.type;
  }
  sys::Value broken = share(member, 2015, "1", 2, "x");
  // The content is replaced by raw percent escapes whose decoded bytes are not UTF-8.
  broken["content"] = "%FF%FE";  // not UTF-8 once decoded
  EXPECT_EQ(codeOf(sandbox.command("shareMoment", 6401, broken)), 16);
  broken.erase("key3");
  EXPECT_EQ(codeOf(sandbox.command("shareMoment", 6401, broken)), 16);
}

// Every row of every seed member's show-off tabs has the figures its type
// shows: a project the member started or holds is never published with "-"
// where a figure belongs.
TEST_F(CircleCommandsTest, ShowOffRowsOfTheSeedCarryEveryFigureTheirTypeShows) {
  using haldren::ShowOffFigures;
  // Each of the four seed members is logged in, and both of their project lists are read: started
  // (6140) and held (6130).
  const std::pair<const char*, const char*> members[] = {{"13800000001", "abc123"},
                                                         {"13900000002", "test2016"},
                                                         {"15800000003", "haldren88"},
                                                         {"18600000004", "qwe456"}};
  int typed = 0;
  for (const auto& [mobile, password] : members) {
    const Session s = session(mobile, password);
    for (const auto& [command, alias] : {std::pair{"userInitiateProjectList", 6140},
                                         std::pair{"userParticipateProjectList", 6130}}) {
      const Exchange rows = sandbox.command(
          command, alias, s.with({{"shareType", 48}, {"sts", 37}, {"page", 1}, {"size", 30}}));
      ASSERT_EQ(codeOf(rows), 0) << mobile << " " << command;
      for (std::size_t i = 2; i < rows.answer->size(); ++i) {
        haldren::PZBaseModel row;
        // Each row is rebuilt as a model tagged with its list's alias, since that tag is passed
        // along to ShowOffFigures::forProject together with the row.
        row.setValuesForKeysWithDictionary((*rows.answer)[i]);
        row.setMarkStr(std::to_string(alias));
        const ShowOffFigures::Row figures = ShowOffFigures::forProject(row);
        // Rows whose type gives no show-off figures are skipped. For the others, every one of the
        // three slots that names a key must also have a value.
        if (!figures.type) continue;
        ++typed;
        for (std::size_t k = 0; k < 3; ++k) {
          if (figures.keys[k] == ShowOffFigures::kNone) continue;
          EXPECT_NE(figures.values[k], ShowOffFigures::kNone)
              << mobile << " " << command << " project " << row.projectId() << " type "
              << *figures.type << " " << figures.keys[k];
        }
      }
    }
  }
  // Requiring more than 10 typed rows keeps the check from passing with nothing checked.
  EXPECT_GT(typed, 10);
}

}  // namespace
