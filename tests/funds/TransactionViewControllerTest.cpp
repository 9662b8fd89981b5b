// The fund flow: its query, the filter menu, paging, the rows and their taps.
#include "funds/TransactionViewController.h"

#include <gtest/gtest.h>

#include <vector>

#include "FundsTestSupport.h"
#include "funds/TransactionCell.h"
#include "platform/ui/driver/Finger.h"
#include "shell/base/ScreenRegistry.h"
#include "support/WrongKinds.h"
#include "support/ui/TableDriver.h"

namespace {

using fundstest::answer;
using fundstest::flowAnswer;
using haldren::TransactionViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Builds count flow rows of one order type and amount, all on project 2002 of project type "3".
sys::Value rows(int count, const std::string& amount = "1.00", int firstType = 4) {
  sys::Value list = sys::Value::array();
  for (int i = 0; i < count; ++i) {
    // i % 10 cycles the times over ten days, so longer lists repeat dates.
    list.push_back({{"orderType", std::to_string(firstType)},
                    {"orderTime", "2016-06-1" + std::to_string(i % 10) + " 09:00:00"},
                    {"amount", amount},
                    {"projectType", "3"},
                    {"projectId", 2002}});
  }
  return list;
}

class TransactionViewControllerTest : public fundstest::FundsFixture {
 protected:
  // Logs in, then pushes a new flow screen over a plain root, so the screen has a back button as
  // it has when an opener pushes it. The filters are set before the push; with no time, the screen
  // picks its own period.
  std::shared_ptr<TransactionViewController> open(const std::string& sts,
                                                  std::optional<std::string> time) {
    logIn("tok-1", 10001, "13800000001");
    auto flow = std::make_shared<TransactionViewController>();
    flow->setSts(sts);
    if (time) flow->setTime(*time);
    navigation_ =
        std::make_shared<haldren::PZNavigationController>(std::make_shared<ui::ViewController>());
    ui::testing::show(navigation_);
    navigation_->pushViewController(flow, false);
    drain();
    return flow;
  }
  // Opens the menu column by its button, then taps the entry by its text.
  void pick(const TransactionViewController& flow, long column, const std::string& entry) {
    ASSERT_TRUE(drive::tap(flow.menu()->columnButtons().at(column))) << drive::lastError();
    ASSERT_TRUE(drive::tapText(entry)) << drive::lastError();
  }
  // A finger drags the list well past its end (the footer loads on a drag
  // that ends more than 50 points beyond it).
  static bool dragPastEnd(const std::shared_ptr<haldren::PZBaseTableView>& table) {
    // The drag is the content height plus 400 points, so it ends past the footer by far more than
    // 50 points at any list length.
    return drive::dragUp(table, table->contentSize().height + 400);
  }
  // Shows each row in turn, because a cell exists only once shown. Reads its kind after layout.
  std::vector<std::string> kindsShown(const TransactionViewController& flow) {
    std::vector<std::string> kinds;
    auto table = flow.tableView();
    for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
      auto cell =
          std::dynamic_pointer_cast<haldren::TransactionCell>(drive::showRow(table, {0, row}));
      cell->layoutIfNeeded();
      kinds.push_back(cell->transactionLabel()->text());
    }
    return kinds;
  }
};

// Opening with 收益记录 and 昨天 sends page 1 of 20 rows for order type "4" over the whole previous day.
// The full query, key for key, is checked.
TEST_F(TransactionViewControllerTest, OpenedFromTheCircleAsksForYesterdaysInterest) {
  server().setAnswer("fundFlow", ScriptedAnswer::enciphered(flowAnswer(rows(2))));
  auto flow = open("收益记录", "昨天");
  ASSERT_TRUE(settleCommands(1));
  const sys::Value sent = received("fundFlow").at(0).secondDic;
  EXPECT_EQ(sent, (sys::Value{{"page", 1},
                              {"size", 20},
                              {"token", "tok-1"},
                              {"userId", 10001},
                              {"orderType", "4"},
                              {"fromTime", "2016-06-14 00:00:00"},
                              {"toTime", "2016-06-14 23:59:59"},
                              {"projectId", 0},
                              {"projectType", "0"}}));
  EXPECT_EQ(flow->title(), "交易明细");
  EXPECT_EQ(flow->menu()->titleOfColumn(0), "收益记录");
  EXPECT_EQ(flow->menu()->titleOfColumn(1), "昨天");
  // The period column offers six entries in this order.
  EXPECT_EQ(flow->timeArray(),
            (std::vector<std::string>{"昨天", "30天", "90天", "半年", "一年", "全部"}));
  EXPECT_EQ(flow->transactionList().size(), 2u);
}

TEST_F(TransactionViewControllerTest, StartingFiltersOfEachOpener) {
  struct Case {
    std::string sts;
    std::optional<std::string> time;
    std::string firstType, firstPeriod, orderType, fromTime;
  };
  // 全部记录 sends orderType "0", and 30天 starts 30 days before today's midnight. 全部 starts 3650 days
  // before it. 冻结记录 sends "7".
  const std::vector<Case> cases = {
      {"全部记录", "30天", "全部记录", "30天", "0", "2016-05-16 00:00:00"},
      {"收益记录", "全部", "收益记录", "全部", "4", "2006-06-18 00:00:00"},
      // The frozen funds: no period given; the query covers the one the menu shows.
      {"冻结记录", std::nullopt, "冻结记录", "30天", "7", "2016-05-16 00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sts);
    server().reset();
    auto flow = open(c.sts, c.time);
    ASSERT_TRUE(settleCommands(1));
    EXPECT_EQ(flow->menu()->titleOfColumn(0), c.firstType);
    EXPECT_EQ(flow->menu()->titleOfColumn(1), c.firstPeriod);
    const sys::Value sent = received("fundFlow").at(0).secondDic;
    EXPECT_EQ(sent["orderType"], c.orderType);
    EXPECT_EQ(sent["fromTime"], c.fromTime);
  }
}

// A pick in either column reloads from page 1 and keeps the other column's choice. After 充值记录 the
// period is still the previous day. 90天 then starts 90 days before today's midnight, and orderType
// stays "1".
TEST_F(TransactionViewControllerTest, MenuPicksReloadPageOneWithTheNewFilter) {
  auto flow = open("收益记录", "昨天");
  ASSERT_TRUE(settleCommands(1));
  pick(*flow, 0, "充值记录");
  ASSERT_TRUE(settleCommands(2));
  pick(*flow, 1, "90天");
  ASSERT_TRUE(settleCommands(3));
  auto sent = received("fundFlow");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].secondDic["page"], 1);
  EXPECT_EQ(sent[1].secondDic["orderType"], "1");
  EXPECT_EQ(sent[1].secondDic["fromTime"], "2016-06-14 00:00:00");
  EXPECT_EQ(sent[1].secondDic["toTime"], "2016-06-14 23:59:59");
  EXPECT_EQ(sent[2].secondDic["page"], 1);
  EXPECT_EQ(sent[2].secondDic["orderType"], "1");
  EXPECT_EQ(sent[2].secondDic["fromTime"], "2016-03-17 00:00:00");
  EXPECT_EQ(flow->sts(), "充值记录");
  EXPECT_EQ(flow->time(), "90天");
  EXPECT_EQ(flow->menu()->titleOfColumn(1), "90天");
}

TEST_F(TransactionViewControllerTest, ALateAnswerForThePreviousFilterIsDropped) {
  // The first query's answer is held until released. The query after the filter change gets one
  // row of type 1 at once.
  server().script("fundFlow",
                  ScriptedAnswer::enciphered(flowAnswer(rows(3, "9.99", 4))).untilReleased());
  server().script("fundFlow", ScriptedAnswer::enciphered(flowAnswer(rows(1, "1.00", 1))));
  auto flow = open("收益记录", "昨天");
  ASSERT_TRUE(waitForCommands(1));
  pick(*flow, 0, "充值记录");
  // The second answer must be applied before the first is let through.
  ASSERT_TRUE(waitFor([&] { return flow->transactionList().size() == 1; }));
  // The first filter's answer comes last and changes nothing.
  server().releaseHeld();
  ASSERT_TRUE(waitForAnswers());
  drive::settle();
  ASSERT_EQ(flow->transactionList().size(), 1u);
  EXPECT_EQ(flow->transactionList()[0].amount, "1.00");
  // The dropped answer must not leave the pull header spinning either.
  EXPECT_FALSE(flow->tableView()->refreshHeader()->isRefreshing());
}

TEST_F(TransactionViewControllerTest, PagesAdvanceOnlyWhenApplied) {
  // Four answers in order: a full page, a refusal of page 2, an empty page, then a full page
  // again.
  server().script("fundFlow", ScriptedAnswer::enciphered(flowAnswer(rows(20))));
  server().script("fundFlow", ScriptedAnswer::enciphered(answer(2)));  // a refused page 2
  server().script("fundFlow", ScriptedAnswer::enciphered(flowAnswer(sys::Value::array())));
  server().script("fundFlow", ScriptedAnswer::enciphered(flowAnswer(rows(20))));
  auto flow = open("全部记录", "30天");
  ASSERT_TRUE(settleCommands(1));
  auto table = flow->tableView();
  // A full first page of 20 rows leaves the footer loading more.
  EXPECT_FALSE(table->isLastPage());

  ASSERT_TRUE(dragPastEnd(table));
  ASSERT_TRUE(settleCommands(2));
  // Dismisses the refusal's alert. The 20 rows already shown stay.
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(flow->transactionList().size(), 20u);

  // The refused page is asked again; an empty later page ends the list and
  // keeps the rows.
  ASSERT_TRUE(dragPastEnd(table));
  ASSERT_TRUE(settleCommands(3));
  EXPECT_EQ(flow->transactionList().size(), 20u);
  EXPECT_TRUE(table->isLastPage());
  EXPECT_FALSE(flow->isShowingEmptyState());

  // A pull starts again at page 1 and brings the footer back.
  ASSERT_TRUE(drive::pullToRefresh(table));
  ASSERT_TRUE(settleCommands(4));
  EXPECT_FALSE(table->isLastPage());
  std::vector<int> pages;
  for (const auto& sent : received("fundFlow")) pages.push_back(sent.secondDic["page"]);
  // The refused page 2 is asked again rather than skipped, so the pages sent are 1, 2, 2, then 1
  // from the pull.
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 2, 1}));
}

// A header-only answer and an answer with counts but no rows both count as empty. After two empty
// answers in a row the empty-state text shows once, not twice.
TEST_F(TransactionViewControllerTest, EmptyStateComesAndGoesOnce) {
  server().script("fundFlow", ScriptedAnswer::enciphered(answer(0)));
  server().script("fundFlow", ScriptedAnswer::enciphered(flowAnswer(rows(2))));
  server().script("fundFlow", ScriptedAnswer::enciphered(flowAnswer(sys::Value::array())));
  server().script("fundFlow", ScriptedAnswer::enciphered(answer(0)));
  auto flow = open("收益记录", "昨天");
  ASSERT_TRUE(settleCommands(1));
  EXPECT_TRUE(drive::isShown("暂无记录"));
  pick(*flow, 1, "30天");
  ASSERT_TRUE(settleCommands(2));
  EXPECT_FALSE(drive::isShown("暂无记录"));
  EXPECT_EQ(flow->transactionList().size(), 2u);
  pick(*flow, 1, "90天");
  ASSERT_TRUE(settleCommands(3));
  pick(*flow, 1, "半年");
  ASSERT_TRUE(settleCommands(4));
  EXPECT_TRUE(flow->transactionList().empty());
  EXPECT_EQ(drive::findAllText("暂无记录").size(), 1u);
}

TEST_F(TransactionViewControllerTest, RowsShowTheirKindAndOnlyProjectRowsOpenTheProject) {
  sys::Value list = sys::Value::array();
  // Kinds by orderType: "11" is 转出, 4 as a number is 收息, and "99" or no orderType is 其他.
  list.push_back({{"orderType", "11"}, {"orderTime", "2016-03-01 10:20:30"}, {"amount", "100.5"}});
  list.push_back({{"orderType", 4},
                  {"orderTime", "2016-03-02 10:20:30"},
                  {"amount", "12.50"},
                  {"projectType", "3"},
                  {"projectId", 2002}});
  list.push_back({{"orderType", "99"}, {"orderTime", "2016"}, {"amount", 3}});
  list.push_back({{"orderTime", "2016-03-04 00:00:00"}, {"amount", "1"}});
  server().setAnswer("fundFlow", ScriptedAnswer::enciphered(flowAnswer(list)));
  std::vector<sys::Value> opened;
  haldren::ScreenRegistry::registerClass("DetailViewController", [&opened](const sys::Value& p) {
    opened.push_back(p);
    return std::make_shared<ui::ViewController>();
  });
  auto flow = open("全部记录", "30天");
  ASSERT_TRUE(settleCommands(1));
  EXPECT_EQ(kindsShown(*flow), (std::vector<std::string>{"转出", "收息", "其他", "其他"}));

  auto table = flow->tableView();
  auto first = std::dynamic_pointer_cast<haldren::TransactionCell>(drive::showRow(table, {0, 0}));
  first->layoutIfNeeded();
  // The time shows its first ten characters, and the amount is the text as sent, between ￥ and 元.
  // A row with no sts reads 成功.
  EXPECT_EQ(first->timeLabel()->text(), "2016-03-01");
  EXPECT_EQ(first->amountLabel()->text(), "￥100.5元");
  EXPECT_EQ(first->stateLabel()->text(), "成功");
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).size.height, 51);

  // A row without project fields opens nothing; the project row opens the detail screen.
  ASSERT_TRUE(drive::tapRow(table, {0, 0})) << drive::listError();
  EXPECT_TRUE(opened.empty());
  ASSERT_TRUE(drive::tapRow(table, {0, 1})) << drive::listError();
  ASSERT_EQ(opened.size(), 1u);
  // The detail screen receives only the row's projectType and projectId.
  EXPECT_EQ(opened[0], (sys::Value{{"projectType", "3"}, {"projectId", 2002}}));
}

// Each row shows its own state: a withdrawal still being paid out says so.
TEST_F(TransactionViewControllerTest, RowsShowTheirOwnState) {
  sys::Value list = sys::Value::array();
  list.push_back({{"orderType", "2"},
                  {"orderTime", "2016-06-15 09:59:00"},
                  {"amount", "100.50"},
                  {"sts", "50"}});
  list.push_back({{"orderType", "2"},
                  {"orderTime", "2016-06-12 16:45:10"},
                  {"amount", "1500.00"},
                  {"sts", "49"}});
  list.push_back(
      {{"orderType", "2"}, {"orderTime", "2016-06-11 10:00:00"}, {"amount", "20.00"}, {"sts", 48}});
  list.push_back({{"orderType", "4"}, {"orderTime", "2016-06-10 09:00:00"}, {"amount", "3.00"}});
  server().setAnswer("fundFlow", ScriptedAnswer::enciphered(flowAnswer(list)));
  auto flow = open("全部记录", "30天");
  ASSERT_TRUE(settleCommands(1));
  auto table = flow->tableView();
  std::vector<std::string> states;
  for (long row = 0; row < 4; ++row) {
    auto cell =
        std::dynamic_pointer_cast<haldren::TransactionCell>(drive::showRow(table, {0, row}));
    ASSERT_TRUE(cell);
    cell->layoutIfNeeded();
    states.push_back(cell->stateLabel()->text());
  }
  // State by sts: "50" reads 处理中, "49" reads 成功, 48 as a number reads 失败, and no sts reads 成功.
  EXPECT_EQ(states, (std::vector<std::string>{"处理中", "成功", "失败", "成功"}));
}

// A faulty server may send an amount or a time of another kind, or null: the
// row shows it as missing, never as "￥<null>元" or a list's description.
TEST_F(TransactionViewControllerTest, AmountsAndTimesOfAnotherKindShowAsMissing) {
  const std::vector<sys::Value> bad = support::valuesThatAreNoFigure();
  sys::Value list = sys::Value::array();
  for (const auto& value : bad) {
    // The same wrong value goes into both the time and the amount of one row.
    list.push_back({{"orderType", "4"}, {"orderTime", value}, {"amount", value}});
  }
  list.push_back({{"orderType", "4"}, {"orderTime", "2016-06-10 09:00:00"}, {"amount", 12.5}});
  list.push_back({{"orderType", "4"}, {"orderTime", "2016-06-11"}, {"amount", "-3.00"}});
  server().setAnswer("fundFlow", ScriptedAnswer::enciphered(flowAnswer(list)));
  auto flow = open("全部记录", "30天");
  ASSERT_TRUE(settleCommands(1));
  auto table = flow->tableView();
  ASSERT_EQ(table->numberOfRowsInSection(0), static_cast<long>(bad.size() + 2));
  auto shownRow = [&](long row) {
    auto cell =
        std::dynamic_pointer_cast<haldren::TransactionCell>(drive::showRow(table, {0, row}));
    cell->layoutIfNeeded();
    return std::pair{cell->amountLabel()->text(), cell->timeLabel()->text()};
  };
  for (std::size_t row = 0; row < bad.size(); ++row) {
    SCOPED_TRACE(bad[row].dump());
    const auto [amount, time] = shownRow(static_cast<long>(row));
    // The amount shows as empty; a string time shows at most its first ten characters.
    EXPECT_EQ(amount, "");
    // A word is a time the server wrote badly, shown as it came.
    EXPECT_EQ(time, bad[row].is_string() ? bad[row].get<std::string>().substr(0, 10) : "");
  }
  // A numeric amount shows as written (12.5), and a negative amount keeps its sign.
  EXPECT_EQ(shownRow(static_cast<long>(bad.size())),
            (std::pair<std::string, std::string>{"￥12.5元", "2016-06-10"}));
  EXPECT_EQ(shownRow(static_cast<long>(bad.size() + 1)),
            (std::pair<std::string, std::string>{"￥-3.00元", "2016-06-11"}));
}

// A server that sends far more rows than the page asked for: the list takes
// one page of them, stays usable and pages on from there.
TEST_F(TransactionViewControllerTest, AnOversizedAnswerFillsOnePageAndPagingGoesOn) {
  // One answer carries 100000 rows against a page size of 20.
  constexpr int kSent = 100000;
  server().script("fundFlow", ScriptedAnswer::enciphered(flowAnswer(rows(kSent))));
  server().script("fundFlow", ScriptedAnswer::enciphered(flowAnswer(rows(3, "7.00"))));
  auto flow = open("全部记录", "30天");
  // Some megabytes to decipher and parse: on a loaded machine that may take
  // a while, so the wait for the answer is generous.
  ASSERT_TRUE(waitForCommands(1) && waitForAnswers(60.0));
  drive::settle();
  auto table = flow->tableView();
  // Only the first 20 rows are taken. Because the page is full, paging stays open.
  EXPECT_EQ(flow->transactionList().size(), 20u);
  EXPECT_EQ(table->numberOfRowsInSection(0), 20);
  EXPECT_FALSE(table->isLastPage()) << "a full page: more may follow";

  ASSERT_TRUE(dragPastEnd(table));
  // Page 2 keeps the page size of 20, and its 3 rows bring the list to 23, the last page.
  ASSERT_TRUE(settleCommands(2));
  EXPECT_EQ(received("fundFlow").at(1).secondDic["page"], 2);
  EXPECT_EQ(received("fundFlow").at(1).secondDic["size"], 20);
  ASSERT_EQ(flow->transactionList().size(), 23u);
  EXPECT_TRUE(table->isLastPage());
  auto last = std::dynamic_pointer_cast<haldren::TransactionCell>(drive::showRow(table, {0, 22}));
  last->layoutIfNeeded();
  EXPECT_EQ(last->amountLabel()->text(), "￥7.00元");
}

// The list is as tall as the view was when it loaded, which the opaque
// navigation bar then shortens: scrolled to its end, the last row of the
// last page still shows whole above the screen's foot.
TEST_F(TransactionViewControllerTest, TheLastRowOfTheLastPageShowsWhole) {
  // Two pages: 20 rows, then 3, so the list ends on a short page.
  server().script("fundFlow", ScriptedAnswer::enciphered(flowAnswer(rows(20))));
  server().script("fundFlow", ScriptedAnswer::enciphered(flowAnswer(rows(3, "7.00"))));
  auto flow = open("全部记录", "30天");
  ASSERT_TRUE(settleCommands(1));
  auto table = flow->tableView();
  ASSERT_TRUE(dragPastEnd(table));
  ASSERT_TRUE(settleCommands(2));
  ASSERT_TRUE(table->isLastPage());
  // Scrolls on the main run loop to the largest offset, which brings the end of the list into
  // view.
  sys::RunLoop::main().turn([&] { table->setContentOffset(table->maximumContentOffset()); });
  drive::settle();

  // Row 22 is the last of the 23 rows: 20 from page 1 and 3 from page 2.
  auto last = table->ui::TableView::cellForRowAtIndexPath({0, 22});
  ASSERT_TRUE(last) << screenText();
  // The row must end inside the flow view, and the view must end inside the screen.
  EXPECT_LE(last->frameInWindow().maxY(), flow->view()->frameInWindow().maxY()) << screenText();
  EXPECT_LE(flow->view()->frameInWindow().maxY(), ui::Screen::main().bounds().size.height);
  ui::Finger finger;
  // Every visible label with text must be reachable by a finger; why() tells what blocked a miss.
  for (const auto& label : drive::findAll<ui::Label>(drive::Find(last))) {
    if (label->text().empty() || label->isHidden()) continue;
    EXPECT_TRUE(finger.landing(label)) << label->text() << ": " << finger.why();
  }
}

}  // namespace
