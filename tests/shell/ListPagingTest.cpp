// The one paging rule of every list, on its own and on a base table.
#include "shell/command/ListPaging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "shell/base/PZBaseTableView.h"

namespace {

using haldren::ListPaging;
using PageOutcome = ListPaging::Outcome;

// One step of a list's life: a request made, then maybe answered.
struct Step {
  enum Kind { Refresh, More, AnswerLast, AnswerEarlier, FailLast } kind;
  std::size_t rows = 0;  // rows in the answer
};

struct PagingCase {
  const char* name;
  std::vector<Step> steps;
  PageOutcome lastOutcome;
  int page;       // the last page applied after the steps
  bool lastPage;  // whether the footer is gone
  int nextAsk;    // the page more() asks for next
};

class ListPagingRule : public ::testing::TestWithParam<PagingCase> {};

TEST_P(ListPagingRule, PageAdvancesOnlyWithItsRows) {
  const auto& c = GetParam();
  ListPaging paging(10);
  std::vector<ListPaging::Request> sent;
  PageOutcome outcome = PageOutcome::Stale;
  for (const auto& step : c.steps) {
    switch (step.kind) {
      case Step::Refresh:
        sent.push_back(paging.refresh());
        break;
      case Step::More:
        sent.push_back(paging.more());
        break;
      case Step::AnswerLast:
        outcome = paging.apply(sent.back(), step.rows);
        break;
      case Step::AnswerEarlier:
        outcome = paging.apply(sent[sent.size() - 2], step.rows);
        break;
      case Step::FailLast:  // no rows reach apply()
        break;
    }
  }
  EXPECT_EQ(outcome, c.lastOutcome);
  EXPECT_EQ(paging.page(), c.page);
  EXPECT_EQ(paging.isLastPage(), c.lastPage);
  EXPECT_EQ(paging.more().page, c.nextAsk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListPagingRule,
    ::testing::Values(
        PagingCase{"fullPageKeepsTheFooter",
                   {{Step::Refresh}, {Step::AnswerLast, 10}},
                   PageOutcome::Replace,
                   1,
                   false,
                   2},
        PagingCase{"shortPageIsTheLast",
                   {{Step::Refresh}, {Step::AnswerLast, 10}, {Step::More}, {Step::AnswerLast, 3}},
                   PageOutcome::Append,
                   2,
                   true,
                   3},
        PagingCase{"emptyFirstPageEmptiesTheList",
                   {{Step::Refresh}, {Step::AnswerLast, 0}},
                   PageOutcome::Replace,
                   1,
                   true,
                   2},
        PagingCase{"emptyLaterPageEndsAndKeepsTheRows",
                   {{Step::Refresh}, {Step::AnswerLast, 10}, {Step::More}, {Step::AnswerLast, 0}},
                   PageOutcome::Append,
                   1,
                   true,
                   2},
        PagingCase{"lateLoadMoreAfterARefreshIsDropped",
                   {{Step::Refresh},
                    {Step::AnswerLast, 10},
                    {Step::More},
                    {Step::Refresh},
                    {Step::AnswerEarlier, 10}},
                   PageOutcome::Stale,
                   0,
                   false,
                   1},
        // The first page of the previous filter or pull-down: the same page
        // number, an older list.
        PagingCase{"anOlderRefreshsAnswerIsDropped",
                   {{Step::Refresh}, {Step::Refresh}, {Step::AnswerEarlier, 10}},
                   PageOutcome::Stale,
                   0,
                   false,
                   1},
        PagingCase{"theRefreshAnsweredAfterTheDroppedPageApplies",
                   {{Step::Refresh},
                    {Step::AnswerLast, 10},
                    {Step::More},
                    {Step::Refresh},
                    {Step::AnswerEarlier, 10},
                    {Step::AnswerLast, 4}},
                   PageOutcome::Replace,
                   1,
                   true,
                   2},
        PagingCase{"failedLoadMoreAsksTheSamePageAgain",
                   {{Step::Refresh}, {Step::AnswerLast, 10}, {Step::More}, {Step::FailLast}},
                   PageOutcome::Replace,
                   1,
                   false,
                   2},
        PagingCase{"thePageAskedAgainAppliesOnce",
                   {{Step::Refresh},
                    {Step::AnswerLast, 10},
                    {Step::More},
                    {Step::More},
                    {Step::AnswerLast, 10},
                    {Step::AnswerEarlier, 10}},
                   PageOutcome::Stale,
                   2,
                   false,
                   3}),
    [](const auto& info) { return std::string(info.param.name); });

// A page takes at most a page of rows from an answer, however many it holds.
TEST(ListPagingRowsTest, APageTakesAtMostAPageOfRows) {
  auto answerOf = [](std::size_t elements) {
    sys::Value answer = sys::Value::array();
    for (std::size_t i = 0; i < elements; ++i) answer.push_back(sys::Value::object());
    return answer;
  };
  struct Case {
    sys::Value answer;
    std::size_t first;
    std::size_t end;
  };
  const Case cases[] = {
      {answerOf(2 + 3), 2, 5},        // a short page: all of it
      {answerOf(2 + 10), 2, 12},      // exactly a page
      {answerOf(2 + 100000), 2, 12},  // far more than asked for: one page
      {answerOf(1 + 11), 1, 11},      // rows from element 1
      {answerOf(1), 2, 2},            // header only
      {answerOf(0), 2, 2},            // empty
      {sys::Value::object(), 2, 2},   // not a list: no rows
      {sys::Value(), 2, 2},           // null: no rows
  };
  const ListPaging paging(10);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.answer.size()) + " from " + std::to_string(c.first));
    EXPECT_EQ(paging.rowsEnd(c.answer, c.first), c.end);
  }
}

class PagingTable : public haldren::PZBaseTableView {
 public:
  using PZBaseTableView::PZBaseTableView;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath&) override {
    return std::make_shared<ui::TableViewCell>();
  }
};

class ListPagingTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::ResetList::runAll();
    sys::RunLoop::main().useVirtualClock();
    table = haldren::PZBaseTableView::create<PagingTable>(ui::Rect(0, 0, 320, 300),
                                                          ui::TableViewStyle::Plain);
    table->createRefreshView();
  }
  void TearDown() override { sys::ResetList::runAll(); }
  std::shared_ptr<PagingTable> table;
};

TEST_F(ListPagingTableTest, FinishEndsHeaderAndFooterOnEveryCompletion) {
  ListPaging paging(10);
  table->refreshHeader()->beginRefreshing();
  const auto first = paging.refresh();
  paging.apply(first, 10);
  paging.finish(*table);
  EXPECT_FALSE(table->refreshHeader()->isRefreshing());
  EXPECT_FALSE(table->isLastPage()) << "a full page leaves the footer";

  // A failed load-more ends the footer's loading and keeps it for another try.
  table->loadMoreFooter()->beginLoading();
  const auto more = paging.more();
  paging.finish(*table);
  EXPECT_FALSE(table->loadMoreFooter()->isLoading());
  EXPECT_FALSE(table->isLastPage());
  EXPECT_EQ(paging.more().page, more.page);

  table->loadMoreFooter()->beginLoading();
  paging.apply(more, 2);
  paging.finish(*table);
  EXPECT_FALSE(table->loadMoreFooter()->isLoading());
  EXPECT_TRUE(table->isLastPage()) << "a short page ends the list";

  // A new refresh brings the footer back once its full first page is applied.
  paging.apply(paging.refresh(), 10);
  paging.finish(*table);
  EXPECT_FALSE(table->isLastPage());
}

}  // namespace
