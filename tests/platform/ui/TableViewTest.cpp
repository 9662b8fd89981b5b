// Tables: what the table asks of its data source and delegate, where rows
// and sections stand, reuse, selection, swipe-to-delete and updates.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <map>
#include <stdexcept>

#include "platform/ui/driver/Finger.h"
#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextView.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace ui {
namespace {

using testing::ToolkitTest;

// A row cell that shows its record only in its layout pass, as the
// screens' cells do.
class BoundCell : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string model;
  int binds = 0;
  int reuses = 0;
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    textLabel()->setText(model);
    ++binds;
  }
  void prepareForReuse() override {
    TableViewCell::prepareForReuse();
    ++reuses;
  }
};

// Data source and delegate over a list of sections of texts. Even rows use
// the identifier "Even", odd rows "Odd".
class Rows : public Object, public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::vector<std::string>> sections;
  std::map<IndexPath, double> heights;
  std::map<long, double> headerHeights;
  std::map<long, std::string> headerTitles;
  bool editable = false;
  std::string deleteTitle = "Delete";
  bool deleteOnCommit = true;
  std::optional<IndexPath> redirect;
  bool cancelSelection = false;
  std::vector<std::string> indexTitles;

  long cellCalls = 0;
  long heightCalls = 0;
  std::vector<IndexPath> cellsAsked, selectedRows, deselectedRows, committed;
  std::vector<IndexPath> displayed;
  TableView* table = nullptr;
  // Run inside a cell request and a will-display call, for a data source
  // that changes the table from there.
  std::function<void(const IndexPath&)> onCell, onDisplay;

  long numberOfSections(TableView&) override { return static_cast<long>(sections.size()); }
  long numberOfRowsInSection(TableView&, long s) override {
    return static_cast<long>(sections[static_cast<std::size_t>(s)].size());
  }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, const IndexPath& p) override {
    ++cellCalls;
    cellsAsked.push_back(p);
    if (onCell) onCell(p);
    auto cell =
        std::dynamic_pointer_cast<BoundCell>(t.dequeueReusableCell(p.row % 2 ? "Odd" : "Even", p));
    cell->model = text(p);
    return cell;
  }
  std::optional<std::string> titleForHeaderInSection(TableView&, long s) override {
    if (auto it = headerTitles.find(s); it != headerTitles.end()) return it->second;
    return std::nullopt;
  }
  bool canEditRowAtIndexPath(TableView&, const IndexPath&) override { return editable; }
  void commitEditingStyle(TableView& t, TableViewCellEditingStyle, const IndexPath& p) override {
    committed.push_back(p);
    if (!deleteOnCommit) return;
    auto& rows = sections[static_cast<std::size_t>(p.section)];
    rows.erase(rows.begin() + p.row);
    t.deleteRows({p}, TableViewRowAnimation::Fade);
  }
  std::vector<std::string> sectionIndexTitles(TableView&) override { return indexTitles; }

  std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath& p) override {
    ++heightCalls;
    if (auto it = heights.find(p); it != heights.end()) return it->second;
    return std::nullopt;
  }
  std::optional<double> heightForHeaderInSection(TableView&, long s) override {
    if (auto it = headerHeights.find(s); it != headerHeights.end()) return it->second;
    return std::nullopt;
  }
  void willDisplayCell(TableView&, TableViewCell&, const IndexPath& p) override {
    displayed.push_back(p);
    if (onDisplay) onDisplay(p);
  }
  std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
    if (cancelSelection) return std::nullopt;
    return redirect ? *redirect : p;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
    selectedRows.push_back(p);
  }
  void didDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
    deselectedRows.push_back(p);
  }
  std::string titleForDeleteConfirmationButton(TableView&, const IndexPath&) override {
    return deleteTitle;
  }

  std::string text(const IndexPath& p) const {
    return sections[static_cast<std::size_t>(p.section)][static_cast<std::size_t>(p.row)];
  }
  static std::vector<std::string> numbered(const std::string& prefix, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
  }
};

class TableTest : public ToolkitTest {
 protected:
  // A 375 x 300 table on a screen of its own, with `rows` as data source and
  // delegate.
  std::shared_ptr<TableView> makeTable(TableViewStyle style = TableViewStyle::Plain) {
    screen = std::make_shared<ViewController>();
    testing::show(screen);
    auto t = std::make_shared<TableView>(Rect{0, 0, 375, 300}, style);
    rows->table = t.get();
    t->registerClass<BoundCell>("Even");
    t->registerClass<BoundCell>("Odd");
    t->setDataSource(rows);
    t->setDelegate(rows);
    screen->view()->addSubview(t);
    testing::settle();
    return t;
  }
  static std::string textOf(const std::shared_ptr<TableViewCell>& cell) {
    return cell ? cell->textLabel()->text() : "<no cell>";
  }

  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  std::shared_ptr<ViewController> screen;
};

TEST_F(TableTest, AsksForCellsOnlyOfTheRowsItsHeightShows) {
  rows->sections = {Rows::numbered("row ", 100)};
  auto table = makeTable();

  EXPECT_EQ(table->contentSize(), (Size{375, 4400}));
  EXPECT_EQ(rows->heightCalls, 100);  // every height, for the content size
  // 300 points of 44-point rows: rows 0 to 6.
  ASSERT_EQ(rows->cellCalls, 7);
  EXPECT_EQ(rows->cellsAsked.back(), (IndexPath{0, 6}));
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 7u);
  EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 6})), "row 6");
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 7}), nullptr);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 6})->frame(), (Rect{0, 264, 375, 44}));

  // A finger moving the list 440 points: rows 10 to 16 show.
  ASSERT_TRUE(testing::dragUp(table, 440));
  auto visible = table->indexPathsForVisibleRows();
  ASSERT_FALSE(visible.empty());
  EXPECT_EQ(visible.front(), (IndexPath{0, 10}));
  EXPECT_EQ(visible.back(), (IndexPath{0, 16}));
  EXPECT_TRUE(testing::isShown("row 12"));
  EXPECT_FALSE(testing::isShown("row 3"));
}

TEST_F(TableTest, ReuseHandsBackACellOfTheRightIdentifierBoundToItsNewRow) {
  rows->sections = {Rows::numbered("row ", 60)};
  auto table = makeTable();
  std::set<TableViewCell*> made;
  for (auto& c : table->visibleCells()) made.insert(c.get());

  ASSERT_TRUE(testing::dragUp(table, 1000));
  ASSERT_TRUE(testing::dragUp(table, 1000));
  long reused = 0;
  for (auto& p : table->indexPathsForVisibleRows()) {
    auto cell = std::dynamic_pointer_cast<BoundCell>(table->cellForRowAtIndexPath(p));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), p.row % 2 ? "Odd" : "Even") << p;
    EXPECT_EQ(cell->textLabel()->text(), rows->text(p)) << "bound in the layout pass";
    if (cell->reuses > 0) ++reused;
  }
  EXPECT_GT(reused, 0);
  // Far fewer cells exist than rows were shown.
  EXPECT_LE(
      table->reusePoolSize("Even") + table->reusePoolSize("Odd") + table->visibleCells().size(),
      20u);
}

TEST_F(TableTest, DequeueOfAnUnregisteredIdentifier) {
  auto table = std::make_shared<TableView>(Rect{0, 0, 375, 300});
  EXPECT_EQ(table->dequeueReusableCell("Nothing"), nullptr);
  EXPECT_THROW(table->dequeueReusableCell("Nothing", {0, 0}), std::logic_error);
  table->registerCellFactory(
      "Made", [] { return std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle); });
  auto cell = table->dequeueReusableCell("Made", {0, 0});
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), "Made");
  EXPECT_TRUE(cell->detailTextLabel());
}

TEST_F(TableTest, CellIsBoundAgainEachTimeItIsShown) {
  rows->sections = {{"a", "b"}};
  auto table = makeTable();
  auto cell = std::dynamic_pointer_cast<BoundCell>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->text(), "a");
  rows->sections[0][0] = "changed";
  table->reloadData();
  testing::settle();
  auto again = std::dynamic_pointer_cast<BoundCell>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->textLabel()->text(), "changed");
}

// Where sections and rows stand for the height rules of both styles.
TEST_F(TableTest, SectionAndRowPlacesFollowTheHeightRules) {
  struct Case {
    const char* name;
    TableViewStyle style;
    std::map<long, double> headerHeights;
    std::map<long, std::string> titles;
    double section1Top;  // y of section 1's header
    double row10Y;       // y of row (1, 0)
  };
  // Sections of 2 rows of 44.
  const Case cases[] = {
      {"plain, nothing given: no headers", TableViewStyle::Plain, {}, {}, 88, 88},
      {"plain, a title gives 22", TableViewStyle::Plain, {}, {{1, "B"}}, 88, 110},
      {"plain, answer 0 is 0", TableViewStyle::Plain, {{0, 0}, {1, 0}}, {}, 88, 88},
      {"grouped defaults: 10 header, 10 footer", TableViewStyle::Grouped, {}, {}, 108, 118},
      {"grouped, 0 counts as no answer", TableViewStyle::Grouped, {{0, 0}, {1, 0}}, {}, 108, 118},
      {"grouped, smallest positive first, 5 after",
       TableViewStyle::Grouped,
       {{0, DBL_MIN}, {1, 5}},
       {},
       98 + DBL_MIN,
       103 + DBL_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rows = std::make_shared<Rows>();
    rows->sections = {{"a", "b"}, {"c", "d"}};
    rows->headerHeights = c.headerHeights;
    rows->headerTitles = c.titles;
    auto table = makeTable(c.style);
    EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(1).y(), c.section1Top);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({1, 0}).y(), c.row10Y);
    if (!c.titles.empty()) {
      auto header =
          std::dynamic_pointer_cast<TableViewHeaderFooterView>(table->headerViewForSection(1));
      ASSERT_TRUE(header);
      EXPECT_EQ(header->textLabel()->text(), "B");
      EXPECT_EQ(header->frame(), (Rect{0, 88, 375, 22}));
    }
  }
}

TEST_F(TableTest, RowHeightsAndTableHeaderView) {
  rows->sections = {{"a", "b", "c"}};
  rows->heights = {{{0, 1}, 100}};
  auto table = makeTable();
  auto header = std::make_shared<View>(Rect{0, 0, 10, 60});
  table->setTableHeaderView(header);
  testing::settle();
  EXPECT_EQ(header->frame(), (Rect{0, 0, 375, 60}));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), (Rect{0, 60, 375, 44}));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (Rect{0, 104, 375, 100}));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), (Rect{0, 204, 375, 44}));
  EXPECT_EQ(table->contentSize().height, 248);
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 150}), (IndexPath{0, 1}));
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 30}), std::nullopt);
}

TEST_F(TableTest, TapSelectsTheRowAndDeselectsThePreviousOne) {
  rows->sections = {Rows::numbered("row ", 30)};
  auto table = makeTable();

  ASSERT_TRUE(testing::tapText("row 2"));  // a finger on the cell's label
  EXPECT_EQ(rows->selectedRows, (std::vector<IndexPath>{{0, 2}}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());

  ASSERT_TRUE(testing::tapRow(table, {0, 25}));  // scrolled into view first
  EXPECT_EQ(rows->selectedRows.back(), (IndexPath{0, 25}));
  EXPECT_EQ(rows->deselectedRows, (std::vector<IndexPath>{{0, 2}}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 25}));

  // A row selected again comes back selected when it scrolls into view.
  table->scrollToRowAtIndexPath({0, 0}, TableViewScrollPosition::Top, false);
  table->selectRowAtIndexPath(IndexPath{0, 1}, false, TableViewScrollPosition::None);
  EXPECT_EQ(rows->selectedRows.size(), 2u) << "selection by code tells no delegate";
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}}));
}

TEST_F(TableTest, WillSelectMayRedirectOrCancel) {
  rows->sections = {{"a", "b", "c"}};
  auto table = makeTable();
  rows->redirect = IndexPath{0, 0};
  ASSERT_TRUE(testing::tapRow(table, {0, 2}));
  EXPECT_EQ(rows->selectedRows, (std::vector<IndexPath>{{0, 0}}));
  rows->redirect.reset();
  rows->cancelSelection = true;
  ASSERT_TRUE(testing::tapRow(table, {0, 1}));
  EXPECT_EQ(rows->selectedRows.size(), 1u);
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 0}));
}

TEST_F(TableTest, MultipleSelectionTogglesRows) {
  rows->sections = {{"a", "b", "c"}};
  auto table = makeTable();
  table->setAllowsMultipleSelection(true);
  ASSERT_TRUE(testing::tapRow(table, {0, 0}));
  ASSERT_TRUE(testing::tapRow(table, {0, 2}));
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 0}, {0, 2}}));
  ASSERT_TRUE(testing::tapRow(table, {0, 0}));
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}}));
  EXPECT_EQ(rows->deselectedRows, (std::vector<IndexPath>{{0, 0}}));
}

TEST_F(TableTest, NoSelectionWhenSwitchedOff) {
  rows->sections = {{"a"}};
  auto table = makeTable();
  table->setAllowsSelection(false);
  EXPECT_FALSE(testing::tapRow(table, {0, 0}));
  EXPECT_TRUE(rows->selectedRows.empty());
}

TEST_F(TableTest, SwipeToDeleteCommitsThatRow) {
  rows->sections = {{"a", "b", "c", "d"}};
  rows->editable = true;
  rows->deleteTitle = "删除";
  auto table = makeTable();
  auto cellC = table->cellForRowAtIndexPath({0, 2});
  auto cellD = table->cellForRowAtIndexPath({0, 3});

  ASSERT_TRUE(testing::swipeToDelete(table, {0, 1}));
  EXPECT_TRUE(testing::isShown("删除"));
  EXPECT_TRUE(rows->committed.empty()) << "a swipe alone deletes nothing";
  ASSERT_TRUE(testing::confirmDelete(table));
  EXPECT_EQ(rows->committed, (std::vector<IndexPath>{{0, 1}}));
  EXPECT_FALSE(testing::isShown("删除"));

  // The rows below moved up and kept their cells.
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), cellC);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), cellD);
  EXPECT_EQ(cellC->frame().y(), 44);
  ASSERT_FALSE(table->updateLog().empty());
  const TableUpdate& u = table->updateLog().back();
  EXPECT_EQ(u.kind, TableUpdate::Kind::DeleteRows);
  EXPECT_EQ(u.rows, (std::vector<IndexPath>{{0, 1}}));
  EXPECT_EQ(u.animation, TableViewRowAnimation::Fade);

  // The next swipe on what is now row 1 commits row 1 again: "c".
  ASSERT_TRUE(testing::swipeToDelete(table, {0, 1}));
  ASSERT_TRUE(testing::confirmDelete(table));
  EXPECT_EQ(rows->sections[0], (std::vector<std::string>{"a", "d"}));
}

TEST_F(TableTest, SwipeNeedsAnEditableRowAndATapElsewhereCancels) {
  rows->sections = {{"a", "b"}};
  auto table = makeTable();
  EXPECT_FALSE(testing::swipeToDelete(table, {0, 0}));
  EXPECT_FALSE(testing::isShown("Delete"));

  rows->editable = true;
  ASSERT_TRUE(testing::swipeToDelete(table, {0, 0}));
  EXPECT_TRUE(testing::isShown("Delete"));
  ASSERT_TRUE(testing::tapText("b"));
  EXPECT_FALSE(testing::isShown("Delete"));
  EXPECT_TRUE(rows->selectedRows.empty()) << "the tap only hid the confirmation";
  EXPECT_TRUE(rows->committed.empty());
}

// A flick moves a list by what a finger reaches of it, between the bars
// drawn over its top and its foot: the row the foot's bar cuts comes whole
// under the top's bar, and back down the row the top's bar cut comes whole
// over the foot's. Where the flick reaches the top it bounces there.
TEST_F(TableTest, AFlickBringsTheRowABarCutsWholeToTheOtherBar) {
  rows->sections = {Rows::numbered("row ", 40)};
  auto table = makeTable();
  for (const Rect& frame : {Rect{0, 0, 375, 30}, Rect{0, 270, 375, 30}})
    screen->view()->addSubview(std::make_shared<View>(frame));
  Finger finger;
  const auto reached = finger.reachedSpan(*table);
  ASSERT_TRUE(reached);
  EXPECT_EQ(reached->top, 30);
  EXPECT_EQ(reached->bottom, 270);

  auto rowInWindow = [&](long row) {
    auto cell = table->cellForRowAtIndexPath({0, row});
    return cell ? cell->frameInWindow() : Rect{};
  };
  struct Step {
    unsigned direction;
    double offset;
    long row;    // the row brought whole to the near edge
    bool atTop;  // its top under the top bar, else its foot over the foot's
  };
  const Step steps[] = {
      {SwipeDirection::Up, 234, 6, true},      // row 6 (264-308) was cut at 270
      {SwipeDirection::Up, 454, 11, true},     // row 11 (484-528) at 504
      {SwipeDirection::Down, 214, 10, false},  // row 10 (440-484) ended at the top bar
      {SwipeDirection::Down, 0, 0, true},      // the top: back to it
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.offset);
    ASSERT_TRUE(testing::swipe(table, step.direction)) << testing::lastError();
    testing::settle();
    EXPECT_EQ(table->contentOffset().y, step.offset);
    const Rect row = rowInWindow(step.row);
    if (step.atTop) {
      EXPECT_EQ(row.y(), step.offset == 0 ? 0 : 30);
    } else {
      EXPECT_EQ(row.maxY(), 270);
    }
  }
}

// A swipe moves the nearest scroll view under the finger that can scroll
// that way: an input holding a short text does not, a list of rows that
// deletes none does not sideways, the pager around it does.
TEST_F(TableTest, ASwipeMovesTheScrollViewUnderTheFingerThatScrollsThatWay) {
  rows->sections = {{}};
  for (int i = 0; i < 40; ++i) rows->sections[0].push_back("r" + std::to_string(i));
  auto table = makeTable();
  auto pager = std::make_shared<ScrollView>(Rect{0, 0, 375, 300});
  pager->setPagingEnabled(true);
  pager->setContentSize({375 * 3, 300});
  screen->view()->addSubview(pager);
  table->removeFromSuperview();
  pager->addSubview(table);
  auto input = std::make_shared<TextView>(Rect{10, 10, 200, 44});
  input->setText("短");
  table->addSubview(input);
  auto outside = std::make_shared<Label>(Rect{10, 400, 200, 30});
  outside->setText("外面");
  screen->view()->addSubview(outside);
  testing::settle();

  ASSERT_TRUE(testing::swipe(input, SwipeDirection::Up)) << testing::lastError();
  EXPECT_GT(table->contentOffset().y, 0);
  EXPECT_EQ(input->contentOffset().y, 0);
  // A row of a list that deletes none, now on screen.
  auto row = table->cellForRowAtIndexPath({0, 10});
  ASSERT_TRUE(row);
  ASSERT_TRUE(testing::swipe(row, SwipeDirection::Left)) << testing::lastError();
  testing::settle();
  EXPECT_EQ(pager->contentOffset().x, 375);
  EXPECT_EQ(table->contentOffset().x, 0);
  EXPECT_FALSE(testing::swipe(outside, SwipeDirection::Up));
  EXPECT_NE(testing::lastError().find("nothing under Label \"外面\" scrolls that way"),
            std::string::npos)
      << testing::lastError();
}

TEST_F(TableTest, APlainLeftSwipeOnAnEditableRowShowsTheConfirmation) {
  rows->sections = {{"a", "b"}};
  auto table = makeTable();
  auto cell = table->cellForRowAtIndexPath({0, 1});
  // Nothing editable: the swipe goes on to what lies under the table.
  ASSERT_TRUE(table->gestureRecognizers().size() == 1);
  EXPECT_FALSE(table->gestureRecognizers()[0]->isEnabled());

  rows->editable = true;
  table->reloadData();
  testing::settle();
  cell = table->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(testing::swipe(cell, SwipeDirection::Left));
  EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), (IndexPath{0, 1}));
  ASSERT_TRUE(testing::tapText("Delete"));
  EXPECT_EQ(rows->committed, (std::vector<IndexPath>{{0, 1}}));
}

TEST_F(TableTest, AnUpdateThatDisagreesWithTheDataSourceThrows) {
  rows->sections = {{"a", "b", "c"}};
  auto table = makeTable();
  EXPECT_THROW(table->deleteRows({{0, 1}}, TableViewRowAnimation::Fade), std::logic_error);
  EXPECT_THROW(table->deleteRows({{0, 7}}, TableViewRowAnimation::Fade), std::logic_error);
  // The table is whole again afterwards.
  EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 2})), "c");
}

TEST_F(TableTest, BatchedUpdatesMapRowsAndSelection) {
  rows->sections = {{"a", "b", "c", "d"}};
  auto table = makeTable();
  table->selectRowAtIndexPath(IndexPath{0, 3}, false, TableViewScrollPosition::None);
  auto cellC = table->cellForRowAtIndexPath({0, 2});
  long asked = rows->cellCalls;

  // Delete "b" (old row 1), insert "x" and "y" at the top (new rows 0, 1).
  rows->sections[0] = {"x", "y", "a", "c", "d"};
  table->performBatchUpdates([&] {
    table->deleteRows({{0, 1}}, TableViewRowAnimation::Left);
    table->insertRows({{0, 0}, {0, 1}}, TableViewRowAnimation::Top);
  });
  testing::settle();
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), cellC);
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 4}));
  EXPECT_EQ(rows->cellCalls - asked, 2) << "only the new rows are asked for";
  EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 0})), "x");
  for (auto& u : table->updateLog()) {
    if (u.kind != TableUpdate::Kind::ReloadData) {
      EXPECT_TRUE(u.batched);
    }
  }
}

// A batch that throws takes back only what it queued itself.
TEST_F(TableTest, AThrowingBatchInsideAnotherKeepsTheOuterBatchsUpdates) {
  rows->sections = {{"a", "b"}};
  auto table = makeTable();

  table->beginUpdates();
  rows->sections[0].push_back("c");
  table->insertRows({{0, 2}}, TableViewRowAnimation::Fade);
  EXPECT_THROW(table->performBatchUpdates([&] {
    table->deleteRows({{0, 0}}, TableViewRowAnimation::Fade);
    throw std::runtime_error("the changes failed half way");
  }),
               std::runtime_error);
  table->endUpdates();
  EXPECT_EQ(table->numberOfRowsInSection(0), 3) << "the data source answers 3";
  EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 0})), "a");
  EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 2})), "c");

  rows->sections[0].push_back("d");
  EXPECT_NO_THROW(table->insertRows({{0, 3}}, TableViewRowAnimation::Fade));
  EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 3})), "d");

  // Alone, a batch that throws leaves no batch open: the next update
  // applies at once.
  EXPECT_THROW(table->performBatchUpdates([&] {
    table->beginUpdates();
    throw std::runtime_error("the changes failed inside a batch of their own");
  }),
               std::runtime_error);
  rows->sections[0].erase(rows->sections[0].begin());
  table->deleteRows({{0, 0}}, TableViewRowAnimation::Fade);
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);
  EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 0})), "b");
}

// A data source may change the table from inside the calls a layout pass
// makes; the cells read back right after are those of the change.
TEST_F(TableTest, CellsReadBackFollowAChangeMadeDuringTheLayoutPass) {
  rows->sections = {Rows::numbered("row ", 40)};
  auto table = makeTable();

  // A cell request that finds the list has changed and reloads it.
  bool changed = false;
  rows->onCell = [&](const IndexPath&) {
    if (changed) return;
    changed = true;
    rows->sections = {Rows::numbered("new ", 3)};
    table->reloadData();
  };
  table->reloadData();
  std::vector<std::string> texts;
  for (auto& cell : table->visibleCells()) texts.push_back(textOf(cell));
  EXPECT_EQ(texts, (std::vector<std::string>{"new 0", "new 1", "new 2"}));

  // A row that scrolls the table when it shows: the rows of the new offset
  // are on screen.
  rows->sections = {Rows::numbered("row ", 40)};
  rows->onDisplay = [&](const IndexPath& p) {
    if (p.row == 0) table->setContentOffset({0, 440});
  };
  table->reloadData();
  auto visible = table->indexPathsForVisibleRows();
  ASSERT_FALSE(visible.empty());
  EXPECT_EQ(visible.front(), (IndexPath{0, 10}));
  EXPECT_EQ(visible.back(), (IndexPath{0, 16}));
  rows->onDisplay = nullptr;

  // A data source that reloads from every cell request never settles: the
  // read returns, and the next layout pass shows the list once it stops.
  int reloads = 0;
  rows->onCell = [&](const IndexPath&) {
    ++reloads;
    table->reloadData();
  };
  table->reloadData();
  table->visibleCells();
  EXPECT_GT(reloads, 1);
  rows->onCell = nullptr;
  testing::settle();
  EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 10})), "row 10");
  EXPECT_TRUE(testing::isShown("row 12"));
}

TEST_F(TableTest, ReloadRowsAsksForThoseCellsAgain) {
  rows->sections = {{"a", "b", "c"}};
  auto table = makeTable();
  auto cellA = table->cellForRowAtIndexPath({0, 0});
  rows->sections[0][1] = "B";
  table->reloadRows({{0, 1}}, TableViewRowAnimation::None);
  EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 1})), "B");
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), cellA);
}

TEST_F(TableTest, ScrollToRowPositions) {
  rows->sections = {Rows::numbered("row ", 20)};  // 880 high in a 300-point table
  auto table = makeTable();
  struct Case {
    IndexPath row;
    TableViewScrollPosition position;
    double startY;
    double expectedY;
  };
  const Case cases[] = {
      {{0, 5}, TableViewScrollPosition::Top, 0, 220},
      {{0, 5}, TableViewScrollPosition::Bottom, 0, 0},  // 264 - 300 clamps to 0
      {{0, 10}, TableViewScrollPosition::Bottom, 0, 184},
      {{0, 10}, TableViewScrollPosition::Middle, 0, 312},
      {{0, 19}, TableViewScrollPosition::Top, 0, 580},   // clamped to the end
      {{0, 3}, TableViewScrollPosition::None, 0, 0},     // already visible
      {{0, 12}, TableViewScrollPosition::None, 0, 272},  // comes in at the bottom
      {{0, 2}, TableViewScrollPosition::None, 400, 88},  // comes in at the top
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.row) + " from " + std::to_string(c.startY));
    table->setContentOffset({0, c.startY});
    table->scrollToRowAtIndexPath(c.row, c.position, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, c.expectedY);
  }
  EXPECT_THROW(table->scrollToRowAtIndexPath({0, 20}, TableViewScrollPosition::Top, false),
               std::out_of_range);
  EXPECT_THROW(table->scrollToRowAtIndexPath({1, 0}, TableViewScrollPosition::Top, false),
               std::out_of_range);
}

TEST_F(TableTest, SectionIndexScrollsToItsSection) {
  rows->sections = {Rows::numbered("a", 5), Rows::numbered("b", 5), Rows::numbered("c", 5)};
  rows->headerTitles = {{0, "A"}, {1, "B"}, {2, "C"}};
  rows->indexTitles = {"A", "B", "C"};
  auto table = makeTable();
  EXPECT_EQ(table->sectionIndexTitles(), rows->indexTitles);
  ASSERT_TRUE(testing::tapSectionIndex(table, 1));
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 242);  // 22 + 5 x 44
  EXPECT_FALSE(testing::tapSectionIndex(table, 3));
}

// The index stays on the right edge as the list scrolls, without being built
// again, and is built again for new titles or a new height.
TEST_F(TableTest, SectionIndexFollowsTheScrollAndItsTitles) {
  rows->sections = {Rows::numbered("a", 10), Rows::numbered("b", 10)};
  rows->indexTitles = {"A", "B"};
  auto table = makeTable();
  auto indexView = [&]() -> ViewPtr {
    for (auto& v : table->subviews())
      if (v->dumpDetails().starts_with(" index=")) return v;
    return nullptr;
  };
  auto index = indexView();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->dumpDetails(), " index=A,B");
  ASSERT_FALSE(index->subviews().empty());
  auto firstLabel = index->subviews().front();

  ASSERT_TRUE(testing::dragUp(table, 300));
  EXPECT_EQ(index->frame(), (Rect{360, 300, 15, 300}));
  EXPECT_EQ(index->subviews().front(), firstLabel);

  rows->indexTitles = {"X", "Y", "Z"};
  table->reloadData();
  table->setFrame({0, 0, 375, 200});
  testing::settle();
  index = indexView();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->dumpDetails(), " index=X,Y,Z");
  ASSERT_EQ(index->subviews().size(), 3u);
  EXPECT_EQ(index->subviews().front()->frame(), (Rect{0, 79, 15, 14}));  // (200 - 3 x 14) / 2
}

TEST_F(TableTest, DataSourceWithoutACellIsAnError) {
  class NoCells : public Object, public TableViewDataSource {
   public:
    long numberOfRowsInSection(TableView&, long) override { return 1; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override {
      return nullptr;
    }
  };
  auto source = std::make_shared<NoCells>();
  auto table = std::make_shared<TableView>(Rect{0, 0, 375, 300});
  table->setDataSource(source);
  EXPECT_THROW(table->visibleCells(), std::logic_error);
}

TEST_F(TableTest, DefaultCellStylesLayOutTheirLabels) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "v");
  cell->setFrame({0, 0, 375, 44});
  cell->textLabel()->setText("余额");
  cell->detailTextLabel()->setText("100");
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->contentView()->frame(), (Rect{0, 0, 342, 44}));
  double w = std::ceil(TextMeasurer::width("100", Font::system(17)));
  EXPECT_EQ(cell->detailTextLabel()->frame(), (Rect{327 - w, 0, w, 44}));
  EXPECT_EQ(cell->textLabel()->frame().x(), 15);

  auto plain = std::make_shared<TableViewCell>();
  EXPECT_EQ(plain->detailTextLabel(), nullptr);
}

}  // namespace
}  // namespace ui
