/*
 * Exercises a two-column drop-down filter menu through a screen that is its data source and
 * delegate. FilterScreen builds the menu when its view loads, answers the menu's column, row and
 * title queries from `columns`, and appends each chosen index path to `picks`. Each test gets a
 * freshly shown screen, so the menu exists and `picks` starts empty. The tests tap on-screen text
 * through the driver, then check the open column, the column titles, the row buttons and the
 * picks.
 */
#include "platform/ui/controls/DropDownMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UI.h"
#include "support/ui/Driver.h"

namespace {

namespace t = ui::testing;

class FilterScreen : public ui::ViewController,
                     public ui::DropDownMenuDataSource,
                     public ui::DropDownMenuDelegate {
 public:
  // The outer index is the menu column and the inner index the row; the tests tap these exact
  // strings, so changing one means changing the taps.
  std::vector<std::vector<std::string>> columns{
      {"全部记录", "充值记录", "提现记录", "投资记录", "收益记录", "回本记录"},
      {"30天", "90天", "半年", "一年", "全部"}};
  std::vector<ui::MenuIndexPath> picks;
  std::shared_ptr<ui::DropDownMenu> menu;

  void viewDidLoad() override {
    // Only the origin and a height of 40 are given here; the first test expects the bar to be 375
    // wide.
    menu = std::make_shared<ui::DropDownMenu>(ui::Point{0, 0}, 40);
    menu->setTextColor(ui::Color::black());
    menu->setIndicatorColor(ui::Color::gray());
    view()->addSubview(menu);
    menu->setDataSource(this);
    menu->setDelegate(this);
  }
  long numberOfColumnsInMenu(ui::DropDownMenu&) override {
    return static_cast<long>(columns.size());
  }
  long numberOfRowsInColumn(ui::DropDownMenu&, long column) override {
    return static_cast<long>(columns[static_cast<size_t>(column)].size());
  }
  // The path picks the list, then the title: {1, 3} gives "一年". Both indices are used unchecked,
  // so they must lie within `columns`.
  std::string titleForRowAtIndexPath(ui::DropDownMenu&, const ui::MenuIndexPath& p) override {
    return columns[static_cast<size_t>(p.column)][static_cast<size_t>(p.row)];
  }
  void didSelectRowAtIndexPath(ui::DropDownMenu&, const ui::MenuIndexPath& p) override {
    picks.push_back(p);
  }
};

class DropDownMenuTest : public t::ToolkitTest {
 protected:
  void SetUp() override {
    t::ToolkitTest::SetUp();
    screen_ = std::make_shared<FilterScreen>();
    t::show(screen_);
  }
  std::shared_ptr<FilterScreen> screen_;
};

TEST_F(DropDownMenuTest, TwoColumnsShowTheirFirstRowsInTheirColours) {
  auto& menu = *screen_->menu;
  EXPECT_EQ(menu.frame(), ui::Rect(0, 0, 375, 40));
  ASSERT_EQ(menu.numberOfColumns(), 2);
  EXPECT_EQ(menu.titleOfColumn(0), "全部记录");
  EXPECT_EQ(menu.titleOfColumn(1), "30天");
  for (auto& b : menu.columnButtons()) EXPECT_EQ(b->currentTitleColor(), ui::Color::black());
  for (auto& i : menu.indicators()) EXPECT_EQ(i->textColor(), ui::Color::gray());
  // The second column's button starts at 187.5, half of 375, so the bar is split evenly between
  // the two columns.
  EXPECT_EQ(menu.columnButtons()[1]->frame().x(), 187.5);
  EXPECT_EQ(menu.openColumn(), -1);
}

TEST_F(DropDownMenuTest, AChoiceInEitherColumnRetitlesItClosesTheListAndTellsTheDelegate) {
  struct Case {
    const char* column;
    const char* row;
    ui::MenuIndexPath path;
  } cases[] = {
      {"全部记录", "收益记录", {0, 4}}, {"30天", "一年", {1, 3}}, {"收益记录", "全部记录", {0, 0}}};
  // The cases run in order: the third taps "收益记录" because the first retitled column 0 to it, and
  // choosing row 0 puts "全部记录" back.
  for (const auto& c : cases) {
    ASSERT_TRUE(t::tapText(c.column)) << t::lastError();
    EXPECT_EQ(screen_->menu->openColumn(), c.path.column);
    ASSERT_TRUE(t::tapText(c.row)) << t::lastError();
    EXPECT_EQ(screen_->picks.back(), c.path);
    EXPECT_EQ(screen_->menu->titleOfColumn(c.path.column), c.row);
    EXPECT_EQ(screen_->menu->selectedRowInColumn(c.path.column), c.path.row);
    EXPECT_EQ(screen_->menu->openColumn(), -1);
    EXPECT_TRUE(screen_->menu->rowButtons().empty());
  }
  EXPECT_EQ(screen_->picks.size(), 3u);
  // Column 1 keeps the title from the second case even though the third case changed column 0.
  EXPECT_EQ(screen_->menu->titleOfColumn(1), "一年");
}

TEST_F(DropDownMenuTest, TheOpenListListsEveryRowUnderTheBarWithTheChoiceMarked) {
  ASSERT_TRUE(t::tapText("30天"));
  // Choosing "半年" retitles column 1 and closes the list, so tapping "半年" again reopens column 1
  // with row 2 selected.
  ASSERT_TRUE(t::tapText("半年"));
  ASSERT_TRUE(t::tapText("半年"));
  const auto& rows = screen_->menu->rowButtons();
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->currentTitle(), screen_->columns[1][i]);
    EXPECT_EQ(rows[i]->isSelected(), i == 2);
    // Rows stack 40 high, starting just under the 40-high bar: row 2 sits at 40 + 80 = 120.
    EXPECT_EQ(rows[i]->frameInWindow().y(), 40 + 40.0 * static_cast<double>(i));
  }
}

TEST_F(DropDownMenuTest, TheOpenColumnOrTheBackdropClosesTheListWithoutAChoice) {
  ASSERT_TRUE(t::tapText("全部记录"));
  ASSERT_TRUE(t::tap(screen_->menu->columnButtons()[0]));
  EXPECT_EQ(screen_->menu->openColumn(), -1);
  EXPECT_FALSE(t::isShown("提现记录"));
  ASSERT_TRUE(t::tapText("全部记录"));
  ASSERT_TRUE(t::tapPoint({200, 600}));  // below the list
  EXPECT_EQ(screen_->menu->openColumn(), -1);
  EXPECT_FALSE(t::isShown("提现记录"));
  // Opening the other column closes the first.
  ASSERT_TRUE(t::tapText("全部记录"));
  // Tapping the second column while the first is open switches the open list rather than closing
  // both.
  ASSERT_TRUE(t::tap(screen_->menu->columnButtons()[1]));
  EXPECT_EQ(screen_->menu->openColumn(), 1);
  EXPECT_FALSE(t::isShown("提现记录"));
  EXPECT_TRUE(t::isShown("90天"));
  // None of the closings above counts as a choice, so the delegate was never told.
  EXPECT_TRUE(screen_->picks.empty());
}

}  // namespace
