// Pull-to-refresh headers and load-more footers on tables.
#include <gtest/gtest.h>

#include "platform/ui/lists/LoadMoreFooter.h"
#include "platform/ui/lists/RefreshHeader.h"
#include "platform/ui/lists/TableView.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace ui {
namespace {

using testing::ToolkitTest;

// A list screen as the screens build them: rows of 44 points, a header and
// a footer whose blocks hold the screen weakly and count pages.
class ListScreen : public ViewController, public TableViewDataSource {
 public:
  long rows = 10;
  int refreshes = 0;
  int loads = 0;
  std::shared_ptr<TableView> table;
  std::shared_ptr<RefreshHeader> header;
  std::shared_ptr<LoadMoreFooter> footer;
  LoadMoreFooter::Trigger trigger = LoadMoreFooter::Trigger::ReachEnd;

  void viewDidLoad() override {
    table = std::make_shared<TableView>(Rect{0, 0, 375, 300});
    table->registerClass<TableViewCell>("Row");
    table->setDataSource(this);
    view()->addSubview(table);
    header = RefreshHeader::attach(*table, this, &ListScreen::loadNewData);
    footer = LoadMoreFooter::attach(*table, this, &ListScreen::loadMoreData, trigger);
  }
  void loadNewData() { ++refreshes; }
  void loadMoreData() { ++loads; }

  long numberOfRowsInSection(TableView&, long) override { return rows; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, const IndexPath& p) override {
    auto cell = t.dequeueReusableCell("Row", p);
    cell->textLabel()->setText("row " + std::to_string(p.row));
    return cell;
  }
};

class RefreshTest : public ToolkitTest {
 protected:
  void open(LoadMoreFooter::Trigger trigger = LoadMoreFooter::Trigger::ReachEnd, long rows = 10) {
    screen = std::make_shared<ListScreen>();
    screen->trigger = trigger;
    screen->rows = rows;
    testing::show(screen);
  }
  std::shared_ptr<ListScreen> screen;
};

TEST_F(RefreshTest, TenRowsFireLoadMoreAtTheEndAndNotBefore) {
  open();
  auto table = screen->table;
  // 440 points of rows in a 300-point table, 44 more for the footer.
  EXPECT_EQ(screen->footer->frame(), (Rect{0, 440, 375, 44}));
  EXPECT_EQ(table->contentInset().bottom, 44);

  ASSERT_TRUE(testing::dragUp(table, 100));
  ASSERT_TRUE(testing::dragUp(table, 80));  // 4 points short of the footer's bottom
  EXPECT_EQ(screen->loads, 0);
  EXPECT_TRUE(testing::isShown("row 9"));

  ASSERT_TRUE(testing::scrollToEnd(table));
  EXPECT_EQ(screen->loads, 1);
  EXPECT_TRUE(screen->footer->isLoading());
  EXPECT_TRUE(testing::isShown("正在加载...."));
  EXPECT_FALSE(screen->footer->button()->isEnabled());
  EXPECT_TRUE(screen->footer->spinner()->isAnimating());

  // While it loads, reaching the end again starts nothing.
  ASSERT_TRUE(testing::scrollToEnd(table));
  EXPECT_EQ(screen->loads, 1);

  // The page came: ten more rows; the end is farther now.
  screen->rows = 20;
  table->reloadData();
  screen->footer->endLoading();
  testing::settle();
  EXPECT_EQ(screen->footer->frame().y(), 880);
  EXPECT_TRUE(testing::isShown("上拉加载更多..."));
  ASSERT_TRUE(testing::dragUp(table, 100));
  EXPECT_EQ(screen->loads, 1);
  ASSERT_TRUE(testing::scrollToEnd(table));
  EXPECT_EQ(screen->loads, 2);
}

TEST_F(RefreshTest, LastPageHidesTheFooterUntilItIsShownAgain) {
  open();
  auto table = screen->table;
  ASSERT_TRUE(testing::scrollToEnd(table));
  ASSERT_EQ(screen->loads, 1);
  screen->footer->setLastPage(true);
  testing::settle();
  EXPECT_TRUE(screen->footer->isHidden());
  EXPECT_EQ(table->contentInset().bottom, 0);
  EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y);
  ASSERT_TRUE(testing::scrollToEnd(table));
  ASSERT_TRUE(testing::scrollToEnd(table));
  EXPECT_EQ(screen->loads, 1);

  // A refresh shows it again.
  screen->footer->setLastPage(false);
  testing::settle();
  EXPECT_FALSE(screen->footer->isHidden());
  EXPECT_EQ(table->contentInset().bottom, 44);
  ASSERT_TRUE(testing::scrollToEnd(table));
  EXPECT_EQ(screen->loads, 2);

  // Hidden by setHidden() it stays quiet too.
  screen->footer->endLoading();
  screen->footer->setHidden(true);
  table->setContentOffset({0, 0});
  ASSERT_TRUE(testing::scrollToEnd(table));
  EXPECT_EQ(screen->loads, 2);
}

TEST_F(RefreshTest, TapOnTheFooterLoads) {
  open();
  ASSERT_TRUE(testing::scrollToEnd(screen->table));
  screen->footer->endLoading();
  testing::settle();
  ASSERT_TRUE(testing::tapText("上拉加载更多..."));
  EXPECT_EQ(screen->loads, 2);
}

TEST_F(RefreshTest, AShortListLoadsMoreOnADragUpwards) {
  open(LoadMoreFooter::Trigger::ReachEnd, 3);
  auto table = screen->table;
  ASSERT_TRUE(testing::pullToRefresh(table));  // downwards: a refresh, not a load
  EXPECT_EQ(screen->loads, 0);
  screen->header->endRefreshing();
  ASSERT_TRUE(testing::dragUp(table, 30));
  EXPECT_EQ(screen->loads, 1);
}

TEST_F(RefreshTest, DragPastTheEndTriggerNeedsMoreThanFiftyPoints) {
  open(LoadMoreFooter::Trigger::DragPastEnd);
  auto table = screen->table;
  double toEnd = table->maximumContentOffset().y;  // 184: the footer's bottom in view
  ASSERT_TRUE(testing::scrollToEnd(table));        // 10 points past: rubber band
  EXPECT_EQ(screen->loads, 0);
  // Past the end the list follows the finger at half speed: 90 points of
  // finger travel end 45 past, 110 end 55 past.
  table->setContentOffset({0, toEnd});
  ASSERT_TRUE(testing::dragUp(table, 90));
  EXPECT_EQ(screen->loads, 0);
  ASSERT_TRUE(testing::dragUp(table, 110));
  EXPECT_EQ(screen->loads, 1);
}

TEST_F(RefreshTest, PullRunsTheBlockAndEndRefreshingGivesTheInsetBack) {
  open();
  auto table = screen->table;
  EXPECT_EQ(screen->header->frame(), (Rect{0, -54, 375, 54}));

  // Pulled 50 points (100 of finger travel): not far enough.
  ASSERT_TRUE(testing::drag(table, {0, 100}));
  EXPECT_EQ(screen->refreshes, 0);
  EXPECT_EQ(table->contentOffset().y, 0);

  ASSERT_TRUE(testing::pullToRefresh(table));
  EXPECT_EQ(screen->refreshes, 1);
  EXPECT_TRUE(screen->header->isRefreshing());
  EXPECT_EQ(table->contentInset().top, 54);
  EXPECT_EQ(table->contentOffset().y, -54);  // the header stays in view
  EXPECT_TRUE(testing::isShown("加载中..."));

  // Pulling again while refreshing starts nothing.
  ASSERT_TRUE(testing::pullToRefresh(table));
  EXPECT_EQ(screen->refreshes, 1);

  screen->header->endRefreshing();
  testing::settle();
  EXPECT_FALSE(screen->header->isRefreshing());
  EXPECT_EQ(table->contentInset().top, 0);
  EXPECT_EQ(table->contentOffset().y, 0);
  ASSERT_TRUE(testing::pullToRefresh(table));
  EXPECT_EQ(screen->refreshes, 2);
}

TEST_F(RefreshTest, BeginRefreshingByCodeRunsTheBlockAtOnce) {
  open();
  screen->header->beginRefreshing();
  EXPECT_EQ(screen->refreshes, 1);
  screen->header->beginRefreshing();
  EXPECT_EQ(screen->refreshes, 1);
  EXPECT_EQ(screen->table->contentOffset().y, -54);
}

TEST_F(RefreshTest, HiddenHeaderTakesNoPulls) {
  open();
  screen->header->setHidden(true);
  ASSERT_TRUE(testing::pullToRefresh(screen->table));
  EXPECT_EQ(screen->refreshes, 0);
}

TEST_F(RefreshTest, BlocksHoldTheScreenWeakly) {
  open();
  std::weak_ptr<ListScreen> weak = screen;
  auto table = screen->table;
  auto footer = screen->footer;
  screen->header.reset();
  screen->footer.reset();
  testing::show(std::make_shared<ViewController>());
  screen.reset();
  EXPECT_TRUE(weak.expired());
  footer->beginLoading();  // the screen is gone: nothing runs, nothing breaks
  EXPECT_EQ(footer->loadCount(), 1);
}

TEST_F(RefreshTest, AttachingAgainReplacesAndRestoresTheInset) {
  open();
  auto table = screen->table;
  auto second = LoadMoreFooter::attach(*table, [] {});
  EXPECT_EQ(LoadMoreFooter::of(*table), second);
  EXPECT_EQ(table->contentInset().bottom, 44);
  EXPECT_EQ(screen->footer->superview(), nullptr);
}

}  // namespace
}  // namespace ui
