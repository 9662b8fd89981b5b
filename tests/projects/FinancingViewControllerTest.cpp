// The financing page: the square and friends' lists, their paging, their
// empty states and the way to a project's detail.
#include "projects/FinancingViewController.h"

#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/driver/Finger.h"
#include "platform/ui/lists/LoadMoreFooter.h"
#include "platform/ui/lists/RefreshHeader.h"
#include "platform/ui/text/Label.h"
#include "projects/DetailViewController.h"
#include "projects/ProjectCells.h"
#include "shell/start/MainViewController.h"
#include "shell/widgets/NoDataView.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"

namespace {

using haldren::FinancingViewController;
using haldren::PZBaseTableView;
using projecttest::header;
using projecttest::listAnswer;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Each helper drives the client through the fixture's scripted server and reads back what that
// server received. A helper's result holds only after its waits, because pages arrive on the main
// run loop.
class FinancingViewControllerTest : public support::ClientFixture {
 protected:
  // The member (or a visitor) on the financing tab, its square loaded with
  // `firstPage`.
  std::shared_ptr<FinancingViewController> open(bool loggedIn,
                                                const sys::Value& firstPage = listAnswer(10)) {
    // The login comes before the launch so the client starts as a member. The logged-out test
    // relies on the friends' list then sending nothing.
    if (loggedIn) logIn();
    // The square's first page is requested as soon as the tab opens, so its answer has to be
    // scripted before the launch and the tap.
    server().script("grandProjectList", ScriptedAnswer::enciphered(firstPage));
    launchReturning();
    EXPECT_TRUE(waitForRoot<haldren::MainViewController>());
    EXPECT_TRUE(drive::tapText("理财")) << drive::lastError();
    auto page = std::dynamic_pointer_cast<FinancingViewController>(topScreen());
    EXPECT_TRUE(page) << screenText();
    if (page) {
      // Page 1 is recorded only once the first answer has been applied. Waiting for it means the
      // rows are in place before any test reads them. A failed cast returns null, which each test
      // then asserts against.
      EXPECT_TRUE(waitFor([&] { return page->squarePaging().page() == 1; }));
    }
    return page;
  }

  // These counts show that a request went out even when the row count stays the same, as with a
  // failed or header-only page.
  std::size_t squareSent() const { return received("grandProjectList").size(); }
  std::size_t friendsSent() const { return received("momentAvailableProjectList").size(); }
  // Starts the footer's loading on the main run loop, as a scroll to the bottom would, which asks
  // for the next page.
  static void loadMore(PZBaseTableView& table) {
    sys::RunLoop::main().turn([&] { table.loadMoreFooter()->beginLoading(); });
  }
  // Triggers the pull-down refresh on the main run loop, which asks for page 1 again.
  static void pull(PZBaseTableView& table) {
    sys::RunLoop::main().turn([&] { ui::RefreshHeader::pull(table); });
  }
  // Pulls the square down with `answer` scripted; true once that refresh
  // was sent and has ended.
  bool refreshSquare(PZBaseTableView& table, const sys::Value& answer) {
    // The answer has to be in the script before the pull, or the refresh would meet no scripted
    // answer.
    server().script("grandProjectList", ScriptedAnswer::enciphered(answer));
    const std::size_t before = squareSent();
    pull(table);
    // Both waits are needed. A request being counted only proves it was sent, while the header
    // stopping shows its answer has been handled and the rows can be read.
    return waitFor([&] { return squareSent() == before + 1; }) &&
           waitFor([&] { return !table.refreshHeader()->isRefreshing(); });
  }
  static bool footerShown(const PZBaseTableView& table) {
    // The footer counts as shown only if it is visible and the table has not reached its last
    // page. A visible footer on a finished list does not count.
    return !table.loadMoreFooter()->isHidden() && !table.isLastPage();
  }
};

TEST_F(FinancingViewControllerTest, FirstPagesDecideTheFooterAndTheEmptyState) {
  auto page = open(true);
  ASSERT_TRUE(page);
  auto square = page->squareTable();
  // The default first page holds 10 rows, one full page.
  ASSERT_EQ(square->squareProjectList().size(), 10u);
  // The square's first request carries only the page and the size, 1 and 10.
  EXPECT_EQ(received("grandProjectList")[0].secondDic, (sys::Value{{"page", 1}, {"size", 10}}));

  struct Case {
    const char* what;
    sys::Value answer;
    std::size_t rows;
    bool footer;
  };
  // A page of 10 rows is full and keeps paging, while 9 rows ends the list. The second argument of
  // `listAnswer` sets the first project id, as the id checks further down show.
  const Case cases[] = {
      {"ten rows keep the footer", listAnswer(10, 100), 10, true},
      {"nine rows end the list", listAnswer(9, 200), 9, false},
      {"only the header empties the list", header(0), 0, false},
      {"the header and element 1 empty it too", listAnswer(0), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(refreshSquare(*square, c.answer));
    EXPECT_EQ(square->squareProjectList().size(), c.rows);
    EXPECT_EQ(footerShown(*square), c.footer);
    // Every refresh starts over at page 1, whatever was loaded before.
    EXPECT_EQ(received("grandProjectList").back().secondDic["page"], 1);
    // The empty square shows its pager of pictures in its only row.
    const bool pager = !drive::findAll<haldren::NoDataScrollView>().empty();
    // With no rows, the table still reports one row, which holds the picture pager. Otherwise the
    // row count equals the number of projects.
    EXPECT_EQ(pager, c.rows == 0);
    EXPECT_EQ(square->numberOfRowsInSection(*square, 0),
              c.rows == 0 ? 1 : static_cast<long>(c.rows));
  }
}

TEST_F(FinancingViewControllerTest, LaterPagesAppendEndTheListAndAreNeverSkipped) {
  auto page = open(true);
  ASSERT_TRUE(page);
  auto square = page->squareTable();

  // An unreadable answer to page 2: nothing appended, and page 2 is asked again.
  server().script("grandProjectList", ScriptedAnswer::raw("not an answer"));
  loadMore(*square);
  ASSERT_TRUE(waitFor([&] { return squareSent() == 2; }));
  // The footer stopping shows the failed answer was handled before the rows are checked and the
  // alert is dismissed.
  ASSERT_TRUE(waitFor([&] { return !square->loadMoreFooter()->isLoading(); }));
  EXPECT_EQ(square->squareProjectList().size(), 10u);
  EXPECT_TRUE(drive::tapAlertButton("确定")) << "a failed page is told: " << screenText();

  server().script("grandProjectList", ScriptedAnswer::enciphered(listAnswer(10, 11)));
  loadMore(*square);
  // The retry has to append, going from 10 to 20 rows, rather than replace.
  ASSERT_TRUE(waitFor([&] { return square->squareProjectList().size() == 20u; }));
  EXPECT_EQ(received("grandProjectList")[1].secondDic["page"], 2);
  // Requests 1 and 2 both ask for page 2. This shows the failed page was asked for again and not
  // skipped.
  EXPECT_EQ(received("grandProjectList")[2].secondDic["page"], 2);
  // Index 10 is the first row of the appended page, and its id is 11 because that page was built
  // with first id 11.
  EXPECT_EQ(square->squareProjectList()[10]->projectId(), 11);
  EXPECT_TRUE(footerShown(*square));

  // A later page with only its header ends the list and keeps the rows.
  server().script("grandProjectList", ScriptedAnswer::enciphered(header(0)));
  loadMore(*square);
  ASSERT_TRUE(waitFor([&] { return squareSent() == 4; }));
  ASSERT_TRUE(waitFor([&] { return !footerShown(*square); }));
  // After pages 1 and 2 the next request is page 3. Its header-only answer ends the list but keeps
  // the 20 rows.
  EXPECT_EQ(received("grandProjectList")[3].secondDic["page"], 3);
  EXPECT_EQ(square->squareProjectList().size(), 20u);

  // A pull-down starts over and brings the footer back.
  server().script("grandProjectList", ScriptedAnswer::enciphered(listAnswer(10, 50)));
  pull(*square);
  // A pull-down replaces the list: 20 rows drop to the new page's 10, starting at id 50, and
  // paging resumes.
  ASSERT_TRUE(waitFor([&] { return square->squareProjectList().size() == 10u; }));
  EXPECT_TRUE(footerShown(*square));
  EXPECT_EQ(square->squareProjectList()[0]->projectId(), 50);
}

// A server that sends far more projects than a page: the square takes one
// page of them and pages on from there.
TEST_F(FinancingViewControllerTest, AnOversizedAnswerFillsOnePageAndPagingGoesOn) {
  auto page = open(true, listAnswer(5000));
  ASSERT_TRUE(page);
  auto square = page->squareTable();
  // Of the 5000 rows only the first 10 are kept, ending at id 10 since ids start at 1.
  ASSERT_EQ(square->squareProjectList().size(), 10u);
  EXPECT_EQ(square->squareProjectList().back()->projectId(), 10);
  EXPECT_TRUE(footerShown(*square));

  server().script("grandProjectList", ScriptedAnswer::enciphered(listAnswer(3, 11)));
  loadMore(*square);
  ASSERT_TRUE(waitFor([&] { return square->squareProjectList().size() == 13u; }));
  // The next request is still page 2 of size 10, worked out from the page counter and not from how
  // many rows the server sent.
  EXPECT_EQ(received("grandProjectList")[1].secondDic, (sys::Value{{"page", 2}, {"size", 10}}));
  // 3 rows is fewer than 10, so this page ends the list.
  EXPECT_FALSE(footerShown(*square));
}

TEST_F(FinancingViewControllerTest, ALateSquarePageAfterASwitchToFriendsIsDropped) {
  auto page = open(true);
  ASSERT_TRUE(page);
  auto square = page->squareTable();
  // This page 2 answer is held back until `releaseHeld`, so it arrives after the switch to
  // friends.
  server().script("grandProjectList",
                  ScriptedAnswer::enciphered(listAnswer(10, 11)).untilReleased());
  server().script("momentAvailableProjectList", ScriptedAnswer::enciphered(listAnswer(3, 900)));
  loadMore(*square);
  ASSERT_TRUE(drive::tapText("好友项目")) << drive::lastError();
  ASSERT_TRUE(waitFor([&] { return page->financingTableView()->friendProjectList().size() == 3; }));
  // Making sure the held square request went out before releasing it means its answer really lands
  // late.
  ASSERT_TRUE(waitFor([&] { return squareSent() == 2; }));
  server().releaseHeld();
  ASSERT_TRUE(waitForAnswers());
  // Letting the queued main-run-loop work finish gives the late page every chance to land before
  // the checks.
  drain();
  ASSERT_EQ(squareSent(), 2u);
  // The square's rows stay at 10, so the late page 2 was not appended to the square.
  EXPECT_EQ(square->squareProjectList().size(), 10u) << "the late page lands nowhere";
  EXPECT_EQ(page->financingTableView()->friendProjectList().size(), 3u);
  EXPECT_EQ(page->financingTableView()->friendProjectList()[0]->projectId(), 900);

  // The friends' request carries the member's token and user id along with fixed share values and
  // page 1 of size 10.
  const sys::Value expected = {{"token", "test-token"},
                               {"userId", 10001},
                               {"shareType", 48},
                               {"sts", 37},
                               {"page", 1},
                               {"size", 10}};
  EXPECT_EQ(received("momentAvailableProjectList")[0].secondDic, expected);

  // Back on the square: its first page again.
  server().script("grandProjectList", ScriptedAnswer::enciphered(listAnswer(4, 70)));
  ASSERT_TRUE(drive::tapText("广场")) << drive::lastError();
  ASSERT_TRUE(waitFor([&] { return square->squareProjectList().size() == 4u; }));
  // Coming back to the square asks for page 1 again, not the page 2 that was dropped.
  EXPECT_EQ(received("grandProjectList").back().secondDic["page"], 1);
}

// The friends' list ends only at a later page without rows: a short page
// keeps its footer, unlike the square's.
TEST_F(FinancingViewControllerTest, FriendsKeepTheFooterAfterAShortLaterPage) {
  auto page = open(true);
  ASSERT_TRUE(page);
  server().script("momentAvailableProjectList", ScriptedAnswer::enciphered(listAnswer(10, 900)));
  ASSERT_TRUE(drive::tapText("好友项目")) << drive::lastError();
  auto friends = page->financingTableView();
  ASSERT_TRUE(waitFor([&] { return friends->friendProjectList().size() == 10u; }));
  // The refresh has to end before the footer is checked, since paging state settles only once the
  // first page is done.
  ASSERT_TRUE(waitFor([&] { return !friends->refreshHeader()->isRefreshing(); }));
  EXPECT_TRUE(footerShown(*friends));

  server().script("momentAvailableProjectList", ScriptedAnswer::enciphered(listAnswer(4, 950)));
  loadMore(*friends);
  // A short later page of 4 rows is still appended, 10 + 4 = 14, and paging goes on.
  ASSERT_TRUE(waitFor([&] { return friends->friendProjectList().size() == 14u; }));
  ASSERT_TRUE(waitFor([&] { return !friends->loadMoreFooter()->isLoading(); }));
  EXPECT_TRUE(footerShown(*friends)) << "a short page keeps the footer";

  server().script("momentAvailableProjectList", ScriptedAnswer::enciphered(header(0)));
  loadMore(*friends);
  ASSERT_TRUE(waitFor([&] { return friendsSent() == 3; }));
  ASSERT_TRUE(waitFor([&] { return !footerShown(*friends); }));
  // The request after pages 1 and 2 asks for page 3. Its header-only answer is the one thing that
  // ends the friends' list.
  EXPECT_EQ(received("momentAvailableProjectList")[2].secondDic["page"], 3);
  EXPECT_EQ(friends->friendProjectList().size(), 14u);
}

TEST_F(FinancingViewControllerTest, FriendsRowsUseTheCellOfTheirProductLine) {
  auto page = open(true);
  ASSERT_TRUE(page);
  sys::Value rows = listAnswer(0);
  for (const char* line : {"1", "2", "3", "4", "5", "6", "9"}) {
    // The current array size is used as each new row's id, which keeps the seven ids distinct. The
    // second argument sets the row's product line.
    rows.push_back(projecttest::projectRow(rows.size(), line));
  }
  server().script("momentAvailableProjectList", ScriptedAnswer::enciphered(rows));
  ASSERT_TRUE(drive::tapText("好友项目"));
  auto friends = page->financingTableView();
  ASSERT_TRUE(waitFor([&] { return friends->friendProjectList().size() == 7u; }));
  std::vector<std::string> kinds;
  for (long row = 0; row < 7; ++row) {
    auto cell = friends->cellForRowAtIndexPath(*friends, {0, row});
    kinds.push_back(std::dynamic_pointer_cast<haldren::FinancingCell>(cell) ? "FinancingCell"
                    : std::dynamic_pointer_cast<haldren::FollowCell>(cell)  ? "FollowCell"
                                                                            : "?");
  }
  // Lines "1" and "3" get a FinancingCell. Lines "2", "4", "5", "6" and "9" each get a FollowCell.
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"FinancingCell", "FollowCell", "FinancingCell", "FollowCell",
                                      "FollowCell", "FollowCell", "FollowCell"}));
  // The first row, a line "1" FinancingCell, is 213 points high.
  EXPECT_EQ(*friends->heightForRowAtIndexPath(*friends, {0, 0}), 213);
}

TEST_F(FinancingViewControllerTest, LoggedOutFriendsSendNothingAndOfferTheLogin) {
  auto page = open(false);
  ASSERT_TRUE(page);
  ASSERT_TRUE(drive::tapText("好友项目")) << drive::lastError();
  // Waiting for every answer and then draining means a friends' request, if one had been sent,
  // would already be counted.
  ASSERT_TRUE(waitForAnswers());
  drain();
  EXPECT_EQ(friendsSent(), 0u);
  auto friends = page->financingTableView();
  EXPECT_FALSE(friends->isHidden());
  EXPECT_TRUE(friends->refreshHeader()->isHidden());
  EXPECT_TRUE(friends->loadMoreFooter()->isHidden());
  // The logged-out list shows one 667-point row that holds the login offer, and neither the
  // refresh header nor the footer.
  ASSERT_EQ(friends->numberOfRowsInSection(*friends, 0), 1);
  EXPECT_EQ(*friends->heightForRowAtIndexPath(*friends, {0, 0}), 667);
  auto offer = drive::findAll<haldren::NoDataView>();
  ASSERT_EQ(offer.size(), 1u) << screenText();
  // The offer's button carries the login tag, which marks it as the way to log in.
  EXPECT_EQ(offer[0]->actionButton()->tag(), haldren::NoDataView::kLoginTag);
  // The only row opens nothing.
  sys::RunLoop::main().turn([&] { friends->tapRow({0, 0}); });
  // Tapping the offer row pushes nothing, so the financing page stays on top.
  EXPECT_TRUE(std::dynamic_pointer_cast<FinancingViewController>(topScreen()));
}

TEST_F(FinancingViewControllerTest, ARowTapOpensTheDetailOfThatProject) {
  sys::Value first = listAnswer(0);
  first.push_back(projecttest::projectRow(2004, "1"));
  first.push_back(projecttest::projectRow(2005, "5"));
  auto page = open(true, first);
  ASSERT_TRUE(page);
  server().setAnswer("projectDetail", ScriptedAnswer::enciphered(header(0)));
  auto square = page->squareTable();
  // Row 1 is the second project, id 2005 on line "5". The detail gets both values from it.
  sys::RunLoop::main().turn([&] { square->tapRow({0, 1}); });
  auto detail = std::dynamic_pointer_cast<haldren::DetailViewController>(topScreen());
  ASSERT_TRUE(detail) << screenText();
  EXPECT_EQ(detail->projectId(), 2005);
  EXPECT_EQ(detail->projectType(), "5");
  EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
  ASSERT_TRUE(waitForCommands(1) && waitFor([&] { return !received("projectDetail").empty(); }));
  // The detail request sends the project type as text and the project id as a number, along with
  // the member's token and id.
  const sys::Value expected = {
      {"token", "test-token"}, {"userId", 10001}, {"projectType", "5"}, {"projectId", 2005}};
  EXPECT_EQ(received("projectDetail")[0].secondDic, expected);
}

// Scrolled as far as it goes, the square's last row lies wholly above the
// tab bar: its lower line (the share still open, the collateral) is seen and
// reached, whether the load-more footer was there or went with the last page.
TEST_F(FinancingViewControllerTest, TheSquaresLastRowClearsTheTabBar) {
  struct Case {
    const char* what;
    int rows;
  };
  // 9 rows end the list at once. 10 rows keep the footer until an empty page 2 removes it. Both
  // layouts are checked.
  for (const Case& c : {Case{"a short first page", 9}, Case{"a full page, then no more", 10}}) {
    SCOPED_TRACE(c.what);
    auto page = open(true, listAnswer(c.rows));
    ASSERT_TRUE(page);
    auto square = page->squareTable();
    // The page after a full one brings nothing: the footer goes.
    if (footerShown(*square)) {
      server().script("grandProjectList", ScriptedAnswer::enciphered(header(0)));
      loadMore(*square);
      ASSERT_TRUE(waitFor([&] { return !footerShown(*square); }));
    }
    // Scrolls to the largest offset, so the last row sits as low as it ever will.
    sys::RunLoop::main().turn([&] { square->setContentOffset(square->maximumContentOffset()); });
    drain();
    ASSERT_EQ(square->squareProjectList().size(), static_cast<std::size_t>(c.rows));

    // The qualified call uses the table's own one-argument lookup rather than the two-argument
    // data-source method used elsewhere.
    auto last = square->ui::TableView::cellForRowAtIndexPath({0, c.rows - 1});
    ASSERT_TRUE(last) << screenText();
    const double barTop = rootAs<haldren::MainViewController>()->tabBar()->frameInWindow().y();
    // The row's bottom edge may touch but must not pass the top of the tab bar.
    EXPECT_LE(last->frameInWindow().maxY(), barTop) << screenText();
    ui::Finger finger;
    int labels = 0;
    for (const auto& label : drive::findAll<ui::Label>(drive::Find(last))) {
      if (label->text().empty() || label->isHidden()) continue;
      ++labels;
      // Each visible label with text must be where a finger would land on it. `why` explains any
      // miss.
      EXPECT_TRUE(finger.landing(label)) << label->text() << ": " << finger.why();
    }
    // This guards against the loop passing with nothing checked.
    EXPECT_GT(labels, 0);
    // `open` launches the client again on each pass, so the client is restarted between cases.
    restart();
  }
}

TEST_F(FinancingViewControllerTest, ARefusedFirstPageKeepsTheRowsAndShowsTheAlert) {
  auto page = open(true);
  ASSERT_TRUE(page);
  auto square = page->squareTable();
  // The third argument gives the header a non-zero code, so the server refuses the page.
  server().script("grandProjectList", ScriptedAnswer::enciphered(listAnswer(3, 500, 20)));
  pull(*square);
  ASSERT_TRUE(waitFor([&] { return drive::topAlert() != nullptr; }));
  EXPECT_EQ(drive::topAlert()->title(), "请求错误");
  // A refused refresh shows the error alert but keeps the 10 earlier rows and still ends the
  // refresh.
  EXPECT_EQ(square->squareProjectList().size(), 10u);
  EXPECT_FALSE(square->refreshHeader()->isRefreshing());
}

// The financing lists count an element 0 without `returnCode` (or with a
// null one) as code 0: its rows are shown and no alert comes. An element 0
// that is no record at all cannot be read: the rows stay.
TEST_F(FinancingViewControllerTest, AnElementZeroWithoutItsCodeCountsAsCodeZero) {
  auto page = open(true);
  ASSERT_TRUE(page);
  auto square = page->squareTable();
  // Builds a normal page whose element 0 is replaced, so only the header's shape changes from case
  // to case.
  auto withHeader = [](sys::Value element0, int rows, long long firstId) {
    sys::Value answer = listAnswer(rows, firstId);
    answer[0] = std::move(element0);
    return answer;
  };
  struct Case {
    const char* what;
    sys::Value answer;
    std::size_t rows;
    long long firstId;
  };
  // The last case relies on the order of the cases. Its unreadable answer leaves the rows of the
  // case before it, 2 rows starting at id 900, so it must stay last.
  const Case cases[] = {
      {"no returnCode", withHeader(sys::Value::object(), 4, 700), 4, 700},
      {"a null returnCode", withHeader({{"returnCode", nullptr}}, 3, 800), 3, 800},
      {"the code as the text \"0\"", withHeader({{"returnCode", "0"}}, 2, 900), 2, 900},
      {"an element 0 that is no record", withHeader("0", 5, 1000), 2, 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(refreshSquare(*square, c.answer));
    ASSERT_EQ(square->squareProjectList().size(), c.rows) << screenText();
    // The id is compared as an integer, whatever type the row stored it as.
    EXPECT_EQ(sys::integerValue(square->squareProjectList()[0]->projectId()), c.firstId);
    EXPECT_EQ(drive::topAlert(), nullptr) << screenText();
  }
}

}  // namespace
