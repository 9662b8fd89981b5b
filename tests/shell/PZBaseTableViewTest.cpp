#include "shell/base/PZBaseTableView.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/driver/Dump.h"
#include "platform/ui/views/Animation.h"

namespace {

using haldren::PZBaseTableView;

// A table with sections of its own, as the settings and fund tables are.
class SectionedTable : public PZBaseTableView {
 public:
  SectionedTable(const ui::Rect& frame, ui::TableViewStyle style, long sections, long rows)
      : PZBaseTableView(frame, style), sections_(sections), rows_(rows) {}
  long numberOfSections(ui::TableView&) override { return sections_; }
  long numberOfRowsInSection(ui::TableView&, long) override { return rows_; }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath&) override {
    return std::make_shared<ui::TableViewCell>();
  }

 private:
  long sections_, rows_;
};

// A one-section table that shows `data`.
class ListTable : public PZBaseTableView {
 public:
  using PZBaseTableView::PZBaseTableView;
  int setUps = 0;
  int baseSetUpWhenOwnRan = 0;  // whether the base set-up had run (data source set)
  void createViews() override {
    PZBaseTableView::createViews();
    ++setUps;
    baseSetUpWhenOwnRan = dataSource() ? 1 : 0;
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath&) override {
    return std::make_shared<ui::TableViewCell>();
  }
};

class PZBaseTableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::RunLoop::main().useVirtualClock();
    ui::Animations::reset();
  }
  void TearDown() override {
    ui::Animations::reset();
    sys::RunLoop::main().reset();
  }

  // A list of `rows` rows of 44 points in a 300-point-high table, with the
  // refresh header and the load-more footer and counting blocks.
  std::shared_ptr<ListTable> pagedList(int rows) {
    auto table =
        PZBaseTableView::create<ListTable>(ui::Rect(0, 0, 320, 300), ui::TableViewStyle::Plain);
    sys::Value data = sys::Value::array();
    for (int i = 0; i < rows; ++i) data.push_back(i);
    table->setData(data);
    table->createRefreshView();
    table->setPullBlock([this] { ++pulls_; });
    table->setUpBlock([this] { ++ups_; });
    table->reloadData();
    table->layoutIfNeeded();
    return table;
  }
  static void scrollToEnd(ui::TableView& t) { t.setContentOffset(t.maximumContentOffset()); }

  int pulls_ = 0;
  int ups_ = 0;
};

TEST_F(PZBaseTableViewTest, IsItsOwnSourceAndDelegateClearAndWithoutIndicators) {
  auto table = PZBaseTableView::create(ui::Rect(0, 0, 375, 603), ui::TableViewStyle::Grouped);
  EXPECT_TRUE(table->dataSource().is(static_cast<ui::TableViewDataSource*>(table.get())));
  EXPECT_TRUE(table->delegate().is(static_cast<ui::TableViewDelegate*>(table.get())));
  EXPECT_EQ(table->backgroundColor(), ui::Color::clear());
  EXPECT_FALSE(table->showsHorizontalScrollIndicator());
  EXPECT_FALSE(table->showsVerticalScrollIndicator());
  // Built in code it keeps the platform's separators.
  EXPECT_EQ(table->separatorColor(), ui::Color::rgb255(200, 199, 204));
  EXPECT_FALSE(table->refreshHeader());
  EXPECT_FALSE(table->loadMoreFooter());
  EXPECT_FALSE(ui::RefreshHeader::of(*table));
  EXPECT_FALSE(ui::LoadMoreFooter::of(*table));
}

TEST_F(PZBaseTableViewTest, MadeInCodeASubclassGetsItsOwnSetUpOnceAfterTheBase) {
  auto table =
      PZBaseTableView::create<ListTable>(ui::Rect(0, 0, 375, 603), ui::TableViewStyle::Plain);
  EXPECT_EQ(table->setUps, 1);
  EXPECT_EQ(table->baseSetUpWhenOwnRan, 1);
  EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
  EXPECT_TRUE(table->dataSource().is(static_cast<ui::TableViewDataSource*>(table.get())));
  // Constructed alone it has the base set-up; its own runs when its maker asks.
  ListTable bare(ui::Rect(0, 0, 10, 10), ui::TableViewStyle::Plain);
  EXPECT_EQ(bare.setUps, 0);
  EXPECT_TRUE(bare.dataSource());
}

TEST_F(PZBaseTableViewTest, BuiltFromAnInterfaceFileItGetsGreySeparatorsAndItsOwnSetUp) {
  // As the interface file builds it: the constructor, then awakeFromNib().
  auto table = std::make_shared<ListTable>(ui::Rect(0, 0, 375, 603), ui::TableViewStyle::Plain);
  // What the interface file sets between the two steps stays: the base set-up
  // does not run again.
  table->setBackgroundColor(ui::Color::whiteColor());
  table->awakeFromNib();
  EXPECT_EQ(table->backgroundColor(), ui::Color::whiteColor());
  EXPECT_EQ(table->separatorColor(), ui::Color::gray());
  EXPECT_EQ(table->setUps, 1);
  EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
  EXPECT_TRUE(table->dataSource().is(static_cast<ui::TableViewDataSource*>(table.get())));
}

TEST_F(PZBaseTableViewTest, OnlyTheFirstSectionHasNoGapAbove) {
  for (auto style : {ui::TableViewStyle::Grouped, ui::TableViewStyle::Plain}) {
    auto table = PZBaseTableView::create<SectionedTable>(ui::Rect(0, 0, 375, 603), style, 3, 2);
    table->reloadData();
    const double tiny = std::numeric_limits<double>::min();
    EXPECT_EQ(table->heightForHeaderInSection(*table, 0), tiny);
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), tiny);
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 5);
    EXPECT_EQ(table->rectForHeaderInSection(2).height(), 5);
    // The first row starts at the top (no visible gap).
    EXPECT_LT(table->rectForRowAtIndexPath({0, 0}).y(), 1e-300);
  }
}

TEST_F(PZBaseTableViewTest, ARowPerEntryOfData) {
  auto table =
      PZBaseTableView::create<ListTable>(ui::Rect(0, 0, 375, 603), ui::TableViewStyle::Plain);
  EXPECT_EQ(table->numberOfRowsInSection(*table, 0), 0) << "no data yet";
  table->setData(sys::Value::parse(R"(["a", {"projectId": 7}, 3])"));
  table->reloadData();
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);
  table->setData(sys::Value::array());
  table->reloadData();
  EXPECT_EQ(table->numberOfRowsInSection(0), 0);
}

TEST_F(PZBaseTableViewTest, WithoutRefreshViewsThePagingCallsDoNothing) {
  auto table =
      PZBaseTableView::create<ListTable>(ui::Rect(0, 0, 320, 300), ui::TableViewStyle::Plain);
  table->setUpBlock([this] { ++ups_; });
  table->setIsLastPage(false);
  table->doneLoadingTableViewData();
  table->drag({0, -400});
  table->drag({0, 400});
  EXPECT_EQ(ups_, 0);
  EXPECT_FALSE(table->loadMoreFooter());
  EXPECT_FALSE(table->refreshHeader());
  EXPECT_FALSE(ui::LoadMoreFooter::of(*table));
  EXPECT_FALSE(ui::RefreshHeader::of(*table));
}

TEST_F(PZBaseTableViewTest, TheFooterButtonLoadsMoreOnceUntilTheAnswer) {
  auto table = pagedList(10);
  auto footer = table->loadMoreFooter();
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->frame().width(), 320);
  EXPECT_EQ(footer->frame().height(), 44);
  auto button = footer->button();
  EXPECT_EQ(button->currentTitle(), "上拉加载更多...");
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(footer->spinner()->isAnimating());

  ASSERT_TRUE(button->tap());
  EXPECT_EQ(ups_, 1);
  EXPECT_EQ(button->currentTitle(), "正在加载....");
  EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(footer->spinner()->isAnimating());
  // While it loads, neither a tap nor a drag asks again.
  EXPECT_FALSE(button->tap());
  scrollToEnd(*table);
  table->drag({0, -200});
  EXPECT_EQ(ups_, 1);

  // More pages to come: the footer is back.
  table->setIsLastPage(false);
  EXPECT_EQ(button->currentTitle(), "上拉加载更多...");
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(footer->spinner()->isAnimating());
  EXPECT_FALSE(footer->isHidden());
  ASSERT_TRUE(button->tap());
  EXPECT_EQ(ups_, 2);

  // The last page: hidden, and nothing asks any more.
  table->setIsLastPage(true);
  EXPECT_TRUE(footer->isHidden());
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(footer->spinner()->isAnimating());
  scrollToEnd(*table);
  table->drag({0, -200});
  EXPECT_EQ(ups_, 2);
}

TEST_F(PZBaseTableViewTest, ADragMoreThanFiftyPointsPastTheEndLoadsMore) {
  // With the platform's rubber band the content moves half the finger's
  // travel past the end: 90 points of finger are 45 past, 120 are 60.
  struct Case {
    double finger;
    int loads;
  };
  for (const Case& c : {Case{90, 0}, Case{120, 1}}) {
    ups_ = 0;
    auto table = pagedList(10);
    scrollToEnd(*table);
    table->drag({0, -c.finger});
    EXPECT_EQ(ups_, c.loads) << c.finger << "\n" << ui::dump(table);
  }
  // A short list counts from the bottom of the view.
  ups_ = 0;
  auto shortList = pagedList(2);
  shortList->drag({0, -120});
  EXPECT_EQ(ups_, 1);
}

TEST_F(PZBaseTableViewTest, APullRefreshesUntilTheScreenIsDone) {
  auto table = pagedList(10);
  auto header = table->refreshHeader();
  ASSERT_TRUE(header);
  table->drag({0, 80});  // 40 points of pull: not enough
  EXPECT_EQ(pulls_, 0);
  table->drag({0, 160});
  EXPECT_EQ(pulls_, 1);
  EXPECT_TRUE(header->isRefreshing());
  table->drag({0, 160});
  EXPECT_EQ(pulls_, 1) << "no second refresh while one runs";
  table->doneLoadingTableViewData();
  EXPECT_FALSE(header->isRefreshing());
  table->drag({0, 160});
  EXPECT_EQ(pulls_, 2);
}

TEST_F(PZBaseTableViewTest, BlocksSetLaterOrReplacedAreTheOnesThatRun) {
  auto table =
      PZBaseTableView::create<ListTable>(ui::Rect(0, 0, 320, 300), ui::TableViewStyle::Plain);
  table->createRefreshView();
  table->reloadData();
  // No blocks yet: a tap loads nothing but does not break.
  ASSERT_TRUE(table->loadMoreFooter()->button()->tap());
  table->setIsLastPage(false);
  int first = 0, second = 0;
  table->setUpBlock([&] { ++first; });
  table->setUpBlock([&] { ++second; });
  ASSERT_TRUE(table->loadMoreFooter()->button()->tap());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

}  // namespace
