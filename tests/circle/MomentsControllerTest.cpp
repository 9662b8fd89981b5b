// The friends' moments: first page, paging, stale answers, the empty state,
// deletion and where a row leads.
#include "circle/MomentsController.h"

#include <gtest/gtest.h>

#include "CircleFixture.h"
#include "circle/CircleCell.h"
#include "circle/PublishingViewController.h"
#include "platform/ui/text/TextMeasurer.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

using circletest::listAnswer;
using circletest::moment;
using circletest::moments;
using haldren::CircleCell;
using haldren::MomentsController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

class MomentsControllerTest : public circletest::CircleFixture {
 protected:
  // The circle tab, "好友圈", and its first page answered with `rows`.
  std::shared_ptr<MomentsController> openMoments(const std::vector<sys::Value>& rows) {
    // The answer is scripted before the tab opens, so the first list request the screen sends is
    // answered with `rows`.
    server().script("momentsList", ScriptedAnswer::enciphered(listAnswer(rows)));
    openCircleTab();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void; callers ASSERT_TRUE on the returned pointer instead.
    EXPECT_TRUE(drive::tapText("好友圈")) << drive::lastError();
    // The cast gives null when the top screen is not a MomentsController, and the caller's ASSERT
    // then stops the test.
    auto screen = std::dynamic_pointer_cast<MomentsController>(topScreen());
    EXPECT_TRUE(screen) << screenText();
    if (screen) {
      // Waiting here means every test starts with no header refresh or footer load still running.
      EXPECT_TRUE(settled(*screen));
    }
    return screen;
  }
  // Until no request of the list is out.
  bool settled(const MomentsController& screen) {
    const auto& table = screen.momentsTableView();
    // True only once both the pull-to-refresh header and the load-more footer have stopped; tests
    // ASSERT on the result before reading rows.
    return waitFor([&] {
      return !table->refreshHeader()->isRefreshing() && !table->loadMoreFooter()->isLoading();
    });
  }
  // Moment ids in display order, read as long long so they compare directly with range().
  static std::vector<long long> ids(const MomentsController& screen) {
    std::vector<long long> out;
    for (const auto& m : screen.data()) out.push_back(m->momentId().get<long long>());
    return out;
  }
  // Consecutive ids from `first`: range(1, 10) is 1..10, range(100, 10) is 100..109.
  static std::vector<long long> range(long long first, int count) {
    std::vector<long long> out;
    for (int i = 0; i < count; ++i) out.push_back(first + i);
    return out;
  }
  // Row `row` of section 0, cast to CircleCell; null if that row's cell is another kind.
  std::shared_ptr<CircleCell> cell(const MomentsController& screen, long row) {
    return std::dynamic_pointer_cast<CircleCell>(
        drive::showRow(screen.momentsTableView(), {0, row}));
  }
};

TEST_F(MomentsControllerTest, PagesFollowTheOneRuleOfEveryList) {
  auto screen = openMoments(moments(1, 10));
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->title(), "好友圈");
  EXPECT_EQ(screen->momentsTableView()->frame(), ui::Rect(0, 0, 375, 603));
  // The first request is page 1, so a full first page shows ids 1 to 10.
  EXPECT_EQ(ids(*screen), range(1, 10));
  const auto& table = screen->momentsTableView();
  // Ten rows fill the page size of 10, so paging stays open.
  EXPECT_FALSE(table->isLastPage());

  // The end of the list asks for page 2, with the load-more keys.
  server().script("momentsList", ScriptedAnswer::enciphered(listAnswer(moments(11, 10))));
  ASSERT_TRUE(drive::scrollToEnd(table)) << drive::listError();
  ASSERT_TRUE(settled(*screen));
  auto sent = received("momentsList");
  // Two requests so far: page 1 when the screen opened, page 2 from the scroll.
  ASSERT_EQ(sent.size(), 2u);
  // A load-more sends shareType and sts besides token, userId, page and size; the refresh at the
  // end of this test sends only the last four.
  EXPECT_EQ(sent[1].secondDic, sys::Value::parse(R"({"token": "tok-10001", "userId": 10001,
      "shareType": 48, "sts": 37, "page": 2, "size": 10})"));
  EXPECT_EQ(ids(*screen), range(1, 20));
  EXPECT_FALSE(table->isLastPage());  // ten rows: more may come

  // Nine rows end the list.
  server().script("momentsList", ScriptedAnswer::enciphered(listAnswer(moments(21, 9))));
  ASSERT_TRUE(drive::scrollToEnd(table));
  ASSERT_TRUE(settled(*screen));
  EXPECT_EQ(received("momentsList").back().secondDic["page"], 3);
  EXPECT_EQ(ids(*screen), range(1, 29));
  // Nine rows are fewer than the page size, so the list ends at 29 ids (10 + 10 + 9).
  EXPECT_TRUE(table->isLastPage());

  // A pull asks for page 1 again, without the load-more keys, and shows the
  // footer again.
  server().script("momentsList", ScriptedAnswer::enciphered(listAnswer(moments(100, 10))));
  ASSERT_TRUE(drive::pullToRefresh(table)) << drive::listError();
  ASSERT_TRUE(settled(*screen));
  EXPECT_EQ(received("momentsList").back().secondDic, sys::Value::parse(R"({"token": "tok-10001",
      "userId": 10001, "page": 1, "size": 10})"));
  // A refresh replaces the list rather than appending: only 100..109 remain, with none of the 29
  // earlier ids.
  EXPECT_EQ(ids(*screen), range(100, 10));
  EXPECT_FALSE(table->isLastPage());
}

// A server that sends far more moments than a page: the list takes one page
// of them and pages on from there.
TEST_F(MomentsControllerTest, AnOversizedAnswerFillsOnePageAndPagingGoesOn) {
  // The first page is answered with 5000 moments.
  auto screen = openMoments(moments(1, 5000));
  ASSERT_TRUE(screen);
  // Only the first ten are kept, as if the answer had been a normal full page.
  EXPECT_EQ(ids(*screen), range(1, 10));
  const auto& table = screen->momentsTableView();
  EXPECT_FALSE(table->isLastPage());

  server().script("momentsList", ScriptedAnswer::enciphered(listAnswer(moments(11, 4))));
  ASSERT_TRUE(drive::scrollToEnd(table)) << drive::listError();
  ASSERT_TRUE(settled(*screen));
  EXPECT_EQ(received("momentsList").back().secondDic["page"], 2);
  // The four new rows follow the ten kept ones, giving 1..14, and four is fewer than ten, so the
  // list ends.
  EXPECT_EQ(ids(*screen), range(1, 14));
  EXPECT_TRUE(table->isLastPage());
}

TEST_F(MomentsControllerTest, FailedLoadMoreIsAskedAgainNotSkipped) {
  auto screen = openMoments(moments(1, 10));
  ASSERT_TRUE(screen);
  const auto& table = screen->momentsTableView();

  // Two kinds of failure: a 500 with an empty body, and a well-formed answer carrying code 2 and
  // no rows.
  for (auto failure : {ScriptedAnswer::empty(500), ScriptedAnswer::enciphered(listAnswer({}, 2))}) {
    server().script("momentsList", failure);
    ASSERT_TRUE(drive::scrollToEnd(table));
    ASSERT_TRUE(settled(*screen));
    // Each failed try asks for page 2 again, because a failure neither appends rows nor advances
    // the page number.
    EXPECT_EQ(received("momentsList").back().secondDic["page"], 2);
    EXPECT_EQ(ids(*screen), range(1, 10));
    // Clears the alert the failure raised before the next scroll.
    ui::AlertView::dismissAll();
  }
  server().script("momentsList", ScriptedAnswer::enciphered(listAnswer(moments(11, 3))));
  ASSERT_TRUE(drive::scrollToEnd(table));
  ASSERT_TRUE(settled(*screen));
  // After two failures the third try still asks for page 2, and its three rows make 1..13.
  EXPECT_EQ(received("momentsList").back().secondDic["page"], 2);
  EXPECT_EQ(ids(*screen), range(1, 13));
}

TEST_F(MomentsControllerTest, LateLoadMoreAfterARefreshIsDropped) {
  auto screen = openMoments(moments(1, 10));
  ASSERT_TRUE(screen);
  const auto& table = screen->momentsTableView();

  // Page 2 is held by the server; a refresh goes out after it and is
  // answered first.
  server().script("momentsList",
                  ScriptedAnswer::enciphered(listAnswer(moments(11, 10))).untilReleased());
  ASSERT_TRUE(drive::scrollToEnd(table));
  // Waits until the page-2 request has reached the server, so the refresh is sent second but
  // answered first.
  ASSERT_TRUE(waitFor([&] { return received("momentsList").size() == 2; }));
  server().script("momentsList", ScriptedAnswer::enciphered(listAnswer(moments(50, 4))));
  ASSERT_TRUE(drive::pullToRefresh(table));
  // The refreshed list (50..53) is already showing before the held page arrives.
  ASSERT_TRUE(waitFor([&] { return !ids(*screen).empty() && ids(*screen)[0] == 50; }));
  // Now the late page arrives; it belongs to the list before the refresh.
  server().releaseHeld();
  ASSERT_TRUE(waitForAnswers());
  drain();
  // The late page 11..20 is not appended to the refreshed list, and paging stays at page 1, so the
  // next load-more asks for page 2 again.
  EXPECT_EQ(ids(*screen), range(50, 4));
  EXPECT_EQ(screen->paging().page(), 1);
}

TEST_F(MomentsControllerTest, EmptyFirstPageEmptiesTheListAndShowsTheEmptyState) {
  auto screen = openMoments(moments(1, 3));
  ASSERT_TRUE(screen);
  const auto& table = screen->momentsTableView();
  EXPECT_FALSE(table->isShowingEmptyState());

  // A refresh answered with an empty page 1 clears the three rows instead of keeping them.
  server().script("momentsList", ScriptedAnswer::enciphered(listAnswer({})));
  ASSERT_TRUE(drive::pullToRefresh(table));
  ASSERT_TRUE(settled(*screen));
  EXPECT_TRUE(screen->data().empty());
  EXPECT_EQ(table->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(table->isShowingEmptyState());
  // The empty-state text is on screen, not just flagged on the table.
  EXPECT_TRUE(drive::isShown("暂无记录"));

  // A refusal leaves the list as it was and shows the code's alert.
  server().script("momentsList", ScriptedAnswer::enciphered(listAnswer(moments(1, 2), 1)));
  ASSERT_TRUE(drive::pullToRefresh(table));
  ASSERT_TRUE(settled(*screen));
  ASSERT_TRUE(drive::topAlert());
  EXPECT_EQ(drive::topAlert()->title(), "登录超时  请重新登录");
  EXPECT_TRUE(screen->data().empty());
}

TEST_F(MomentsControllerTest, DeletingRemovesThatMomentWhereverItNowIs) {
  // 10001 is the member: moments 2 and 4 are his.
  auto screen =
      openMoments({moment(1, 10002), moment(2, 10001), moment(3, 10003), moment(4, 10001)});
  ASSERT_TRUE(screen);
  // Row 0 is 10002's moment, so its delete button is hidden; row 1 is the member's moment 2.
  EXPECT_TRUE(cell(*screen, 0)->deleteBtn()->isHidden());
  EXPECT_FALSE(cell(*screen, 1)->deleteBtn()->isHidden());

  // "取消" sends nothing.
  ASSERT_TRUE(drive::tap(cell(*screen, 1)->deleteBtn()));
  ASSERT_TRUE(drive::topAlert());
  EXPECT_EQ(drive::topAlert()->title(), "是否删除该状态");
  EXPECT_EQ(drive::topAlert()->message(), "删除后将不可恢复");
  // Cancelling the confirmation must send no deleteMoment request.
  ASSERT_TRUE(drive::tapAlertButton("取消"));
  drain();
  EXPECT_TRUE(received("deleteMoment").empty());

  // The deletion answers late; a refresh meanwhile puts a new moment on top,
  // so moment 2 moves to row 2.
  server().script("deleteMoment", ScriptedAnswer::enciphered(listAnswer({})).untilReleased());
  ASSERT_TRUE(drive::tap(cell(*screen, 1)->deleteBtn()));
  ASSERT_TRUE(drive::tapAlertButton("删除"));
  // The refresh puts moment 9 on top and drops moment 3, which moves moment 2 from row 1 to row 2.
  server().script("momentsList",
                  ScriptedAnswer::enciphered(listAnswer(
                      {moment(9, 10002), moment(1, 10002), moment(2, 10001), moment(4, 10001)})));
  ASSERT_TRUE(drive::pullToRefresh(screen->momentsTableView()));
  ASSERT_TRUE(settled(*screen));
  ASSERT_EQ(ids(*screen), (std::vector<long long>{9, 1, 2, 4}));
  ASSERT_TRUE(waitFor([&] { return received("deleteMoment").size() == 1; }));
  server().releaseHeld();
  ASSERT_TRUE(waitForAnswers());
  drain();
  // The removed moment is found by id: removing by the tapped row index 1 would have dropped
  // moment 1 instead of moment 2.
  EXPECT_EQ(ids(*screen), (std::vector<long long>{9, 1, 4}));
  auto sent = received("deleteMoment");
  ASSERT_EQ(sent.size(), 1u);
  // The request is a pair of a command header and a parameters object with userId, token and the
  // id of the moment whose button was tapped.
  EXPECT_EQ(sent[0].pair(), sys::Value::parse(R"([{"command": "deleteMoment", "alias": 6404},
      {"userId": 10001, "token": "tok-10001", "momentId": 2}])"));
  // The table's row count stays in step with the data after the removal.
  EXPECT_EQ(screen->momentsTableView()->numberOfRowsInSection(0), 3);

  // A refusal keeps the row.
  server().script("deleteMoment", ScriptedAnswer::enciphered(listAnswer({}, 14)));
  ASSERT_TRUE(drive::tap(cell(*screen, 2)->deleteBtn()));
  ASSERT_TRUE(drive::tapAlertButton("删除"));
  ASSERT_TRUE(waitFor([&] { return drive::topAlert() != nullptr; }));
  EXPECT_EQ(drive::topAlert()->title(), "用户没有权限");
  EXPECT_EQ(ids(*screen), (std::vector<long long>{9, 1, 4}));
}

// A deletion moves the server's later pages up by one: the next load asks
// from where the shown moments end, so the moment that moved up is shown and
// none is shown twice.
TEST_F(MomentsControllerTest, LoadMoreAfterADeletionSkipsNoMoment) {
  auto screen = openMoments(moments(1, 10));
  ASSERT_TRUE(screen);
  const auto& table = screen->momentsTableView();
  std::vector<sys::Value> second = moments(11, 10);
  // The fifth row of page 2 (id 15, shown at row 14) becomes the member's own, so its delete
  // button is visible.
  second[4] = moment(15, 10001);  // the member's own
  server().script("momentsList", ScriptedAnswer::enciphered(listAnswer(second)));
  ASSERT_TRUE(drive::scrollToEnd(table)) << drive::listError();
  ASSERT_TRUE(settled(*screen));
  ASSERT_EQ(ids(*screen), range(1, 20));

  server().script("deleteMoment", ScriptedAnswer::enciphered(listAnswer({})));
  ASSERT_TRUE(drive::tap(cell(*screen, 14)->deleteBtn()));
  ASSERT_TRUE(drive::tapAlertButton("删除"));
  // The deletion succeeds, so the list drops from 20 to 19 rows.
  ASSERT_TRUE(waitFor([&] { return ids(*screen).size() == 19; }));

  // The server's page 2 now holds 11 to 14 and 16 to 21.
  std::vector<sys::Value> moved = moments(11, 4);
  for (const auto& row : moments(16, 6)) moved.push_back(row);
  server().script("momentsList", ScriptedAnswer::enciphered(listAnswer(moved)));
  ASSERT_TRUE(drive::scrollToEnd(table)) << drive::listError();
  ASSERT_TRUE(settled(*screen));
  // The request is still page 2, but only 21 is new; 11..14 and 16..20 are already shown, so
  // nothing is added twice.
  EXPECT_EQ(received("momentsList").back().secondDic["page"], 2);
  std::vector<long long> expected = range(1, 14);
  for (long long id : range(16, 6)) expected.push_back(id);
  // The result is 1..14 and 16..21, 20 rows in all.
  EXPECT_EQ(ids(*screen), expected);
  // The answer held ten rows, so paging stays open.
  EXPECT_FALSE(table->isLastPage());

  server().script("momentsList", ScriptedAnswer::enciphered(listAnswer(moments(22, 3))));
  ASSERT_TRUE(drive::scrollToEnd(table)) << drive::listError();
  ASSERT_TRUE(settled(*screen));
  // The next load asks for page 3; its three rows end at 24, making 23 rows.
  EXPECT_EQ(received("momentsList").back().secondDic["page"], 3);
  EXPECT_EQ(ids(*screen).back(), 24);
  EXPECT_EQ(ids(*screen).size(), 23u);
}

TEST_F(MomentsControllerTest, DeletingTheLastMomentShowsTheEmptyList) {
  // A single moment, owned by the member.
  auto screen = openMoments({moment(7, 10001)});
  ASSERT_TRUE(screen);
  ASSERT_TRUE(drive::tap(cell(*screen, 0)->deleteBtn()));
  ASSERT_TRUE(drive::tapAlertButton("删除"));
  ASSERT_TRUE(waitFor([&] { return screen->data().empty(); }));
  drain();
  EXPECT_EQ(screen->momentsTableView()->numberOfRowsInSection(0), 0);
  // Deleting the only row shows the same empty state as an empty page.
  EXPECT_TRUE(screen->momentsTableView()->isShowingEmptyState());
}

TEST_F(MomentsControllerTest, RowsAreSizedByTheirText) {
  const std::string longText(60, 'w');
  // moment(id, userId, text): one row with empty text and one with 60 characters.
  auto screen = openMoments({moment(1, 10002, ""), moment(2, 10002, longText)});
  ASSERT_TRUE(screen);
  const auto& table = screen->momentsTableView();
  // The empty-text row has the base height of 164.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 164);
  // The long text is measured with the 14-point system font at a width of 355.
  const double wrapped = ui::TextMeasurer::boundingBox(longText, ui::Font::system(14), 355).height;
  // Checks that the text really wraps past one line, so the next check sees the row grow.
  EXPECT_GT(wrapped, ui::Font::system(14).lineHeight());
  // A row's height is the base 164 plus its text's measured height.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 164 + wrapped);
}

TEST_F(MomentsControllerTest, RowsOpenTheProjectAndTheAuthorsPages) {
  // The extra arguments set the project id and project type; the type is given as the text "1" for
  // one row and the number 3 for the other.
  auto screen = openMoments({moment(1, 10002, "a", 2025, "1"), moment(2, 10001, "b", 2002, 3)});
  ASSERT_TRUE(screen);
  ASSERT_TRUE(drive::tapRow(screen->momentsTableView(), {0, 0})) << drive::listError();
  auto detail = opened("DetailViewController");
  ASSERT_TRUE(detail) << screenText();
  // Tapping the row opens the project's detail page with its project type and id.
  EXPECT_EQ(detail->properties(), sys::Value::parse(R"({"projectType": "1", "projectId": 2025})"));
  ASSERT_TRUE(drive::tapBack());

  // Another user's nickname opens a profile keyed by shareId.
  ASSERT_TRUE(drive::tap(cell(*screen, 0)->nickNameBtn()));
  auto profile = opened("ProfileViewController");
  ASSERT_TRUE(profile) << screenText();
  EXPECT_EQ(profile->properties(), sys::Value::parse(R"({"shareId": 10002})"));
  ASSERT_TRUE(drive::tapBack());

  // The member's own nickname opens his home page keyed by userId, not a profile.
  ASSERT_TRUE(drive::tap(cell(*screen, 1)->nickNameBtn()));
  auto home = opened("HomePageController");
  ASSERT_TRUE(home) << screenText();
  EXPECT_EQ(home->properties(), sys::Value::parse(R"({"userId": 10001})"));
  ASSERT_TRUE(drive::tapBack());

  // The bubble opens the show-off tabs.
  ASSERT_TRUE(drive::tap(screen->navigationItem()->rightBarButtonItem()->customView()));
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::PublishingViewController>(topScreen()));
}

}  // namespace
