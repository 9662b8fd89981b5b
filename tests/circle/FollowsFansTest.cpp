// My follows and my fans: their pages, the own row, the follow-back button.
#include <gtest/gtest.h>

#include "MemberFixture.h"
#include "circle/MyAttentionViewController.h"
#include "circle/MyFansViewController.h"
#include "circle/ProfileViewController.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

using haldren::MyAttentionViewController;
using haldren::MyFansViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Builds one follow or fan row. isSubscribe defaults to 48, which the fans list reads as not
// followed; 49 reads as followed, as the fans test checks.
sys::Value followPerson(long long id, int isSubscribe = 48) {
  return {{"userId", id},
          {"userName", "m" + std::to_string(id)},
          {"headImg", ""},
          {"isSubscribe", isSubscribe}};
}

// [{"returnCode": 0}, {}, rows...] (follows: rows from element 2).
sys::Value followsAnswer(const std::vector<sys::Value>& rows) {
  sys::Value answer = sys::Value::array({{{"returnCode", 0}}, sys::Value::object()});
  for (const auto& row : rows) answer.push_back(row);
  return answer;
}

class FollowsFansTest : public circletest::MemberFixture {};

TEST_F(FollowsFansTest, FollowsDropTheOwnRowAndKeepTheListOnAHeaderOnlyAnswer) {
  std::vector<sys::Value> page1;
  // Nineteen other members, ids 20001 to 20019. Inserting the member's own id at index 3 makes
  // twenty rows, one full page of size 20.
  for (long long id = 1; id <= 19; ++id) page1.push_back(followPerson(20000 + id));
  page1.insert(page1.begin() + 3, followPerson(10001));  // the member himself
  server().script("subscribeList", ScriptedAnswer::enciphered(followsAnswer(page1)));
  // This second scripted answer carries only the header, and it is what the pull at loadNewData
  // receives.
  server().script("subscribeList", ScriptedAnswer::enciphered({{{"returnCode", 0}}}));
  auto screen = open(std::make_shared<MyAttentionViewController>());
  // Waiting for 19 rows rather than 20 shows the own row was dropped before the rows were stored.
  ASSERT_TRUE(waitFor([&] { return screen->subscribeArray().size() == 19; }));
  drain();
  EXPECT_EQ(sent("subscribeList").at(0), (sys::Value{{"token", "tok-10001"},
                                                     {"userId", 10001},
                                                     {"shareId", 10001},
                                                     {"page", 1},
                                                     {"size", 20}}));
  EXPECT_TRUE(screen->tableView()->isLastPage());  // 19 of 20 after the own row
  for (const auto& row : screen->subscribeArray()) EXPECT_NE(row["userId"], 10001);

  screen->loadNewData();  // a pull answered by the header alone
  ASSERT_TRUE(waitFor([&] { return sent("subscribeList").size() == 2; }));
  ASSERT_TRUE(waitFor([&] { return screen->tableView()->isLastPage(); }));
  // A header-only answer leaves the nineteen stored rows in place instead of emptying the list.
  EXPECT_EQ(screen->subscribeArray().size(), 19u);

  // Row 0 is the first remaining row, id 20001, and tapping it pushes that member's profile.
  ASSERT_TRUE(drive::tapRow(screen->tableView(), {0, 0})) << drive::listError();
  auto profile = std::dynamic_pointer_cast<haldren::ProfileViewController>(topScreen());
  ASSERT_TRUE(profile) << screenText();
  EXPECT_EQ(profile->shareId(), 20001);
}

TEST_F(FollowsFansTest, FansFollowBackOnceTheServerTakesItThenOpenTheProfile) {
  std::vector<sys::Value> fans;
  // Twenty fans, ids 30001 to 30020. Only 30002 gets 49, so only the second row starts as
  // followed.
  for (long long id = 1; id <= 20; ++id)
    fans.push_back(followPerson(30000 + id, id == 2 ? 49 : 48));
  // Unlike the follows answer, fan rows come straight after the header, from element 1.
  sys::Value answer = sys::Value::array({{{"returnCode", 0}}});
  for (const auto& fan : fans) answer.push_back(fan);
  // A standing answer rather than a one-shot script, since this test asks for the list three
  // times.
  server().setAnswer("subscribedList", ScriptedAnswer::enciphered(answer));
  auto screen = open(std::make_shared<MyFansViewController>());
  ASSERT_TRUE(waitFor([&] { return screen->dataArr().size() == 20; }));
  drain();
  EXPECT_FALSE(screen->dataArr()[0].isFollowed());
  EXPECT_TRUE(screen->dataArr()[1].isFollowed());
  // Twenty rows fill a page, so the list is not yet on its last page.
  EXPECT_FALSE(screen->tableView()->isLastPage());

  auto first = drive::showRow(screen->tableView(), {0, 0});
  // Tag 100 marks the row's follow button.
  auto button = std::dynamic_pointer_cast<ui::Button>(first->viewWithTag(100));
  ASSERT_TRUE(button);
  EXPECT_EQ(backgroundOf(*button), "未关注.png");
  ASSERT_TRUE(drive::tap(button));
  // The row's flag changes only after the subscribeUser request is answered, so the test waits for
  // it.
  ASSERT_TRUE(waitFor([&] { return screen->dataArr()[0].isFollowed(); }));
  EXPECT_EQ(sent("subscribeUser").at(0).value("shareUserId", 0), 30001);
  // The row is shown again so its cell is rebuilt from the updated data. Its button is now
  // selected and titled 查看, and tapping it opens the profile instead of sending another follow.
  auto again = drive::showRow(screen->tableView(), {0, 0});
  auto shown = std::dynamic_pointer_cast<ui::Button>(again->viewWithTag(100));
  ASSERT_TRUE(shown && shown->isSelected());
  EXPECT_EQ(shown->currentTitle(), "查看");
  ASSERT_TRUE(drive::tap(shown));
  auto profile = std::dynamic_pointer_cast<haldren::ProfileViewController>(topScreen());
  ASSERT_TRUE(profile) << screenText();
  EXPECT_EQ(profile->shareId(), 30001);

  // Back on the fans, the list is asked for again from page 1; more asks page 2.
  const auto before = sent("subscribedList").size();
  ASSERT_TRUE(drive::tapBack());
  ASSERT_TRUE(waitFor([&] { return sent("subscribedList").size() == before + 1; }));
  EXPECT_EQ(sent("subscribedList").back().value("page", 0), 1);
  // Paging must be back on page 1 before loadMoreData, or the next request would not be for page
  // 2.
  ASSERT_TRUE(waitFor([&] { return screen->paging().page() == 1; }));
  screen->loadMoreData();
  ASSERT_TRUE(waitFor([&] { return sent("subscribedList").size() == before + 2; }));
  EXPECT_EQ(sent("subscribedList").back().value("page", 0), 2);
}

}  // namespace
