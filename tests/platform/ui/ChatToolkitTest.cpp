// The toolkit pieces of the chat screens: the navigation controller's back
// swipe, constraint layout and the recording indicator.
#include <gtest/gtest.h>

#include "platform/ui/alerts/RecordingIndicator.h"
#include "platform/ui/views/LayoutConstraint.h"
#include "support/ui/Driver.h"

// A namespace of this file's own, so that its using-directives stay here when
// test files are compiled together.
namespace chattoolkittest {
namespace {

using namespace ui;
using namespace ui::testing;

// Adds nothing to ToolkitTest and only gives these tests their own suite name.
class ChatToolkitTest : public ToolkitTest {};

// A delegate that lets the back swipe begin or not.
struct Gate : GestureRecognizerDelegate, Object {
  // allow is the answer given, and asked counts the calls, so a test can tell the recognizer
  // really consulted the delegate.
  bool allow = true;
  int asked = 0;
  bool gestureRecognizerShouldBegin(GestureRecognizer&) override {
    ++asked;
    return allow;
  }
};

// A full swipe from the left edge: began, then ended.
void swipeBack(NavigationController& navigation) {
  // The recognizer belongs to the controller. Firing Began then Ended stands in for a finger, and
  // advancing one second lets any pop animation finish before the stack is read.
  auto gesture = navigation.interactivePopGestureRecognizer();
  gesture->fire(GestureState::Began);
  gesture->fire(GestureState::Ended);
  advance(1.0);
}

TEST_F(ChatToolkitTest, TheBackSwipePopsOnlyWhenEnabledAndItsDelegateAgrees) {
  auto root = std::make_shared<ViewController>();
  auto navigation = std::make_shared<NavigationController>(root);
  show(navigation);
  auto gesture = navigation->interactivePopGestureRecognizer();
  ASSERT_TRUE(gesture);
  EXPECT_EQ(gesture->view(), navigation->view()) << "it lives on the controller's view";

  swipeBack(*navigation);
  EXPECT_EQ(navigation->viewControllers().size(), 1u) << "the root is never popped";

  auto chat = std::make_shared<ViewController>();
  navigation->pushViewController(chat, false);
  // A disabled recognizer ignores the swipe, so the chat stays on top.
  gesture->setEnabled(false);
  swipeBack(*navigation);
  EXPECT_EQ(navigation->topViewController(), chat);

  gesture->setEnabled(true);
  auto gate = std::make_shared<Gate>();
  gate->allow = false;
  // The recognizer gets a plain pointer, and the shared_ptr held here keeps the delegate alive for
  // the rest of the test.
  gesture->setDelegate(gate.get());
  swipeBack(*navigation);
  EXPECT_EQ(navigation->topViewController(), chat);
  EXPECT_GT(gate->asked, 0) << "the delegate decides";

  gate->allow = true;
  swipeBack(*navigation);
  EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(ChatToolkitTest, ConstraintsResolveToFramesInTheLayoutPassAndFollowTheirConstants) {
  auto window = std::make_shared<View>(Rect{0, 0, 375, 667});
  auto overlay = std::make_shared<View>();
  window->addSubview(overlay);
  // The overlay fills the window, 375 by 667, which the boxes below are centred in.
  pinEdges(*window, overlay);
  auto box = std::make_shared<View>();
  overlay->addSubview(box);
  pin(*overlay, box, Attribute::CenterX, overlay, Attribute::CenterX);
  pin(*overlay, box, Attribute::CenterY, overlay, Attribute::CenterY);
  pinConstant(*overlay, box, Attribute::Width, 270);
  // Kept so the test can change this constraint's constant and then switch it off.
  auto height = pinConstant(*overlay, box, Attribute::Height, 61);
  auto icon = std::make_shared<View>();
  box->addSubview(icon);
  pinConstant(*box, icon, Attribute::Width, 17);
  pinConstant(*box, icon, Attribute::Height, 17);
  pin(*box, icon, Attribute::CenterY, box, Attribute::CenterY);
  // The icon's centre sits 45 left of the box's centre: 135 - 45 = 90, less half its width 8.5,
  // gives x 81.5. Its y is (61 - 17) / 2 = 22.
  pin(*box, icon, Attribute::CenterX, box, Attribute::CenterX, -45);
  auto text = std::make_shared<View>();
  box->addSubview(text);
  // The text starts 15 after the icon's right edge: 81.5 + 17 + 15 = 113.5.
  pin(*box, text, Attribute::Left, icon, Attribute::Right, 15);
  pinConstant(*box, text, Attribute::Width, 80);
  pinConstant(*box, text, Attribute::Height, 22);
  pin(*box, text, Attribute::CenterY, box, Attribute::CenterY);

  window->layoutIfNeeded();
  EXPECT_EQ(overlay->frame(), Rect(0, 0, 375, 667));
  // The box is centred: x = (375 - 270) / 2 = 52.5 and y = (667 - 61) / 2 = 303.
  EXPECT_EQ(box->frame(), Rect(52.5, 303, 270, 61));
  EXPECT_EQ(icon->frame(), Rect(81.5, 22, 17, 17));
  EXPECT_EQ(text->frame(), Rect(113.5, 19.5, 80, 22)) << "placed against its sibling's new frame";

  height->setConstant(101);
  window->layoutIfNeeded();
  // With height 101 the box recentres to y = (667 - 101) / 2 = 283.
  EXPECT_EQ(box->frame(), Rect(52.5, 283, 270, 101));
  height->setActive(false);
  window->layoutIfNeeded();
  EXPECT_EQ(box->frame().size.height, 101) << "without the constraint the frame keeps its value";
}

TEST_F(ChatToolkitTest, TheRecordingIndicatorShowsItsHintsAndLevelAndLeavesAfterItsFade) {
  auto screen = std::make_shared<View>(Rect{0, 0, 375, 667});
  auto indicator = std::make_shared<RecordingIndicator>();
  indicator->showInView(screen);
  EXPECT_EQ(indicator->superview(), screen);
  // 150 by 150, centred: (375 - 150) / 2 = 112.5 and (667 - 150) / 2 = 258.5.
  EXPECT_EQ(indicator->frame(), Rect(112.5, 258.5, 150, 150));
  EXPECT_EQ(indicator->hintLabel()->text(), "手指上滑，取消发送");
  indicator->showReleaseToCancelHint();
  EXPECT_EQ(indicator->hintLabel()->text(), "松开手指，取消发送");
  EXPECT_TRUE(indicator->levelView()->isHidden());
  indicator->showNormalHint();
  indicator->setPeakPower(0.3);
  EXPECT_EQ(indicator->level(), 3);
  indicator->setPeakPower(7.0);
  // A power far above one still reads as the top level, kLevels.
  EXPECT_EQ(indicator->level(), RecordingIndicator::kLevels);

  bool done = false;
  indicator->cancel([&] { done = true; });
  // The completion waits for the fade, so it has not run until the clock moves 0.3 seconds.
  EXPECT_FALSE(done);
  advance(0.3);
  EXPECT_TRUE(done);
  EXPECT_EQ(indicator->superview(), nullptr);
}

}  // namespace
}  // namespace chattoolkittest
