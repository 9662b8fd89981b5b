// A member's pages: which page an opener gets, the profile with its follow
// button, the own home page with its share panel, the project lists and the
// own moments.
#include <gtest/gtest.h>

#include "MemberFixture.h"
#include "circle/CircleCell.h"
#include "circle/HomePageController.h"
#include "circle/MemberHeaderView.h"
#include "circle/MemberPages.h"
#include "circle/MyPubViewController.h"
#include "circle/ProfileView.h"
#include "circle/ProfileViewController.h"
#include "platform/foundation/Log.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/command/PZAlertView.h"
#include "shell/start/MainViewController.h"
#include "support/WrongKinds.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

using circletest::listAnswer;
using haldren::HomePageController;
using haldren::ProfileViewController;
using haldren::ScreenRegistry;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// A project row for the member lists. sts decides whether the row lands in the operation or the
// history list, and projectType is passed on to the detail screen as it stands.
sys::Value memberProject(long long id, int sts, const std::string& type = "1") {
  return {{"projectId", id},
          {"projectType", type},
          {"projectName", "P" + std::to_string(id)},
          {"sts", sts}};
}

// [{"returnCode": 0}, rows...]: lists whose rows start at element 1.
sys::Value rowsAnswer(const std::vector<sys::Value>& rows) {
  sys::Value answer = sys::Value::array({{{"returnCode", 0}}});
  for (const auto& row : rows) answer.push_back(row);
  return answer;
}

// A member record. The header decodes and masks the escaped realName, shows only the date part of
// registerTime, and turns historyProject 4 into the loan count "4".
sys::Value member(long long id) {
  return {{"userId", id},
          {"userName", "Lily"},
          {"realName", "\\u5f20\\u4e09\\u4e30"},
          {"registerTime", "2015-06-01 10:00:00"},
          {"headImg", ""},
          {"historyProject", 4}};
}

class MemberPagesTest : public circletest::MemberFixture {
 protected:
  // The registry may return a home page instead of a profile, and then the cast gives null. EXPECT
  // is used rather than ASSERT because gtest ASSERT macros can only be used in functions that
  // return void.
  std::shared_ptr<ProfileViewController> openProfile(const sys::Value& shareId) {
    auto page = std::dynamic_pointer_cast<ProfileViewController>(
        ScreenRegistry::create("ProfileViewController", {{"shareId", shareId}}));
    EXPECT_TRUE(page);
    return open(page);
  }
};

// Every opener gets the own home page for the member's own id and the
// profile for anyone else, whichever class it names.
TEST_F(MemberPagesTest, OneRulePicksThePageForEveryOpener) {
  logIn("tok-10001", 10001);
  struct Case {
    const char* className;
    sys::Value properties;
    const char* expected;  // "" when nothing opens
  };
  // The own id 10001, as a number or a string, gives the home page, and any other id gives the
  // profile. A home page with no userId still opens, but a profile with no shareId or a null one
  // opens nothing.
  const Case cases[] = {
      {"ProfileViewController", {{"shareId", 77}}, "ProfileViewController"},
      {"ProfileViewController", {{"shareId", 10001}}, "HomePageController"},
      {"ProfileViewController", {{"shareId", "10001"}}, "HomePageController"},
      {"HomePageController", {{"userId", 10001}}, "HomePageController"},
      {"HomePageController", {{"userId", 77}}, "ProfileViewController"},
      {"HomePageController", sys::Value::object(), "HomePageController"},
      {"ProfileViewController", sys::Value::object(), ""},
      {"ProfileViewController", {{"shareId", nullptr}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + c.properties.dump());
    // create returns null when no page opens, which is what an empty expected name checks.
    auto screen = ScreenRegistry::create(c.className, c.properties);
    if (std::string(c.expected).empty()) {
      EXPECT_FALSE(screen);
      continue;
    }
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->className(), c.expected);
  }
  // The profile that replaces the home page carries the userId over as its shareId.
  auto profile = std::dynamic_pointer_cast<ProfileViewController>(
      ScreenRegistry::create("HomePageController", {{"userId", 77}}));
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->shareId(), 77);
}

TEST_F(MemberPagesTest, ProfileAsksForItsMemberAndShowsHisHeader) {
  // isSubscribe 1 in an accepted answer selects the follow button.
  server().script("isSubscribeUser",
                  ScriptedAnswer::enciphered({{{"returnCode", 0}}, {{"isSubscribe", 1}}}));
  server().setAnswer("userInfo", ScriptedAnswer::enciphered({{{"returnCode", 0}}, member(77)}));
  // Of these four projects, three go to the operation list and one to history, as the counts below
  // check.
  server().script(
      "userInitiateProjectList",
      ScriptedAnswer::enciphered(listAnswer({memberProject(1, 49), memberProject(2, 48),
                                             memberProject(3, 50), memberProject(4, 51)})));
  auto page = openProfile(77);
  // The three leave together; they may arrive in any order.
  ASSERT_TRUE(waitFor([&] {
    return sent("isSubscribeUser").size() == 1 && sent("userInfo").size() == 1 &&
           sent("userInitiateProjectList").size() == 1;
  }));
  // Each answer is applied on its own, so the test waits for the record, the follow state and the
  // history list together.
  ASSERT_TRUE(waitFor([&] {
    return page->profileView()->userView()->baseModel() != nullptr &&
           page->profileView()->userView()->subscribeBtn()->isSelected() &&
           !page->profileView()->profileRightTableView()->historyProjectList().empty();
  }));
  drain();
  // The follow query names the other member as shareUserId, while the record and project-list
  // requests name him as shareId.
  EXPECT_EQ(sent("isSubscribeUser").at(0),
            (sys::Value{{"token", "tok-10001"}, {"userId", 10001}, {"shareUserId", 77}}));
  EXPECT_EQ(sent("userInfo").at(0),
            (sys::Value{{"token", "tok-10001"}, {"userId", 10001}, {"shareId", 77}}));
  EXPECT_EQ(sent("userInitiateProjectList").at(0), (sys::Value{{"token", "tok-10001"},
                                                               {"userId", 10001},
                                                               {"shareType", 48},
                                                               {"shareId", 77},
                                                               {"sts", 37},
                                                               {"page", 1},
                                                               {"size", 10},
                                                               {"projectType", "0"}}));
  EXPECT_EQ(page->title(), "个人主页");
  auto header = page->profileView()->userView();
  header->layoutIfNeeded();
  EXPECT_EQ(header->nickNameLabel()->text(), "Lily");
  // The decoded real name keeps its first character and hides the rest behind two stars.
  EXPECT_EQ(header->realNameLabel()->text(), "张**");
  // Only the date part of registerTime is shown.
  EXPECT_EQ(header->timeLabel()->text(), "2015-06-01");
  EXPECT_EQ(header->loanNumberLabel()->text(), "4");
  EXPECT_TRUE(header->subscribeBtn()->isSelected());
  EXPECT_EQ(backgroundOf(*header->subscribeBtn()), "已关注.png");
  // Running, raising and under review in operation, stopped in history.
  EXPECT_EQ(page->profileView()->profileLeftTableView()->operationProjectList().size(), 3u);
  EXPECT_EQ(page->profileView()->profileRightTableView()->historyProjectList().size(), 1u);

  // "历史项目" sends nothing; "正在操作" asks for the projects again.
  ASSERT_TRUE(drive::tapText("历史项目")) << drive::lastError();
  // Page 1 of the page view is the history page.
  EXPECT_EQ(page->profileView()->pageView()->currentPage(), 1);
  ASSERT_TRUE(drive::tapText("正在操作")) << drive::lastError();
  ASSERT_TRUE(waitFor([&] { return sent("userInitiateProjectList").size() == 2; }));
}

TEST_F(MemberPagesTest, FollowButtonShowsTheNewStateOnlyWhenTheServerTakesIt) {
  server().setAnswer("isSubscribeUser",
                     ScriptedAnswer::enciphered({{{"returnCode", 0}}, {{"isSubscribe", 0}}}));
  server().setAnswer("userInfo", ScriptedAnswer::enciphered({{{"returnCode", 0}}, member(77)}));
  // Only the first subscribeUser request gets this refusal.
  server().script("subscribeUser", ScriptedAnswer::enciphered({{{"returnCode", 1}}}));
  auto page = openProfile(77);
  // When the profile opens, three requests leave: the follow query, the record and the project
  // list.
  ASSERT_TRUE(waitFor([&] { return since().size() >= 3; }, 2.0));
  drain();
  auto button = page->profileView()->userView()->subscribeBtn();
  EXPECT_FALSE(button->isSelected());
  EXPECT_EQ(backgroundOf(*button), "未关注.png");

  ASSERT_TRUE(drive::tap(button)) << drive::lastError();
  // A refused follow shows an alert, which the test later dismisses with its 确定 button.
  ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
  EXPECT_EQ(sent("subscribeUser").at(0),
            (sys::Value{{"token", "tok-10001"}, {"userId", 10001}, {"shareUserId", 77}}));
  EXPECT_FALSE(button->isSelected());  // refused: put back
  ASSERT_TRUE(drive::tapAlertButton("确定"));

  ASSERT_TRUE(drive::tap(button));  // accepted this time
  ASSERT_TRUE(waitFor([&] { return button->isSelected(); }));
  ASSERT_TRUE(drive::tap(button));
  ASSERT_TRUE(waitFor([&] { return !button->isSelected(); }));
  // Unfollowing sends unSubscribeUser with the same member id.
  EXPECT_EQ(sent("unSubscribeUser").at(0).value("shareUserId", 0), 77);
}

TEST_F(MemberPagesTest, FollowStateIsReadOnlyFromAnAcceptedAnswer) {
  // Only returnCode 0 together with isSubscribe 1 selects the button. isSubscribe 2, a missing
  // second entry or a non-zero returnCode each leave it unselected.
  const std::pair<sys::Value, bool> cases[] = {
      {{{{"returnCode", 0}}, {{"isSubscribe", 1}}}, true},
      {{{{"returnCode", 0}}, {{"isSubscribe", 2}}}, false},
      {{{{"returnCode", 0}}}, false},
      {{{{"returnCode", 3}}, {{"isSubscribe", 1}}}, false},
  };
  for (const auto& [answer, selected] : cases) {
    SCOPED_TRACE(answer.dump());
    server().script("isSubscribeUser", ScriptedAnswer::enciphered(answer));
    // Built without the registry, with its shareId set before it is pushed.
    auto page = std::make_shared<ProfileViewController>();
    page->setShareId(77);
    // Only the first case starts the circle tab; later cases push onto the same tab. That is why
    // before records where each case's own requests begin.
    if (!rootAs<haldren::MainViewController>()) startCircle();
    const auto before = since().size();
    pushScreen(page);
    ASSERT_TRUE(waitFor([&] { return since().size() >= before + 3; }));
    // The follow state comes with the answer, not with the question.
    ASSERT_TRUE(waitForAnswers());
    drain();
    EXPECT_EQ(page->profileView()->userView()->subscribeBtn()->isSelected(), selected);
  }
}

TEST_F(MemberPagesTest, HomePageNamesTheLoggedInMemberAndSharesHisLink) {
  // One moment of the member himself, for the own moments list.
  server().script("userMomentsList",
                  ScriptedAnswer::enciphered(rowsAnswer({circletest::moment(9, 10001)})));
  auto page = std::make_shared<HomePageController>();
  page->setUserId(10001);
  open(page);
  // The three leave together; they may arrive in any order.
  ASSERT_TRUE(waitFor([&] {
    return sent("userMomentsList").size() == 1 && sent("userParticipateProjectList").size() == 1 &&
           sent("userInfo").size() == 1;
  }));
  // The own moments request has no shareType or sts, unlike the page-2 request of the older
  // moments screen below.
  EXPECT_EQ(sent("userMomentsList").at(0), (sys::Value{{"token", "tok-10001"},
                                                       {"userId", 10001},
                                                       {"shareId", 10001},
                                                       {"page", 1},
                                                       {"size", 10}}));
  EXPECT_EQ(sent("userInfo").at(0).value("shareId", 0), 10001);
  EXPECT_EQ(sent("userParticipateProjectList").at(0).value("shareId", 0), 10001);
  ASSERT_TRUE(waitFor(
      [&] { return page->homePageView()->myMomentsTableView()->momentsList().size() == 1; }));

  ASSERT_TRUE(drive::tap(page->shareButton())) << drive::lastError();
  // The shared link is the configured web server followed by the home page path with the member's
  // id.
  const std::string link = settings().webServer + "/myhomepage?userId=10001";
  ASSERT_EQ(sharingClient().panels().size(), 1u);
  const std::string slogan = "投资就是跟对人，圈子对了，事就成了，我在Haldren投资圈";
  EXPECT_EQ(sharingClient().panels()[0].text, slogan);
  // The one panel offers seven platforms.
  EXPECT_EQ(sharingClient().panels()[0].platforms.size(), 7u);
  EXPECT_EQ(sharingClient().defaultShareURL(services::SharePlatform::WechatSession), link);
  ASSERT_TRUE(sharingClient().pickPlatform(services::SharePlatform::SinaWeibo));
  // Weibo gets the slogan and the link in one text, joined by a full-width comma, with icon.png as
  // its image.
  EXPECT_EQ(sharingClient().sent().back().data.text, slogan + "，" + link);
  EXPECT_EQ(sharingClient().sent().back().data.imageName, "icon.png");
  // A second tap opens the panel again. For a WeChat session the text is the slogan alone, and the
  // link goes as that platform's default URL, checked above.
  ASSERT_TRUE(drive::tap(page->shareButton()));
  ASSERT_TRUE(sharingClient().pickPlatform(services::SharePlatform::WechatSession));
  EXPECT_EQ(sharingClient().sent().back().data.text, slogan);
}

TEST_F(MemberPagesTest, ProjectListsShowTheirCountsAndABlankHistoryRow) {
  // One project of type "3", which reaches the detail screen unchanged.
  server().setAnswer("userInitiateProjectList",
                     ScriptedAnswer::enciphered(listAnswer({memberProject(5, 49, "3")})));
  auto page = openProfile(77);
  ASSERT_TRUE(waitFor([&] { return since().size() >= 3; }, 2.0));
  ASSERT_TRUE(waitFor([&] {
    return page->profileView()->profileLeftTableView()->operationProjectList().size() == 1;
  }));
  drain();
  EXPECT_TRUE(drive::isShown("操作项目："));
  EXPECT_TRUE(drive::isShown("正在操作1笔"));
  auto history = page->profileView()->profileRightTableView();
  // An empty history list still reports one row.
  EXPECT_EQ(history->numberOfRowsInSection(0), 1);  // the blank row
  EXPECT_EQ(page->profileView()->profileLeftTableView()->numberOfRowsInSection(0), 1);

  ASSERT_TRUE(drive::tapRow(page->profileView()->profileLeftTableView(), {0, 0}))
      << drive::listError();
  auto detail = opened("DetailViewController");
  ASSERT_TRUE(detail) << screenText();
  // The detail screen gets only projectId and projectType from the tapped row.
  EXPECT_EQ(detail->properties(), (sys::Value{{"projectId", 5}, {"projectType", "3"}}));
}

// The lists are the first page, split by state; the loan count is not shown
// before it is known.
TEST_F(MemberPagesTest, ProfileAsksForTheFirstPageOnlyAndSplitsItByState) {
  // A full first page of a member with more projects than it holds: the page
  // shows its ten rows and asks for no other.
  std::vector<sys::Value> first;
  // Ids 1 to 6 alternate: odd ids get 49 and even ids get 50.
  for (int i = 1; i <= 6; ++i) first.push_back(memberProject(i, i % 2 ? 49 : 50));
  int id = 7;
  // Ids 7 to 10 get 51, 53, 48 and 52, making ten rows. Eight of them end up in operation and two
  // in history.
  for (int state : {51, 53, 48, 52}) first.push_back(memberProject(id++, state));
  sys::Value page1 = listAnswer(first);
  // totalNumber 14 on element 1 says the member has more projects than these ten, which would call
  // for a second page if the screen paged this list.
  page1[1]["totalNumber"] = 14;
  server().script("userInitiateProjectList", ScriptedAnswer::enciphered(page1));
  startCircle();
  // The member's record comes late: the header shows no count till then.
  server().setAnswer("userInfo",
                     ScriptedAnswer::enciphered({{{"returnCode", 0}}, member(77)}).untilReleased());
  auto page = std::dynamic_pointer_cast<ProfileViewController>(
      ScreenRegistry::create("ProfileViewController", {{"shareId", 77}}));
  ASSERT_TRUE(page);
  pushScreen(page);
  // The record's answer is held until releaseHeld, so the header is checked here before that
  // answer arrives.
  auto header = page->profileView()->userView();
  header->layoutIfNeeded();
  EXPECT_EQ(header->loanNumberLabel()->text(), "") << "no invented count before the answer";
  // The project list arrives while the record is still held.
  ASSERT_TRUE(waitFor([&] {
    return page->profileView()->profileRightTableView()->historyProjectList().size() == 2;
  }));
  // Only a request the server holds is released: on a busy machine the record's
  // request may still be on its way.
  ASSERT_TRUE(waitFor([&] { return !sent("userInfo").empty(); }));
  server().releaseHeld();
  ASSERT_TRUE(waitForAnswers());
  const auto asked = sent("userInitiateProjectList");
  // One request despite totalNumber 14: the profile asks for page 1 only.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["page"], 1);
  EXPECT_EQ(page->profileView()->profileLeftTableView()->operationProjectList().size(), 8u);
  // The count text follows the eight operation rows kept from the ten.
  EXPECT_TRUE(drive::isShown("正在操作8笔")) << screenText();
  ASSERT_TRUE(drive::tapText("历史项目")) << drive::lastError();
  EXPECT_TRUE(drive::isShown("共2笔")) << screenText();
  // The loan count appears only once the held record is released, read from historyProject 4.
  ASSERT_TRUE(waitFor([&] {
    header->layoutIfNeeded();
    return header->loanNumberLabel()->text() == "4";
  }));
}

TEST_F(MemberPagesTest, OwnMomentsShowABlankRowWhenThereAreNone) {
  auto page = std::make_shared<HomePageController>();
  page->setUserId(10001);
  open(page);
  ASSERT_TRUE(waitFor([&] { return since().size() >= 3; }, 2.0));
  auto moments = page->homePageView()->myMomentsTableView();
  // With no moments scripted, the own moments list still reports a single row, and its cell does
  // not take touches.
  EXPECT_EQ(moments->numberOfRowsInSection(0), 1);
  auto blank = moments->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(blank);
  EXPECT_FALSE(blank->isUserInteractionEnabled());
}

TEST_F(MemberPagesTest, OlderOwnMomentsScreenPagesByTen) {
  // Ten moments fill the first page of size 10. Nine on the second page are fewer than ten, which
  // makes it the last page.
  server().script("userMomentsList",
                  ScriptedAnswer::enciphered(rowsAnswer(circletest::moments(1, 10))));
  server().script("userMomentsList",
                  ScriptedAnswer::enciphered(rowsAnswer(circletest::moments(11, 9))));
  auto page = open(std::make_shared<haldren::MyPubViewController>());
  ASSERT_TRUE(waitFor([&] { return page->data().size() == 10; }));
  EXPECT_FALSE(page->publishingTableView()->isLastPage());
  page->loadMoreData();
  ASSERT_TRUE(waitFor([&] { return page->data().size() == 19; }));
  EXPECT_TRUE(page->publishingTableView()->isLastPage());
  const auto more = sent("userMomentsList").at(1);
  // Unlike the home page's own moments request, this page-2 request carries shareType 48 and sts
  // 37 and no shareId.
  EXPECT_EQ(more, (sys::Value{{"token", "tok-10001"},
                              {"userId", 10001},
                              {"shareType", 48},
                              {"sts", 37},
                              {"page", 2},
                              {"size", 10}}));
}

}  // namespace

namespace {

TEST(MemberHeaderTest, RealNamesAreDecodedMaskedOrMarkedMissing) {
  // A name of two or more characters keeps its first character followed by "**", whatever its
  // length. A single character stays whole, and an empty name stays empty.
  const std::pair<const char*, const char*> names[] = {
      {"张三丰", "张**"}, {"李", "李"}, {"Ann", "A**"}, {"", ""}};
  for (const auto& [name, shown] : names) {
    EXPECT_EQ(haldren::MemberHeaderView::maskedName(name), shown) << name;
  }
  struct Case {
    sys::Value realName;
    bool ownPage;
    const char* shown;
  };
  // An escaped name is decoded before masking. A null name shows "-" on the own page's MineView
  // but an empty label on another member's UserView.
  const Case cases[] = {{"\\u738b\\u5c0f\\u660e", true, "王**"},
                        {nullptr, true, "-"},
                        {nullptr, false, ""},
                        {"\\u738b", false, "王"}};
  for (const auto& c : cases) {
    std::shared_ptr<haldren::MemberHeaderView> header;
    if (c.ownPage) {
      header = std::make_shared<haldren::MineView>(ui::Rect(0, 0, 375, 100));
    } else {
      header = std::make_shared<haldren::UserView>(ui::Rect(0, 0, 375, 100));
    }
    auto record = std::make_shared<haldren::PZBaseModel>();
    // A null historyProject still shows "0", and a registerTime holding only year and month is
    // shown as it stands.
    record->setValuesForKeysWithDictionary(
        {{"realName", c.realName}, {"registerTime", "2015-06"}, {"historyProject", nullptr}});
    header->setRecord(record);
    header->layoutIfNeeded();
    EXPECT_EQ(header->realNameLabel()->text(), c.shown) << c.realName.dump();
    EXPECT_EQ(header->timeLabel()->text(), "2015-06");
    EXPECT_EQ(header->loanNumberLabel()->text(), "0");
  }
}

// The count of a member's projects of another kind than a number reads as a
// missing one: "0".
TEST(MemberHeaderTest, FieldsOfAnotherKindShowAsMissing) {
  for (const auto& bad : support::valuesThatAreNoFigure()) {
    SCOPED_TRACE(bad.dump());
    auto header = std::make_shared<haldren::UserView>(ui::Rect(0, 0, 375, 100));
    auto record = std::make_shared<haldren::PZBaseModel>();
    record->setValuesForKeysWithDictionary({{"historyProject", bad}});
    header->setRecord(record);
    header->layoutIfNeeded();
    EXPECT_EQ(header->loanNumberLabel()->text(), "0");
  }
  auto header = std::make_shared<haldren::UserView>(ui::Rect(0, 0, 375, 100));
  auto record = std::make_shared<haldren::PZBaseModel>();
  // A number held as a string is read as that number.
  record->setValuesForKeysWithDictionary({{"historyProject", "12"}});
  header->setRecord(record);
  header->layoutIfNeeded();
  EXPECT_EQ(header->loanNumberLabel()->text(), "12");
}

}  // namespace

namespace {

using haldren::HomePageController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

class OwnMomentsTest : public circletest::MemberFixture {};

TEST_F(OwnMomentsTest, DeletingTheOnlyMomentLeavesTheBlankRow) {
  // The answer holds the member's single moment, id 9.
  sys::Value answer = sys::Value::array({{{"returnCode", 0}}, circletest::moment(9, 10001)});
  server().script("userMomentsList", ScriptedAnswer::enciphered(answer));
  auto page = std::make_shared<HomePageController>();
  page->setUserId(10001);
  open(page);
  auto moments = page->homePageView()->myMomentsTableView();
  ASSERT_TRUE(waitFor([&] { return moments->momentsList().size() == 1; }));
  // The moments tab is opened by tapping its title before the row is shown.
  ASSERT_TRUE(drive::tapText("我的嘚瑟")) << drive::lastError();
  auto cell = std::dynamic_pointer_cast<haldren::CircleCell>(drive::showRow(moments, {0, 0}));
  ASSERT_TRUE(cell);
  // On own moments the nickname button does not react, and the delete button is visible.
  EXPECT_FALSE(cell->nickNameBtn()->isUserInteractionEnabled());
  EXPECT_FALSE(cell->deleteBtn()->isHidden());
  ASSERT_TRUE(drive::tap(cell->deleteBtn())) << drive::lastError();
  // The delete is confirmed through the alert's 删除 button.
  ASSERT_TRUE(drive::tapAlertButton("删除"));
  ASSERT_TRUE(waitFor([&] { return moments->momentsList().empty(); }));
  EXPECT_EQ(sent("deleteMoment").at(0).value("momentId", 0), 9);
  // Once the list is empty the single blank row comes back, reporting a height of 667.
  EXPECT_EQ(moments->numberOfRowsInSection(0), 1);
  EXPECT_EQ(moments->heightForRowAtIndexPath(*moments, {0, 0}), 667.0);
}

}  // namespace
