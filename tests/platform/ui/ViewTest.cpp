// Views, geometry, layout, animations, gestures, scrolling and the dump.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/driver/Finger.h"
#include "support/ui/Driver.h"

// A namespace of this file's own, so that its using-directives stay here when
// test files are compiled together.
namespace viewtest {
namespace {

using namespace ui;
using namespace ui::testing;

// Each test starts with a shown ViewController, and root is its view, so subviews added to root
// are in the window.
class ViewTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    screen = std::make_shared<ViewController>();
    show(screen);
    root = screen->view();
  }
  std::shared_ptr<ViewController> screen;
  ViewPtr root;
};

// The frame at (10, 20), 100 x 50, puts the centre at (60, 45). Moving the centre to (100, 100)
// sets the origin to (50, 75). A scale of 2 grows the frame to 200 x 100 about that centre, giving
// (0, 50), while the bounds stay 100 x 50. Setting 40 x 40 bounds keeps the centre, so the origin
// becomes (80, 80).
TEST_F(ViewTest, FrameBoundsAndCentreFollowEachOther) {
  View v(Rect{10, 20, 100, 50});
  EXPECT_EQ(v.center(), (Point{60, 45}));
  EXPECT_EQ(v.bounds(), Rect(0, 0, 100, 50));
  v.setCenter({100, 100});
  EXPECT_EQ(v.frame(), Rect(50, 75, 100, 50));
  v.setTransform(Transform::scale(2, 2));
  EXPECT_EQ(v.frame(), Rect(0, 50, 200, 100)) << "a scaled view grows about its centre";
  EXPECT_EQ(v.bounds().size, (Size{100, 50}));
  v.setTransform(Transform::identity());
  v.setBounds({0, 0, 40, 40});
  EXPECT_EQ(v.frame(), Rect(80, 80, 40, 40));
}

// insertSubview on root takes c out of b, so b is left empty. Removing c clears its window, and
// viewWithTag no longer finds it.
TEST_F(ViewTest, TreeOperationsAndTags) {
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
  c->setTag(7);
  root->addSubview(a);
  root->addSubview(b);
  b->addSubview(c);
  EXPECT_EQ(root->viewWithTag(7), c);
  EXPECT_EQ(c->window(), window());
  root->insertSubview(c, 0);
  EXPECT_EQ(c->superview(), root);
  EXPECT_TRUE(b->subviews().empty());
  root->bringSubviewToFront(c);
  EXPECT_EQ(root->subviews().back(), c);
  root->sendSubviewToBack(c);
  EXPECT_EQ(root->subviews().front(), c);
  c->removeFromSuperview();
  EXPECT_EQ(c->superview(), nullptr);
  EXPECT_EQ(c->window(), nullptr);
  EXPECT_EQ(root->viewWithTag(7), nullptr);
}

// A view that, on leaving its window, takes a sibling off the window as a
// full-screen layer's owner does.
class LayerOwner : public View {
 public:
  std::shared_ptr<View> layer;
  // Removing a sibling from the window while the window's own teardown is telling its subviews
  // they have left.
  void didMoveToWindow() override {
    View::didMoveToWindow();
    if (!window() && layer) layer->removeFromSuperview();
  }
};

// The inner scope drops the test's only handle on dying. Even though owner removes after while
// teardown is still running, all three views must end with no superview and no window, so the
// window detaches every subview before any didMoveToWindow runs.
TEST_F(ViewTest, ADyingWindowLetsGoOfEverySubviewBeforeTellingThem) {
  auto owner = std::make_shared<LayerOwner>();
  auto before = std::make_shared<View>(), after = std::make_shared<View>();
  owner->layer = after;
  {
    auto dying = std::make_shared<Window>();
    dying->addSubview(before);
    dying->addSubview(owner);
    dying->addSubview(after);
    EXPECT_EQ(after->window(), dying);
  }
  for (const auto& view : {before, std::shared_ptr<View>(owner), after}) {
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(view->window(), nullptr);
  }
}

// The cell at y 300 in a scroll view at y 64 lands at 364 in the window, and an offset of 200
// moves it to 164. Seen from other at (100, 100), it is at (10 - 100, 164 - 100) = (-90, 64) in
// either direction of conversion.
TEST_F(ViewTest, ConvertsRectanglesThroughScrolledAndScaledParents) {
  auto scroll = std::make_shared<ScrollView>(Rect{0, 64, 375, 603});
  scroll->setContentSize({375, 2000});
  root->addSubview(scroll);
  auto cell = std::make_shared<View>(Rect{10, 300, 50, 50});
  scroll->addSubview(cell);
  EXPECT_EQ(cell->frameInWindow(), Rect(10, 364, 50, 50));
  scroll->setContentOffset({0, 200});
  EXPECT_EQ(cell->frameInWindow(), Rect(10, 164, 50, 50));
  auto other = std::make_shared<View>(Rect{100, 100, 10, 10});
  root->addSubview(other);
  EXPECT_EQ(cell->convertRect(cell->bounds(), other.get()), Rect(-90, 64, 50, 50));
  EXPECT_EQ(other->convertRectFrom(cell->bounds(), cell.get()), Rect(-90, 64, 50, 50));
}

// The view added last is hit first. Views with interaction off or alpha 0 are passed over, and
// once the button is hidden the hit falls to root.
TEST_F(ViewTest, HitTestSkipsHiddenTransparentAndUntouchableViews) {
  auto under = std::make_shared<Button>(Rect{0, 0, 100, 100});
  auto over = std::make_shared<View>(Rect{0, 0, 100, 100});
  root->addSubview(under);
  root->addSubview(over);
  EXPECT_EQ(window()->hitTest({50, 50}), over);
  over->setUserInteractionEnabled(false);
  EXPECT_EQ(window()->hitTest({50, 50}), under);
  over->setUserInteractionEnabled(true);
  over->setAlpha(0);
  EXPECT_EQ(window()->hitTest({50, 50}), under);
  under->setHidden(true);
  EXPECT_EQ(window()->hitTest({50, 50}), root);
}

// A label does not take the touch, so it reaches the screen's touchesBegan exactly once.
TEST_F(ViewTest, TouchesOutsideControlsReachTheScreen) {
  struct Screen : ViewController {
    int touches = 0;
    void touchesBegan(const std::vector<Touch>&) override { ++touches; }
  };
  auto s = std::make_shared<Screen>();
  show(s);
  auto label = std::make_shared<Label>(Rect{0, 100, 100, 20});
  label->setText("说明");
  s->view()->addSubview(label);
  ASSERT_TRUE(tapText("说明"));
  EXPECT_EQ(s->touches, 1);
}

// A second layoutIfNeeded without a new request does not lay out again. A size change while in the
// window asks for layout, which settle runs, and the label becomes 300 - 20 = 280 wide.
TEST_F(ViewTest, LayoutPassRunsLayoutSubviewsOncePerRequest) {
  struct Row : View {
    int passes = 0;
    std::shared_ptr<Label> label = std::make_shared<Label>();
    Row() { addSubview(label); }
    void layoutSubviews() override {
      ++passes;
      label->setFrame({10, 0, bounds().width() - 20, bounds().height()});
    }
  };
  auto row = std::make_shared<Row>();
  row->setFrame({0, 0, 200, 50});
  row->layoutIfNeeded();
  EXPECT_EQ(row->passes, 1);
  EXPECT_EQ(row->label->frame(), Rect(10, 0, 180, 50));
  row->layoutIfNeeded();
  EXPECT_EQ(row->passes, 1);
  root->addSubview(row);
  row->setFrame({0, 0, 300, 50});  // a size change asks for layout
  settle();
  EXPECT_EQ(row->passes, 2);
  EXPECT_EQ(row->label->frame().width(), 280);
}

// The text lands at once, but alpha stays at 0 until the full second passes; there is no midway
// value at 0.5. The completion starts the second fade, and the log records its start as 1.0 on the
// animation clock. At alpha 0 isShown reports false.
TEST_F(ViewTest, OneSecondFadeEndsAfterAdvancingOneSecond) {
  auto label = std::make_shared<Label>(Rect{50, 515, 275, 20});
  label->setAlpha(0);
  root->addSubview(label);
  bool firstDone = false, secondDone = false;
  animate(
      1.0,
      [&] {
        label->setAlpha(1);
        label->setText("请输入手机号码");
      },
      [&](bool) {
        firstDone = true;
        animate(
            1.0, [&] { label->setAlpha(0); }, [&](bool) { secondDone = true; });
      });
  EXPECT_EQ(label->text(), "请输入手机号码") << "only animated properties wait";
  EXPECT_EQ(label->alpha(), 0);
  advance(0.5);
  EXPECT_EQ(label->alpha(), 0);
  EXPECT_FALSE(firstDone);
  advance(0.5);
  EXPECT_TRUE(firstDone);
  EXPECT_EQ(label->alpha(), 1);
  EXPECT_TRUE(isShown("请输入手机号码"));
  advance(1.0);
  EXPECT_TRUE(secondDone);
  EXPECT_EQ(label->alpha(), 0);
  EXPECT_FALSE(isShown("请输入手机号码"));
  ASSERT_EQ(Animations::log().size(), 2u);
  EXPECT_EQ(Animations::log()[0].duration, 1.0);
  EXPECT_EQ(Animations::log()[1].start, 1.0);
}

// Setting alpha directly during an animation cancels that animation's end value, so alpha stays 0
// after its second has passed.
TEST_F(ViewTest, DirectChangeDuringAnAnimationWins) {
  auto label = std::make_shared<Label>(Rect{0, 0, 10, 10});
  root->addSubview(label);
  label->setAlpha(0);
  animate(1.0, [&] { label->setAlpha(1); });
  advance(0.3);
  label->setAlpha(0);  // a new check hides the old message at once
  advance(1.0);
  EXPECT_EQ(label->alpha(), 0);
}

// A delay of 0.2 plus a duration of 0.6 ends at 0.8, so at 0.7 the animation is not done and at
// 0.8 it is.
TEST_F(ViewTest, AnimatedFrameLandsWithLayoutAndDelay) {
  auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
  root->addSubview(v);
  bool done = false;
  animate(
      0.6, 0.2, AnimationOption::CurveEaseOut,
      [&] {
        v->setFrame({0, 0, 375, 667});
      },
      [&](bool) { done = true; });
  EXPECT_EQ(v->frame(), Rect(0, 0, 100, 100));
  advance(0.7);
  EXPECT_FALSE(done);
  advance(0.1);
  EXPECT_TRUE(done);
  EXPECT_EQ(v->frame(), Rect(0, 0, 375, 667));
  EXPECT_EQ(Animations::log().back().delay, 0.2);
}

// A view built inside the block takes its frame at once. Its alpha, changed after it was built,
// waits for the end, so it reads 1 until 0.6 has passed.
TEST_F(ViewTest, ViewsBuiltInsideAnAnimationKeepTheirFrames) {
  ViewPtr built;
  animate(0.6, [&] {
    built = std::make_shared<View>(Rect{10, 10, 50, 50});
    root->addSubview(built);
    built->setAlpha(0.5);
  });
  EXPECT_EQ(built->frame(), Rect(10, 10, 50, 50));
  EXPECT_EQ(built->alpha(), 1) << "changed once built: lands at the end";
  advance(0.6);
  EXPECT_EQ(built->alpha(), 0.5);
}

// With animations off the change lands inside animate, but the completion still waits for settle.
// Animations are turned back on at the end of the test.
TEST_F(ViewTest, WithoutAnimationsChangesLandAtOnce) {
  auto v = std::make_shared<View>();
  bool done = false;
  setAnimationsEnabled(false);
  animate(
      1.0, [&] { v->setAlpha(0.5); }, [&](bool) { done = true; });
  EXPECT_EQ(v->alpha(), 0.5);
  settle();
  EXPECT_TRUE(done);
  setAnimationsEnabled(true);
}

// The page keeps x 375 until the 0.3 transition ends, and the log marks the entry as a transition.
TEST_F(ViewTest, TransitionMovesPagesAtItsEnd) {
  auto page = std::make_shared<View>(Rect{375, 0, 375, 600});
  root->addSubview(page);
  transition(root, 0.3, AnimationOption::BeginFromCurrentState, [&] {
    page->setFrame({0, 0, 375, 600});
  });
  EXPECT_EQ(page->frame().x(), 375);
  advance(0.3);
  EXPECT_EQ(page->frame().x(), 0);
  EXPECT_TRUE(Animations::log().back().transition);
}

// Each recognizer calls a member of t. The pinch handler multiplies the transform by the current
// scale and then resets the scale to 1, so each report is relative: 2 then 1.5 gives 3.
TEST_F(ViewTest, GesturesFireTheirActionsWithState) {
  struct Target : View {
    std::vector<std::string> seen;
    void tapped(TapGestureRecognizer&) { seen.push_back("tap"); }
    void swiped() { seen.push_back("swipe"); }
    void pinched(PinchGestureRecognizer& g) {
      if (g.state() == GestureState::Changed)
        setTransform(transform().scaled(g.scale(), g.scale()));
      g.setScale(1);
    }
    void pressed(LongPressGestureRecognizer& g) {
      if (g.state() == GestureState::Began) seen.push_back("press");
    }
  };
  auto t = std::make_shared<Target>();
  t->setFrame({50, 50, 100, 100});
  root->addSubview(t);
  t->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(t.get(), &Target::tapped));
  auto left = std::make_shared<SwipeGestureRecognizer>();
  left->setDirection(SwipeDirection::Left);
  left->addTarget(t.get(), &Target::swiped);
  t->addGestureRecognizer(left);
  t->addGestureRecognizer(std::make_shared<PinchGestureRecognizer>(t.get(), &Target::pinched));
  t->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>(t.get(), &Target::pressed));

  ASSERT_TRUE(tap(t));
  // Only a Left swipe recognizer is attached, so a Right swipe is not recognised.
  EXPECT_FALSE(swipe(t, SwipeDirection::Right));
  ASSERT_TRUE(swipe(t, SwipeDirection::Left));
  ASSERT_TRUE(longPress(t));
  ASSERT_TRUE(pinch(t, 2));
  ASSERT_TRUE(pinch(t, 1.5));
  EXPECT_EQ(t->seen, (std::vector<std::string>{"tap", "swipe", "press"}));
  EXPECT_EQ(t->transform(), Transform::scale(3, 3)) << "no bounds on pinching";
  t->removeGestureRecognizer(left);
  EXPECT_FALSE(swipe(t, SwipeDirection::Left));
}

// A tap on the button fires its TouchUpInside action and not the tap recognizer on root. A tap on
// bare root at (300, 400) fires the recognizer.
TEST_F(ViewTest, ButtonActionWinsOverATapOnItsSuperview) {
  int taps = 0, presses = 0;
  auto tapAway = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
  root->addGestureRecognizer(tapAway);
  auto b = std::make_shared<Button>(Rect{0, 100, 100, 40});
  b->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++presses; });
  root->addSubview(b);
  ASSERT_TRUE(tap(b));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(taps, 0);
  ASSERT_TRUE(tapPoint({300, 400}));
  EXPECT_EQ(taps, 1);
}

// Four 375-wide pages give pages 0 to 3. A 100-point drag with no velocity settles back on page 1,
// while the same drag with velocity {1, 0} moves to page 2. Further swipes stop at page 3. With
// scrolling off, drag returns false.
TEST_F(ViewTest, PagingScrollViewSnapsToPagesAndTellsItsDelegate) {
  struct Delegate : Object, ScrollViewDelegate {
    int scrolls = 0, ends = 0;
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++ends; }
  };
  auto d = std::make_shared<Delegate>();
  auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
  scroll->setContentSize({4 * 375, 667});
  scroll->setPagingEnabled(true);
  scroll->setDelegate(d);
  root->addSubview(scroll);
  ASSERT_TRUE(swipe(scroll, SwipeDirection::Left));
  EXPECT_EQ(scroll->contentOffset(), (Point{375, 0}));
  EXPECT_EQ(scroll->currentPage(), 1);
  ASSERT_TRUE(drag(scroll, {-100, 0}));  // too short: back to the same page
  EXPECT_EQ(scroll->currentPage(), 1);
  ASSERT_TRUE(drag(scroll, {-100, 0}, {1, 0}));  // a flick: the next page
  EXPECT_EQ(scroll->currentPage(), 2);
  for (int i = 0; i < 3; ++i) swipe(scroll, SwipeDirection::Left);
  EXPECT_EQ(scroll->currentPage(), 3) << "never past the last page";
  EXPECT_GT(d->scrolls, 0);
  EXPECT_GT(d->ends, 0);
  scroll->setScrollEnabled(false);
  EXPECT_FALSE(drag(scroll, {375, 0}));
}

// Every move of a list (a drag, a flick, a seek for a row) asks the one rule
// of whether a finger may move it, and none reports a move that did not
// happen: a scroll view that takes no touches ignores a drag.
TEST_F(ViewTest, EveryMoveOfAListAsksOneRule) {
  // Each case breaks the scroll view in one way and names the reason that Finger::why must report.
  // Both the disabled and the untouchable case expect "scrolling is off".
  struct Case {
    const char* name;
    std::function<void(ScrollView&)> make;
    std::string why;
  } cases[] = {
      {"scrolling off", [](ScrollView& s) { s.setScrollEnabled(false); }, "scrolling is off"},
      {"takes no touches", [](ScrollView& s) { s.setUserInteractionEnabled(false); },
       "scrolling is off"},
      {"hidden", [](ScrollView& s) { s.setHidden(true); }, "the scroll view is not visible"},
      {"under an alert", [](ScrollView&) { AlertView::show("提示", "", {}, "确定"); },
       "an alert is showing"},
  };
  // For every case, drag, flick and seek must each fail with the same reason and leave the offset
  // at (0, 0). Each round dismisses any alert and removes the scroll view, so the next case starts
  // clean.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 375, 300});
    scroll->setContentSize({375, 2000});
    root->addSubview(scroll);
    c.make(*scroll);
    Finger finger;
    EXPECT_FALSE(finger.drag(scroll, {0, -100}));
    EXPECT_EQ(finger.why(), c.why);
    EXPECT_FALSE(finger.flick(scroll, SwipeDirection::Up));
    EXPECT_EQ(finger.why(), c.why);
    EXPECT_FALSE(finger.seek(scroll, [] { return ViewPtr(); }));
    EXPECT_EQ(finger.why(), c.why);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    AlertView::dismissAll();
    scroll->removeFromSuperview();
  }
}

// A 130-point pull past the top shows -65 at release, half the finger's travel, then returns to 0.
// The observer is keyed on this and removed at the end.
TEST_F(ViewTest, PullingPastTheTopIsSeenAtTheEndOfTheDrag) {
  auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
  scroll->setContentSize({375, 2000});
  root->addSubview(scroll);
  double offsetAtRelease = 0;
  scroll->addScrollObserver(this, [&](ScrollView& s, ScrollEvent e) {
    if (e == ScrollEvent::DidEndDragging) offsetAtRelease = s.contentOffset().y;
  });
  ASSERT_TRUE(drag(scroll, {0, 130}));
  EXPECT_EQ(offsetAtRelease, -65) << "rubber-banding follows the finger at half speed";
  EXPECT_EQ(scroll->contentOffset().y, 0) << "then it bounces back";
  scroll->removeScrollObserver(this);
}

// A screen-high scroll view zooming a 375 x 300 picture up to three times.
struct Zooming : Object, ScrollViewDelegate {
  // The delegate hands back content as the zooming view. make() adds content to the scroll view
  // and sets the delegate only after the shared pointer exists, since setDelegate takes z itself.
  // The maximum zoom is 3.
  std::shared_ptr<View> content = std::make_shared<ImageView>(Rect{0, 0, 375, 300});
  std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
  std::shared_ptr<View> viewForZooming(ScrollView&) override { return content; }
  static std::shared_ptr<Zooming> make() {
    auto z = std::make_shared<Zooming>();
    z->scroll->addSubview(z->content);
    z->scroll->setDelegate(z);
    z->scroll->setMaximumZoomScale(3);
    return z;
  }
};

// At scale 2 the 375 x 300 content measures 750 x 600. A request for 5 is clamped to the maximum
// of 3.
TEST_F(ViewTest, ZoomScalesTheDelegatesViewWithinBounds) {
  auto d = Zooming::make();
  auto scroll = d->scroll;
  scroll->setZoomScale(2);
  EXPECT_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentSize(), (Size{750, 600}));
  scroll->setZoomScale(5);
  EXPECT_EQ(scroll->zoomScale(), 3);
}

// Zoomed in around a point near the picture's far corner, then out again: the
// offset stays inside the smaller content each time, so the picture comes
// back into sight where it was, never left scrolled off past its edge.
TEST_F(ViewTest, ZoomingOutKeepsTheOffsetInsideTheContent) {
  // At scale 3 the content is 1125 x 900, so the largest offset is (1125 - 375, 900 - 667) = (750,
  // 233), and zooming to the point near the corner lands there. At scale 1 the content is smaller
  // than the 375 x 667 view, so the offset must come back to (0, 0) with the picture where it
  // started.
  auto d = Zooming::make();
  auto scroll = d->scroll;
  root->addSubview(scroll);
  const Rect before = d->content->frameInWindow();

  scroll->zoomToRect({300, 250, 1, 1}, false);
  ASSERT_EQ(scroll->zoomScale(), 3);
  EXPECT_EQ(scroll->contentOffset(), (Point{750, 233})) << "the point's corner, at the edge";

  // Each scale on the way back, as a pinch or a double tap lands it.
  for (double scale : {2.0, 1.0}) {
    SCOPED_TRACE(scale);
    scroll->setZoomScale(scale);
    const Point offset = scroll->contentOffset();
    const Point max = scroll->maximumContentOffset();
    EXPECT_GE(offset.x, 0);
    EXPECT_GE(offset.y, 0);
    EXPECT_LE(offset.x, max.x);
    EXPECT_LE(offset.y, max.y);
  }
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  EXPECT_EQ(d->content->frameInWindow(), before);
}

// A scroll view that may zoom out to nothing has no content to measure a
// zoom from there: a double tap's zoom to a rect then takes the content at
// its own size, so it zooms in, and its offset is a place in the content,
// never a division by the zoom.
TEST_F(ViewTest, ZoomingToARectFromNothingZoomsIn) {
  // With the minimum at 0 the content has no size. zoomToRect must still reach the maximum of 3
  // and give a finite offset between the minimum and maximum offsets.
  auto d = Zooming::make();
  auto scroll = d->scroll;
  root->addSubview(scroll);
  scroll->setMinimumZoomScale(0);
  scroll->setZoomScale(0);
  ASSERT_EQ(scroll->zoomScale(), 0);

  scroll->zoomToRect({300, 250, 1, 1}, false);
  EXPECT_EQ(scroll->zoomScale(), 3);
  const Point offset = scroll->contentOffset();
  ASSERT_TRUE(std::isfinite(offset.x) && std::isfinite(offset.y)) << toString(offset);
  const Point min = scroll->minimumContentOffset();
  const Point max = scroll->maximumContentOffset();
  EXPECT_GE(offset.x, min.x);
  EXPECT_GE(offset.y, min.y);
  EXPECT_LE(offset.x, max.x);
  EXPECT_LE(offset.y, max.y);
}

// A pinch or a double tap's way back changes the scale around the view's
// middle: the point of the picture under it is still under it afterwards, in
// and out, wherever the picture was scrolled to (none of these offsets is
// held back by an edge of the content).
TEST_F(ViewTest, ZoomKeepsThePointUnderTheMiddleOfTheView) {
  // The content is 375 x 1000, and middle is the centre of the 375 x 667 view. Take case 1: at
  // scale 1 and offset (0, 200), the middle sits over the content point (187.5, 533.5). At scale 2
  // that point is at (375, 1067), so the offset must become (187.5, 733.5), which is inside the
  // 750 x 2000 content. Each case compares that content point before and after the zoom, to within
  // 1e-6.
  auto d = Zooming::make();
  auto scroll = d->scroll;
  root->addSubview(scroll);
  d->content->setFrame({0, 0, 375, 1000});
  const Point middle{187.5, 333.5};
  struct Case {
    double from;
    Point offset;
    double to;
  } cases[] = {
      {1, {0, 200}, 2},    {1, {0, 150}, 3},      {2, {300, 900}, 3},
      {3, {500, 1200}, 2}, {3, {500, 1500}, 1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to << " at " << toString(c.offset));
    scroll->setZoomScale(c.from);
    scroll->setContentOffset(c.offset);
    ASSERT_EQ(scroll->contentOffset(), c.offset);
    const Rect b = scroll->bounds();
    const Point under =
        scroll->convertPoint({b.x() + middle.x, b.y() + middle.y}, d->content.get());

    scroll->setZoomScale(c.to);
    ASSERT_EQ(scroll->zoomScale(), c.to);
    const Rect after = scroll->bounds();
    const Point now =
        scroll->convertPoint({after.x() + middle.x, after.y() + middle.y}, d->content.get());
    EXPECT_NEAR(now.x, under.x, 1e-6);
    EXPECT_NEAR(now.y, under.y, 1e-6);
  }
}

// endEditing resigns only inside the view's own subtree, so calling it on a sibling leaves the
// text field editing.
TEST_F(ViewTest, EndEditingResignsOnlyInsideTheSubtree) {
  auto inside = std::make_shared<TextField>(Rect{0, 0, 100, 30});
  root->addSubview(inside);
  auto elsewhere = std::make_shared<View>();
  root->addSubview(elsewhere);
  ASSERT_TRUE(tap(inside));
  elsewhere->endEditing(true);
  EXPECT_TRUE(inside->isFirstResponder());
  root->endEditing(true);
  EXPECT_FALSE(inside->isFirstResponder());
}

// Without hidden views and details, the dump lists each visible view with its frame, text, tag and
// state. The hidden view is shown with its marker, but its subview is left out. The button's title
// label is centred: (93.75 - 36) / 2 = 28.875 and (49 - 22) / 2 = 13.5.
TEST_F(ViewTest, DumpShowsClassFrameTextAndState) {
  auto label = std::make_shared<Label>(Rect{10, 0, 80, 50});
  label->setText("帐号：");
  root->addSubview(label);
  auto b = std::make_shared<Button>(Rect{0, 0, 93.75, 49});
  b->setTitle("首页");
  b->setTag(3);
  b->setSelected(true);
  root->addSubview(b);
  auto hidden = std::make_shared<View>(Rect{0, 0, 1, 1});
  hidden->setHidden(true);
  hidden->addSubview(std::make_shared<Label>());
  root->addSubview(hidden);
  settle();
  std::string text = dump(root, {.includeHidden = false, .details = false});
  EXPECT_EQ(text,
            "View (0,0,375,667) <ViewController>\n"
            "  Label (10,0,80,50) \"帐号：\"\n"
            "  Button (0,0,93.75,49) \"首页\" tag=3 selected\n"
            "    Label (28.875,13.5,36,22) \"首页\"\n"
            "  View (0,0,1,1) hidden\n");
  EXPECT_NE(screenDump().find("ViewController on-screen"), std::string::npos);
}

// The finders skip a label at alpha 0 unless called with Find::everything, so findAll and
// findClass each count only the visible label.
TEST_F(ViewTest, FindersSeeOnlyWhatIsVisible) {
  auto a = std::make_shared<Label>(Rect{0, 0, 10, 10});
  a->setText("可见");
  auto b = std::make_shared<Label>(Rect{0, 0, 10, 10});
  b->setText("不可见");
  b->setAlpha(0);
  root->addSubview(a);
  root->addSubview(b);
  EXPECT_EQ(findText("可见"), a);
  EXPECT_EQ(findText("不可见"), nullptr);
  EXPECT_EQ(findText("不可见", Find::everything()), b);
  EXPECT_EQ(findAll<Label>().size(), 1u);
  EXPECT_EQ(findClass("Label").size(), 1u);
}

// When the parent grows from 300 x 44 to 375 x 64, the bar takes the whole new size. pinnedRight
// keeps its right margin of 0, moving to x 335, and keeps its height of 44 because its height is
// not flexible.
TEST_F(ViewTest, FlexibleWidthAndHeightFollowTheSuperview) {
  auto parent = std::make_shared<View>(Rect{0, 0, 300, 44});
  auto bar = std::make_shared<View>(Rect{0, 0, 300, 44});
  bar->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
  auto pinnedRight = std::make_shared<View>(Rect{260, 0, 40, 44});
  pinnedRight->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
  parent->addSubview(bar);
  parent->addSubview(pinnedRight);
  parent->setFrame({0, 0, 375, 64});
  EXPECT_EQ(bar->frame(), Rect(0, 0, 375, 64));
  EXPECT_EQ(pinnedRight->frame(), Rect(335, 0, 40, 44));
}

// owner is the observer's token. A proximity notice is posted only while monitoring is on and the
// state actually changes. After the screen size is set, a new Window takes the 320 x 568 frame.
TEST_F(ViewTest, DeviceFactsAndProximityNotices) {
  auto& device = Device::current();
  EXPECT_EQ(device.model(), "iPhone");
  EXPECT_EQ(device.systemVersionNumber(), 7.1);
  EXPECT_EQ(device.wifiInterfaceName(), "en0");
  EXPECT_EQ(Screen::main().bounds(), Rect(0, 0, 375, 667));
  EXPECT_EQ(Screen::main().scale(), 2);
  int notices = 0;
  auto owner = std::make_shared<int>(0);
  sys::NotificationCenter::standard().addObserver(owner, kDeviceProximityStateDidChangeNotification,
                                                  [&](const sys::Notification&) { ++notices; });
  device.setProximityState(ProximityState::Near);
  EXPECT_EQ(notices, 0) << "not monitoring";
  device.setProximityMonitoringEnabled(true);
  device.setProximityState(ProximityState::Near);
  EXPECT_EQ(notices, 1);
  device.setProximityState(ProximityState::Near);
  EXPECT_EQ(notices, 1) << "no change, no notice";
  Screen::main().setSize({320, 568});
  EXPECT_EQ(Window().frame(), Rect(0, 0, 320, 568));
}

}  // namespace
}  // namespace viewtest
