/*
 * Tests the three-page sliding container. Setting the left, centre and right views places them
 * beside each other, setCurrentPage moves all three at once without animation, and swipe
 * recognisers or slideTo calls animate a 0.3-second transition to a neighbouring page. The fixture
 * runs the main run loop on a virtual clock and resets the animation log, so tests can count
 * recorded animations and step time exactly with advance(). swipe() fires a recogniser directly at
 * the container's centre. The last suite instead drives a finger swipe on a shown screen and
 * checks which label sits at the window's left edge.
 */
#include "shell/widgets/KTRPageView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/driver/Dump.h"
#include "platform/ui/views/Animation.h"
#include "support/ui/Driver.h"

namespace {

using haldren::KTRPageView;

// Page size shared by the container and the default pages; expected edges are multiples of kW.
constexpr double kW = 320;
constexpr double kH = 400;

// Records delegate callbacks by short name in call order, so a test can compare the whole sequence
// at once.
class Recorder : public haldren::KTRPageViewDelegate {
 public:
  std::vector<std::string> calls;
  void pageViewWillSlideToLeft(KTRPageView&) override { calls.push_back("willLeft"); }
  void pageViewDidSlideToLeft(KTRPageView&) override { calls.push_back("didLeft"); }
  void pageViewWillSlideToCenter(KTRPageView&) override { calls.push_back("willCenter"); }
  void pageViewDidSlideToCenter(KTRPageView&) override { calls.push_back("didCenter"); }
  void pageViewWillSlideToRight(KTRPageView&) override { calls.push_back("willRight"); }
  void pageViewDidSlideToRight(KTRPageView&) override { calls.push_back("didRight"); }
};

class KTRPageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The virtual clock is set first, so slides finish only when a test advances time.
    sys::RunLoop::main().useVirtualClock();
    ui::Animations::reset();
    // The container's frame starts 64 down; swipe() adds that offset to aim at its centre.
    pages_ = std::make_shared<KTRPageView>(ui::Rect(0, 64, kW, kH));
    left_ = page();
    center_ = page();
    right_ = page();
  }
  void TearDown() override {
    ui::Animations::reset();
    sys::RunLoop::main().reset();
  }

  // Every default page has the container's size at origin zero, so installing puts the left page
  // at -kW and the right page at kW.
  static ui::ViewPtr page() { return std::make_shared<ui::View>(ui::Rect(0, 0, kW, kH)); }

  void installAll() {
    pages_->setLeftView(left_);
    pages_->setCenterView(center_);
    pages_->setRightView(right_);
  }
  // The left edges of the three pages as the member sees them.
  std::vector<double> edges() const {
    return {left_->frame().x(), center_->frame().x(), right_->frame().x()};
  }
  // Fires the recogniser of a swipe in `direction`; false when it is not
  // attached.
  bool swipe(unsigned direction) {
    // Left and right directions map to separate recogniser members of the container.
    auto& g = direction == ui::SwipeDirection::Left ? pages_->leftSwipe() : pages_->rightSwipe();
    // A recogniser that exists but is detached makes fireAt fail, so swipe() reports false.
    return g && g->fireAt({kW / 2, 64 + kH / 2});
  }
  // Counts animations logged since SetUp reset the log: each real slide adds one, and a direct
  // setCurrentPage adds none.
  std::size_t slides() const { return ui::Animations::log().size(); }

  std::shared_ptr<KTRPageView> pages_;
  ui::ViewPtr left_, center_, right_;
};

TEST_F(KTRPageViewTest, StartsOnTheCentrePageWithBothSwipesAttached) {
  // Pages are numbered 0, 1, 2 from left to right, so 1 is the centre.
  EXPECT_EQ(pages_->currentPage(), 1);
  EXPECT_TRUE(pages_->enableToSwipe());
  EXPECT_EQ(pages_->animationOption(), ui::AnimationOption::BeginFromCurrentState);
  ASSERT_TRUE(pages_->rightSwipe() && pages_->leftSwipe());
  EXPECT_EQ(pages_->rightSwipe()->direction(), ui::SwipeDirection::Right);
  EXPECT_EQ(pages_->leftSwipe()->direction(), ui::SwipeDirection::Left);
  // Exactly two recognisers, both attached to the container itself.
  EXPECT_EQ(pages_->gestureRecognizers().size(), 2u);
  EXPECT_EQ(pages_->rightSwipe()->view().get(), pages_.get());
}

TEST_F(KTRPageViewTest, InstallingPlacesPagesBesideTheCentreByTheirOwnWidth) {
  auto narrow = std::make_shared<ui::View>(ui::Rect(7, 9, 100, 50));
  auto wide = std::make_shared<ui::View>(ui::Rect(3, 4, 500, 60));
  auto centre = std::make_shared<ui::View>(ui::Rect(11, 12, 200, 70));
  pages_->setLeftView(narrow);
  pages_->setRightView(wide);
  pages_->setCenterView(centre);
  // Each side page is placed by its own width and keeps its y and size: the 100-wide left page
  // lands at x -100, the 500-wide right page at x 500, and the centre keeps its frame.
  EXPECT_EQ(narrow->frame(), ui::Rect(-100, 9, 100, 50));
  EXPECT_EQ(wide->frame(), ui::Rect(500, 4, 500, 60));
  EXPECT_EQ(centre->frame(), ui::Rect(11, 12, 200, 70));
  EXPECT_EQ(pages_->subviews().size(), 3u);
  EXPECT_EQ(pages_->leftView(), narrow);

  // The same view again changes nothing, even after it was moved.
  narrow->setFrame({42, 9, 100, 50});
  pages_->setLeftView(narrow);
  EXPECT_EQ(narrow->frame().x(), 42);
  EXPECT_EQ(pages_->subviews().size(), 3u);
}

TEST_F(KTRPageViewTest, AReplacedPageLeavesTheContainer) {
  installAll();
  auto newLeft = page();
  auto newCenter = page();
  auto newRight = page();
  pages_->setLeftView(newLeft);
  pages_->setCenterView(newCenter);
  pages_->setRightView(newRight);
  // Each replaced view is removed from the container, which still holds exactly three subviews.
  EXPECT_EQ(left_->superview(), nullptr);
  EXPECT_EQ(center_->superview(), nullptr);
  EXPECT_EQ(right_->superview(), nullptr);
  EXPECT_EQ(pages_->subviews().size(), 3u) << ui::dump(pages_);

  // A view that was moved elsewhere meanwhile is left where it is.
  auto elsewhere = std::make_shared<ui::View>();
  elsewhere->addSubview(newLeft);
  pages_->setLeftView(page());
  EXPECT_EQ(newLeft->superview(), elsewhere);
}

TEST_F(KTRPageViewTest, CurrentPageMovesAllPagesAtOnce) {
  installAll();
  struct Case {
    int page;
    std::vector<double> edges;
  };
  // Page p puts the left edge at -p*kW and each next page one width further right; with kW 320,
  // page 2 gives -640, -320, 0.
  const Case cases[] = {
      {0, {0, kW, 2 * kW}},
      {2, {-2 * kW, -kW, 0}},
      {1, {-kW, 0, kW}},
      {2, {-2 * kW, -kW, 0}},
  };
  for (const Case& c : cases) {
    pages_->setCurrentPage(c.page);
    EXPECT_EQ(edges(), c.edges) << "page " << c.page;
  }
  EXPECT_EQ(slides(), 0u) << "no animation when set directly";
}

TEST_F(KTRPageViewTest, APageOutsideZeroToTwoIsRefused) {
  installAll();
  pages_->setCurrentPage(0);
  // Both sides of the range and the smallest int are ignored, leaving the page and every edge at
  // page 0.
  for (int bad : {-1, 3, 7, -2147483647 - 1}) {
    pages_->setCurrentPage(bad);
    EXPECT_EQ(pages_->currentPage(), 0) << bad;
    EXPECT_EQ(edges(), (std::vector<double>{0, kW, 2 * kW})) << bad;
  }
  // Swipes still work from where it stands.
  EXPECT_TRUE(swipe(ui::SwipeDirection::Left));
  sys::RunLoop::main().advance(0.3);
  EXPECT_EQ(pages_->currentPage(), 1);
}

TEST_F(KTRPageViewTest, TheShowingPageIsNotMovedAgainAfterAReplacement) {
  installAll();
  pages_->setCurrentPage(0);
  auto newRight = page();
  pages_->setRightView(newRight);
  // Installing puts the new right page at kW even though page 0 is showing, where the layout would
  // put it at 2*kW.
  EXPECT_EQ(newRight->frame().x(), kW);  // where installing put it
  // Setting the page already shown does no layout, and page 1 happens to match kW. Only a real
  // change back to 0 lays the pages out again, moving it to 2*kW.
  pages_->setCurrentPage(0);
  EXPECT_EQ(newRight->frame().x(), kW);
  pages_->setCurrentPage(1);
  EXPECT_EQ(newRight->frame().x(), kW);
  pages_->setCurrentPage(0);
  EXPECT_EQ(newRight->frame().x(), 2 * kW);
}

TEST_F(KTRPageViewTest, SwipesSlideOverThreeTenthsOfASecondAndStopAtTheEnds) {
  installAll();
  pages_->setCurrentPage(0);
  struct Step {
    unsigned direction;
    int page;  // after the swipe
    bool slides;
  };
  // Starting from page 0, a left swipe moves to the next page and a right swipe to the previous
  // one. At either end no animation is logged and nothing moves.
  const Step steps[] = {
      {ui::SwipeDirection::Right, 0, false},  // nothing left of the first page
      {ui::SwipeDirection::Left, 1, true},   {ui::SwipeDirection::Left, 2, true},
      {ui::SwipeDirection::Left, 2, false},  // nothing right of the last page
      {ui::SwipeDirection::Right, 1, true},  {ui::SwipeDirection::Right, 0, true},
      {ui::SwipeDirection::Right, 0, false},
  };
  for (const Step& s : steps) {
    const auto before = edges();
    const std::size_t logged = slides();
    ASSERT_TRUE(swipe(s.direction));
    const std::string what =
        std::string(s.direction == ui::SwipeDirection::Left ? "left" : "right") + " to page " +
        std::to_string(s.page);
    if (!s.slides) {
      EXPECT_EQ(slides(), logged) << what;
      EXPECT_EQ(edges(), before) << what;
      EXPECT_EQ(pages_->currentPage(), s.page) << what;
      continue;
    }
    // A real slide logs exactly one transition with the container's default option, and
    // currentPage changes at once, before the slide ends.
    ASSERT_EQ(slides(), logged + 1) << what;
    const ui::AnimationRecord& rec = ui::Animations::log().back();
    EXPECT_TRUE(rec.transition) << what;
    EXPECT_DOUBLE_EQ(rec.duration, 0.3) << what;
    EXPECT_EQ(rec.options, ui::AnimationOption::BeginFromCurrentState) << what;
    EXPECT_EQ(pages_->currentPage(), s.page) << what;
    // The pages are still where they were just before the slide ends ...
    sys::RunLoop::main().advance(0.29);
    EXPECT_EQ(edges(), before) << what;
    // ... and stand on the new page when it has.
    sys::RunLoop::main().advance(0.01);
    // The page now shown has its left edge at the container's left edge.
    EXPECT_EQ(edges()[s.page], 0) << what;
    EXPECT_EQ(ui::Animations::running(), 0) << what;
  }
}

TEST_F(KTRPageViewTest, WithTwoPagesTheMissingRightPageStopsTheSwipe) {
  // No right page is installed.
  pages_->setLeftView(left_);
  pages_->setCenterView(center_);
  pages_->setCurrentPage(0);

  ASSERT_TRUE(swipe(ui::SwipeDirection::Left));
  sys::RunLoop::main().advance(0.3);
  EXPECT_EQ(pages_->currentPage(), 1);
  EXPECT_EQ(center_->frame().x(), 0);

  const std::size_t logged = slides();
  // From page 1 a left swipe would reach the missing right page, so nothing is animated and the
  // page stays 1.
  ASSERT_TRUE(swipe(ui::SwipeDirection::Left));
  sys::RunLoop::main().advance(0.3);
  EXPECT_EQ(slides(), logged);
  EXPECT_EQ(pages_->currentPage(), 1);
  EXPECT_EQ(center_->frame().x(), 0);

  ASSERT_TRUE(swipe(ui::SwipeDirection::Right));
  sys::RunLoop::main().advance(0.3);
  EXPECT_EQ(pages_->currentPage(), 0);
  EXPECT_EQ(left_->frame().x(), 0);
}

TEST_F(KTRPageViewTest, WithSwipingOffOnlyCodeChangesPages) {
  installAll();
  pages_->setCurrentPage(0);
  // Disabling detaches both recognisers but keeps them, so fireAt fails and only setCurrentPage
  // still moves pages.
  pages_->setEnableToSwipe(false);
  EXPECT_TRUE(pages_->gestureRecognizers().empty());
  EXPECT_FALSE(swipe(ui::SwipeDirection::Left));
  EXPECT_EQ(pages_->currentPage(), 0);

  pages_->setCurrentPage(2);
  EXPECT_EQ(edges(), (std::vector<double>{-2 * kW, -kW, 0}));

  // On again: the same recognisers come back, once each.
  auto right = pages_->rightSwipe();
  // Enabling twice reattaches the same objects, with no duplicates.
  pages_->setEnableToSwipe(true);
  pages_->setEnableToSwipe(true);
  EXPECT_EQ(pages_->rightSwipe(), right);
  EXPECT_EQ(pages_->gestureRecognizers().size(), 2u);
  EXPECT_TRUE(swipe(ui::SwipeDirection::Right));
  sys::RunLoop::main().advance(0.3);
  EXPECT_EQ(pages_->currentPage(), 1);
}

TEST_F(KTRPageViewTest, TheDelegateHearsBeforeAndAfterEachSlide) {
  installAll();
  auto recorder = std::make_shared<Recorder>();
  pages_->setDelegate(recorder);
  // The option set here is the one recorded on the next slide.
  pages_->setAnimationOption(ui::AnimationOption::CurveEaseOut);

  // The will-call arrives at once, and the did-call only after the 0.3-second slide completes.
  pages_->slideToRight();
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willRight"}));
  EXPECT_EQ(ui::Animations::log().back().options, ui::AnimationOption::CurveEaseOut);
  sys::RunLoop::main().advance(0.3);
  pages_->slideToLeft();
  sys::RunLoop::main().advance(0.3);
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"willRight", "didRight", "willLeft", "didLeft"}));

  // A slide to a page that is not there tells nobody.
  pages_->setCenterView(nullptr);
  pages_->slideToCenter();
  sys::RunLoop::main().advance(0.3);
  EXPECT_EQ(recorder->calls.size(), 4u);
  // The page stays 0, where the earlier slide to the left page left it.
  EXPECT_EQ(pages_->currentPage(), 0);
}

TEST_F(KTRPageViewTest, BuiltFromAnInterfaceFileItIsSetUpOnce) {
  // Calling awakeFromNib on an already built container adds no second pair of recognisers and
  // keeps page 1.
  pages_->awakeFromNib();
  EXPECT_EQ(pages_->gestureRecognizers().size(), 2u);
  EXPECT_EQ(pages_->currentPage(), 1);
}

}  // namespace

// A finger on a screen that holds the container.
namespace {

class KTRPageViewOnScreenTest : public ui::testing::ToolkitTest {};

TEST_F(KTRPageViewOnScreenTest, AFingerSwipesThroughThePagesAndStopsAtTheEnds) {
  auto screen = std::make_shared<ui::ViewController>();
  ui::testing::show(screen);
  // Full-width labels serve as pages, and clipping to the container's bounds hides the pages
  // beside the current one.
  auto pages = std::make_shared<KTRPageView>(ui::Rect(0, 64, 375, 603));
  std::vector<std::shared_ptr<ui::Label>> labels;
  for (const char* text : {"广场", "好友", "历史"}) {
    auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 375, 603));
    label->setText(text);
    labels.push_back(label);
  }
  pages->setLeftView(labels[0]);
  pages->setCenterView(labels[1]);
  pages->setRightView(labels[2]);
  pages->setCurrentPage(0);
  pages->setClipsToBounds(true);
  screen->view()->addSubview(pages);

  // A label counts as shown when its frame in window coordinates starts at x 0.
  auto onScreen = [&](int i) { return labels[i]->frameInWindow().x() == 0; };
  ASSERT_TRUE(onScreen(0));
  const unsigned left = ui::SwipeDirection::Left, right = ui::SwipeDirection::Right;
  const struct {
    unsigned direction;
    int page;
  } steps[] = {{right, 0}, {left, 1}, {left, 2}, {left, 2}, {right, 1}, {right, 0}, {right, 0}};
  for (const auto& s : steps) {
    // Swipes on the label now shown, found by its text as a finger would find it; lastError
    // explains a failed find or gesture.
    ASSERT_TRUE(ui::testing::swipe(ui::testing::findText(labels[pages->currentPage()]->text()),
                                   s.direction))
        << ui::testing::lastError();
    // Time advances past the slide's 0.3 seconds before the page is checked.
    ui::testing::advance(0.3);
    EXPECT_EQ(pages->currentPage(), s.page);
    EXPECT_TRUE(onScreen(s.page)) << ui::testing::screenDump();
  }
}

}  // namespace
