/*
 * Shows a Host view controller, which attaches a ScrollTabBarController as its child, inside a
 * navigation controller. The tests check the layout of the title strip and the pages, which item
 * is marked after a tap or a programmatic move, and the order in which a host delegate is called.
 * They also check that a finger cannot page the content.
 */
#include "shell/base/ScrollTabBarController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UI.h"
#include "support/ui/Driver.h"

namespace {

using haldren::ScrollTabBarController;
namespace t = ui::testing;

// The title colour of the marked item, compared with item 0's colour while item 1 stays black.
const ui::Color kRed = ui::Color::rgb(0.99, 0.17, 0.03);

// A host like the investments screen: four pages, the bar attached as a
// child, and (when asked) the host as the strip's delegate.
class Host : public ui::ViewController, public haldren::ScrollTabBarStripDelegate {
 public:
  explicit Host(bool ownDelegate) : ownDelegate_(ownDelegate) {}
  std::vector<ui::ViewControllerPtr> pages;
  std::shared_ptr<ScrollTabBarController> bar;
  std::vector<long> taps;
  std::vector<bool> markedWhenTold;

  void viewDidLoad() override {
    setEdgesForExtendedLayout(0);
    for (const char* title : {"运行中", "募集中", "转让中", "历史"}) {
      auto page = std::make_shared<ui::ViewController>();
      page->setTitle(title);
      pages.push_back(page);
    }
    bar = std::make_shared<ScrollTabBarController>();
    bar->setSubViewControllers(pages);
    bar->setShowArrowButton(false);
    bar->addParentController(*this);
    if (ownDelegate_) bar->titleStrip()->setDelegate(this);
  }
  // Records whether the tapped item was already marked when this was called, then moves the pages
  // itself by 375 points per index. The bar's currentIndex is expected to follow this move.
  void itemDidSelectedWithIndex(long index) override {
    taps.push_back(index);
    markedWhenTold.push_back(bar->titleStrip()->items()[static_cast<size_t>(index)]->isSelected());
    bar->mainView()->setContentOffset({static_cast<double>(index) * 375, 0});
  }

 private:
  bool ownDelegate_;
};

class ScrollTabBarTest : public t::ToolkitTest {
 protected:
  // Pushes the host without animation under an opaque navigation bar and then settles. This way
  // viewDidLoad has attached the bar before any check runs.
  void open(bool ownDelegate) {
    host_ = std::make_shared<Host>(ownDelegate);
    nav_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    nav_->navigationBar()->setTranslucent(false);
    t::show(nav_);
    nav_->pushViewController(host_, false);
    t::settle();
  }
  // One flag per strip item, in strip order, giving whether that item is marked.
  std::vector<bool> marks() const {
    std::vector<bool> out;
    for (auto& item : host_->bar->titleStrip()->items()) out.push_back(item->isSelected());
    return out;
  }

  std::shared_ptr<Host> host_;
  std::shared_ptr<ui::NavigationController> nav_;
};

TEST_F(ScrollTabBarTest, AttachingLoadsEveryPageSideBySideUnderA44PointStrip) {
  open(false);
  auto& bar = *host_->bar;
  EXPECT_EQ(bar.parentViewController(), host_);
  EXPECT_EQ(bar.view()->superview(), host_->view());
  EXPECT_EQ(bar.titleStrip()->frame(), ui::Rect(0, 0, 375, 44));
  EXPECT_EQ(bar.titleStrip()->backgroundColor(), ui::Color::whiteColor());
  // The page area is the 667-point screen minus the 64 above the host and the 44-point strip,
  // which leaves 559. That is also each page's height.
  EXPECT_EQ(bar.mainView()->frame(), ui::Rect(0, 44, 375, 667 - 44 - 64));
  EXPECT_FALSE(bar.mainView()->isScrollEnabled());
  EXPECT_EQ(bar.mainView()->contentSize().width, 4 * 375);
  for (std::size_t i = 0; i < 4; ++i) {
    auto& page = host_->pages[i];
    EXPECT_TRUE(page->isViewLoaded());
    EXPECT_EQ(page->parentViewController().get(), &bar);
    EXPECT_EQ(page->navigationController(), nav_);
    EXPECT_EQ(page->view()->frame(), ui::Rect(375.0 * static_cast<double>(i), 0, 375, 559));
    auto item = bar.titleStrip()->items()[i];
    EXPECT_EQ(item->currentTitle(), page->title());
    EXPECT_EQ(item->currentBackgroundImage()->name(), "u19.png");
  }
  // This holds when there is no arrow button, or when there is one that is hidden.
  EXPECT_FALSE(bar.titleStrip()->arrowButton() && !bar.titleStrip()->arrowButton()->isHidden());
  EXPECT_EQ(marks(), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(bar.titleStrip()->items()[0]->currentTitleColor(), kRed);
  EXPECT_EQ(bar.titleStrip()->items()[1]->currentTitleColor(), ui::Color::black());
}

TEST_F(ScrollTabBarTest, ATapOnATitleShowsItsPageAtOnceAndMarksIt) {
  open(false);
  ASSERT_TRUE(t::tapText("历史"));
  EXPECT_EQ(host_->bar->mainView()->contentOffset(), (ui::Point{3 * 375, 0}));
  EXPECT_EQ(host_->bar->currentIndex(), 3);
  EXPECT_EQ(marks(), (std::vector<bool>{false, false, false, true}));
  // The underline sits in slot 3 of four equal slots: 3 × 375 / 4 = 281.25.
  EXPECT_EQ(host_->bar->titleStrip()->line()->frame().x(), 3 * 375 / 4.0);
  // An empty animation log means the jump to the page was not animated.
  EXPECT_TRUE(ui::Animations::log().empty());
}

TEST_F(ScrollTabBarTest, AHostDelegateIsToldAfterTheMarkAndMovesThePagesItself) {
  open(true);
  for (long index : {2, 0, 1}) {
    ASSERT_TRUE(t::tap(host_->bar->titleStrip()->items()[static_cast<size_t>(index)]));
    EXPECT_EQ(host_->bar->currentIndex(), index);
  }
  EXPECT_EQ(host_->taps, (std::vector<long>{2, 0, 1}));
  EXPECT_EQ(host_->markedWhenTold, (std::vector<bool>{true, true, true}));
}

// A programmatic offset alone moves the mark. The swipe and the drag that follow must leave the
// offset at 750, because scrolling is disabled.
TEST_F(ScrollTabBarTest, TheStripFollowsAProgrammaticMoveAndAFingerCannotPage) {
  open(false);
  host_->bar->mainView()->setContentOffset({2 * 375, 0});
  EXPECT_EQ(marks(), (std::vector<bool>{false, false, true, false}));
  t::swipe(host_->pages[2]->view(), ui::SwipeDirection::Left);
  t::drag(host_->bar->mainView(), {-375, 0});
  EXPECT_EQ(host_->bar->mainView()->contentOffset(), (ui::Point{2 * 375, 0}));
}

}  // namespace
