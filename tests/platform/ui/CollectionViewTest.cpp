// Collections with the flow layout, pickers and switches.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/lists/CollectionView.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace ui {
namespace {

using testing::ToolkitTest;

// The label's text is what isShown and tapText find on screen.
class Thumb : public CollectionViewCell {
 public:
  Thumb() : label(std::make_shared<Label>(Rect{0, 30, 80, 20})) {
    contentView()->addSubview(label);
  }
  std::shared_ptr<Label> label;
};

class Grid : public Object, public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  // One section of 23 items unless a test sets other counts.
  std::vector<long> counts{23};
  // Sizes given here override the layout's itemSize. Any other index path returns nullopt and gets
  // itemSize.
  std::map<IndexPath, Size> sizes;
  bool allowSelect = true;
  long cellCalls = 0;
  std::vector<IndexPath> selected, deselected;
  bool headers = false;
  std::string prefix = "item ";
  std::function<void()> onCell;  // run inside a cell request

  long numberOfSections(CollectionView&) override { return static_cast<long>(counts.size()); }
  long numberOfItemsInSection(CollectionView&, long s) override {
    return counts[static_cast<std::size_t>(s)];
  }
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& c,
                                                             const IndexPath& p) override {
    ++cellCalls;
    // Runs before the dequeue, so a test can reload the collection from inside a cell request.
    if (onCell) onCell();
    // The cast holds because make() registers the identifier "Thumb" with the Thumb class.
    auto cell = std::dynamic_pointer_cast<Thumb>(c.dequeueReusableCell("Thumb", p));
    // Section 0, row 5 reads "item 0.5". The tests find cells by this text.
    cell->label->setText(prefix + std::to_string(p.section) + "." + std::to_string(p.row));
    return cell;
  }
  std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
      CollectionView& c, const std::string& kind, const IndexPath& p) override {
    return c.dequeueReusableSupplementaryView(kind, "Head", p);
  }
  std::optional<Size> sizeForItemAtIndexPath(CollectionView&, const IndexPath& p) override {
    if (auto it = sizes.find(p); it != sizes.end()) return it->second;
    return std::nullopt;
  }
  bool shouldSelectItemAtIndexPath(CollectionView&, const IndexPath&) override {
    return allowSelect;
  }
  void didSelectItemAtIndexPath(CollectionView&, const IndexPath& p) override {
    selected.push_back(p);
  }
  void didDeselectItemAtIndexPath(CollectionView&, const IndexPath& p) override {
    deselected.push_back(p);
  }
};

class CollectionTest : public ToolkitTest {
 protected:
  // Shows a fresh screen, makes a collection 375 wide, registers the cell and header classes and
  // sets grid as both source and delegate. settle() lets the first layout and cell requests run
  // before the test reads anything.
  std::shared_ptr<CollectionView> make(CollectionViewFlowLayout layout, double height = 300) {
    screen = std::make_shared<ViewController>();
    testing::show(screen);
    auto c = std::make_shared<CollectionView>(Rect{0, 0, 375, height}, layout);
    c->registerClass<Thumb>("Thumb");
    c->registerSupplementaryClass<CollectionReusableView>(kCollectionElementKindSectionHeader,
                                                          "Head");
    c->setDataSource(grid);
    c->setDelegate(grid);
    screen->view()->addSubview(c);
    testing::settle();
    return c;
  }
  static CollectionViewFlowLayout photoLayout() {
    CollectionViewFlowLayout l;
    // Only the item size is set. The spacing is the layout's default, which the tests below take
    // as at least 10 between items and 10 between lines.
    l.itemSize = {80, 80};
    return l;
  }
  std::shared_ptr<Grid> grid = std::make_shared<Grid>();
  std::shared_ptr<ViewController> screen;
};

TEST_F(CollectionTest, FlowLayoutFillsLinesAndSpreadsTheSpareWidth) {
  auto layout = photoLayout();
  layout.headerReferenceSize = {0, 64};
  auto c = make(layout);
  // Four 80-point items fit 375 points with at least 10 between them; the
  // spare 55 points spread over three gaps.
  double gap = (375.0 - 4 * 80) / 3;
  EXPECT_EQ(c->frameForItemAtIndexPath({0, 0}), (Rect{0, 64, 80, 80}));
  EXPECT_DOUBLE_EQ(c->frameForItemAtIndexPath({0, 1}).x(), 80 + gap);
  EXPECT_DOUBLE_EQ(c->frameForItemAtIndexPath({0, 3}).maxX(), 375);
  // Item 4 starts the second line at 64 + 80 + 10 = 154.
  EXPECT_EQ(c->frameForItemAtIndexPath({0, 4}), (Rect{0, 154, 80, 80}));
  // The last line (items 20 to 22) keeps the spacing of the full lines.
  EXPECT_DOUBLE_EQ(c->frameForItemAtIndexPath({0, 22}).x(), 2 * (80 + gap));
  // With four items a line, item 22 is on the sixth line, at y 64 + 5 × 90 = 514.
  EXPECT_DOUBLE_EQ(c->frameForItemAtIndexPath({0, 22}).y(), 64 + 5 * 90);
  // Six lines: 64 + 480 + 50 = 594.
  EXPECT_EQ(c->contentSize(), (Size{375, 64 + 6 * 80 + 5 * 10}));
  EXPECT_EQ(c->frameForSupplementaryElement(kCollectionElementKindSectionHeader, 0),
            (Rect{0, 0, 375, 64}));
  EXPECT_TRUE(c->supplementaryViewForElementKind(kCollectionElementKindSectionHeader, 0));
}

TEST_F(CollectionTest, InsetsAndDelegateSizes) {
  auto layout = photoLayout();
  // Top 5, left 10, bottom 5, right 10, as the first item's frame at (10, 5) shows.
  layout.sectionInset = {5, 10, 5, 10};
  grid->counts = {2, 1};
  grid->sizes = {{{0, 1}, Size{80, 40}}};
  auto c = make(layout);
  // A line's items centre on its tallest.
  EXPECT_EQ(c->frameForItemAtIndexPath({0, 0}), (Rect{10, 5, 80, 80}));
  // The 40-point item is centred in the 80-point line: 5 + (80 - 40) / 2 = 25. With no full line
  // in the section it stands the minimum 10 after the first: 10 + 80 + 10 = 100.
  EXPECT_EQ(c->frameForItemAtIndexPath({0, 1}), (Rect{100, 25, 80, 40}));
  // Section 1 starts under section 0's bottom inset; a lone item stands left.
  EXPECT_EQ(c->frameForItemAtIndexPath({1, 0}), (Rect{10, 95, 80, 80}));
  // 95 + 80 + 5 bottom inset = 180.
  EXPECT_EQ(c->contentSize().height, 180);
}

TEST_F(CollectionTest, AsksOnlyForVisibleItemsAndReusesCells) {
  grid->counts = {200};
  auto c = make(photoLayout());
  // 300 points show lines 0 to 3 (the fourth line starts at 270).
  EXPECT_EQ(grid->cellCalls, 16);
  ASSERT_TRUE(testing::showItem(c, {0, 199}));
  EXPECT_TRUE(testing::isShown("item 0.199"));
  EXPECT_FALSE(testing::isShown("item 0.0"));
  // Visible cells plus the reuse pool stay small after scrolling through 200 items, so cells are
  // reused rather than made for each item.
  EXPECT_LE(c->visibleCells().size() + c->reusePoolSize("Thumb"), 40u);
  EXPECT_THROW(c->dequeueReusableCell("Unknown", {0, 0}), std::logic_error);
  EXPECT_THROW(c->scrollToItemAtIndexPath({0, 200}, CollectionViewScrollPosition::Top, false),
               std::out_of_range);
}

TEST_F(CollectionTest, ScrollToItemPositions) {
  grid->counts = {200};
  auto c = make(photoLayout());
  c->scrollToItemAtIndexPath({0, 199}, CollectionViewScrollPosition::None, false);
  // No position asked for, and the last item lies at the end of the content, so the offset is the
  // largest possible.
  EXPECT_DOUBLE_EQ(c->contentOffset().y, c->maximumContentOffset().y);
  c->scrollToItemAtIndexPath({0, 8}, CollectionViewScrollPosition::Top, false);
  // Item 8 starts the third line, at 2 × 90 = 180.
  EXPECT_DOUBLE_EQ(c->contentOffset().y, 180);
  c->scrollToItemAtIndexPath({0, 8}, CollectionViewScrollPosition::Bottom, false);
  // Item 8's bottom at 260 already fits the 300-point view, so the offset would go below zero and
  // stops at 0.
  EXPECT_DOUBLE_EQ(c->contentOffset().y, 0);
}

TEST_F(CollectionTest, TapSelectsAndTheDelegateMayRefuse) {
  auto c = make(photoLayout());
  ASSERT_TRUE(testing::tapItem(c, {0, 2}));
  EXPECT_EQ(grid->selected, (std::vector<IndexPath>{{0, 2}}));
  EXPECT_TRUE(c->cellForItemAtIndexPath({0, 2})->isSelected());
  // Selecting 0.5 deselects 0.2: one item is selected at a time.
  ASSERT_TRUE(testing::tapText("item 0.5"));  // a finger on the cell's label
  EXPECT_EQ(grid->selected.back(), (IndexPath{0, 5}));
  EXPECT_EQ(grid->deselected, (std::vector<IndexPath>{{0, 2}}));
  grid->allowSelect = false;
  // The tap lands, but the delegate refuses, so nothing is selected or deselected and 0.5 stays
  // selected.
  ASSERT_TRUE(testing::tapItem(c, {0, 6}));
  EXPECT_EQ(grid->selected.size(), 2u);
  EXPECT_EQ(c->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 5}}));
}

TEST_F(CollectionTest, ReloadAsksAgain) {
  auto c = make(photoLayout());
  grid->counts = {3};
  c->reloadData();
  // reloadData asks the data source again, so the count is now 3.
  EXPECT_EQ(c->numberOfItemsInSection(0), 3);
  EXPECT_EQ(c->visibleCells().size(), 3u);
  // Only rows 0 to 2 exist after the reload.
  EXPECT_FALSE(testing::isShown("item 0.3"));
}

// A cell request that finds the data changed reloads the collection: the
// cells read right after are all of the new data.
TEST_F(CollectionTest, CellsReadBackFollowAReloadFromACellRequest) {
  auto c = make(photoLayout());
  long calls = 0;
  // The fifth cell request changes the data and reloads from inside that request.
  grid->onCell = [&] {
    if (++calls != 5) return;
    grid->counts = {6};
    grid->prefix = "new ";
    c->reloadData();
  };
  // This reload's fifth cell request sets off the nested reload.
  c->reloadData();
  std::vector<std::string> texts;
  for (auto& cell : c->visibleCells())
    texts.push_back(std::dynamic_pointer_cast<Thumb>(cell)->label->text());
  // All six cells carry the new prefix. None is left over from the outer pass.
  EXPECT_EQ(texts, (std::vector<std::string>{"new 0.0", "new 0.1", "new 0.2", "new 0.3", "new 0.4",
                                             "new 0.5"}));
  EXPECT_FALSE(testing::isShown("item 0.0"));
}

// --- picker and switch ---------------------------------------------------------------

class Wheels : public Object, public PickerViewDataSource, public PickerViewDelegate {
 public:
  // Two wheels, of three rows and of two.
  std::vector<std::vector<std::string>> columns{{"一", "二", "三"}, {"甲", "乙"}};
  std::vector<std::pair<long, long>> picked;
  long numberOfComponents(PickerView&) override { return static_cast<long>(columns.size()); }
  long numberOfRowsInComponent(PickerView&, long c) override {
    return static_cast<long>(columns[static_cast<std::size_t>(c)].size());
  }
  std::optional<std::string> titleForRow(PickerView&, long row, long c) override {
    return columns[static_cast<std::size_t>(c)][static_cast<std::size_t>(row)];
  }
  // Records the row and the component of each selection a finger makes.
  void didSelectRow(PickerView&, long row, long c) override { picked.emplace_back(row, c); }
};

TEST_F(ToolkitTest, PickerShowsTheSelectedRowsAndTellsTheDelegateOfAFinger) {
  auto screen = std::make_shared<ViewController>();
  testing::show(screen);
  auto wheels = std::make_shared<Wheels>();
  auto picker = std::make_shared<PickerView>();
  picker->setDataSource(wheels);
  picker->setDelegate(wheels);
  screen->view()->addSubview(picker);
  testing::settle();
  EXPECT_EQ(picker->numberOfComponents(), 2);
  EXPECT_TRUE(testing::isShown("一"));
  EXPECT_TRUE(testing::isShown("甲"));

  // Rolls component 0 to row 2 with a finger.
  ASSERT_TRUE(testing::spinPicker(picker, 2, 0));
  EXPECT_EQ(picker->selectedRowInComponent(0), 2);
  EXPECT_TRUE(testing::isShown("三"));
  EXPECT_EQ(wheels->picked, (std::vector<std::pair<long, long>>{{2, 0}}));
  // Row 2 does not exist in the second wheel, so the spin fails.
  EXPECT_FALSE(testing::spinPicker(picker, 2, 1));  // the second wheel has two rows

  picker->selectRow(1, 1);
  EXPECT_EQ(wheels->picked.size(), 1u) << "selection by code tells no delegate";
  EXPECT_TRUE(testing::isShown("乙"));

  // The first wheel shrinks to one row, so its selection of 2 falls back to 0 while the second
  // wheel keeps row 1.
  wheels->columns[0] = {"只有一行"};
  picker->reloadAllComponents();
  EXPECT_EQ(picker->selectedRowInComponent(0), 0);
  EXPECT_EQ(picker->selectedRowInComponent(1), 1);
  // Lets the reloaded rows be drawn before isShown looks for them.
  testing::settle();
  EXPECT_TRUE(testing::isShown("只有一行"));
}

TEST_F(ToolkitTest, SwitchTurnsOverOnATapOnly) {
  auto screen = std::make_shared<ViewController>();
  testing::show(screen);
  auto sw = std::make_shared<Switch>(Rect{300, 100, 100, 100});
  // The switch keeps the given origin but takes its own size, 51 by 31.
  EXPECT_EQ(sw->frame(), (Rect{300, 100, 51, 31}));
  int changes = 0;
  sw->addAction(ControlEvent::ValueChanged, [&](Control&) { ++changes; });
  screen->view()->addSubview(sw);
  ASSERT_TRUE(testing::toggle(sw));
  EXPECT_TRUE(sw->isOn());
  EXPECT_EQ(changes, 1);
  // A change made by code, even animated, sends no ValueChanged.
  sw->setOn(false, true);
  EXPECT_FALSE(sw->isOn());
  EXPECT_EQ(changes, 1);
  // A disabled switch ignores the tap, so toggle's result is not checked.
  sw->setEnabled(false);
  testing::toggle(sw);
  EXPECT_FALSE(sw->isOn());
}

}  // namespace
}  // namespace ui
