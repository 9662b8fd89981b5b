/*
 * Checks the static ProgressIndicator helpers against a virtual run-loop clock, so timed hiding is
 * tested by advancing time rather than waiting. SetUp resets the shared application, makes a key
 * window and adds a view below a 64-point top band. TearDown resets the window, the application
 * and the run loop in that order. Each helper returns the HUD it shows or null, and hideAll()
 * reports how many HUDs it removed, so the tests read parents, modes, pictures and counts from
 * those returns.
 */
#include "shell/widgets/ProgressIndicator.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/Window.h"

namespace {

using haldren::ProgressIndicator;

class ProgressIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The virtual clock is switched on first, so the helpers' hide timers fire only when advance()
    // moves it. Log echo is turned off.
    sys::RunLoop::main().useVirtualClock();
    sys::Log::setEcho(false);
    ui::Application::shared().reset();
    window_ = std::make_shared<ui::Window>();
    window_->makeKeyAndVisible();
    // screen_ covers y from 64 to 667, the window below its top 64 points, giving the helpers a
    // view other than the window.
    screen_ = std::make_shared<ui::View>(ui::Rect(0, 64, 375, 603));
    window_->addSubview(screen_);
  }
  void TearDown() override {
    window_.reset();
    ui::Application::shared().reset();
    sys::RunLoop::main().reset();
  }
  void advance(double s) { sys::RunLoop::main().advance(s); }
  // Returns the custom view's image name, or an empty string when there is no image view or no
  // image. A missing picture then fails the comparison rather than dereferencing null.
  static std::string pictureOf(const ui::ProgressHUD& hud) {
    auto image = std::dynamic_pointer_cast<ui::ImageView>(hud.customView());
    return image && image->image() ? image->image()->name() : "";
  }

  std::shared_ptr<ui::Window> window_;
  ui::ViewPtr screen_;
};

// With no view given, the notice goes on the key window. At 1.49 s it is still there and 0.01 s
// later it is gone, so the delay is 1.5 s. The HUD then leaves its superview and the window's HUD
// list.
TEST_F(ProgressIndicatorTest, ANoticeWithoutAViewLandsOnTheKeyWindowForOneAndAHalfSeconds) {
  auto hud = ProgressIndicator::showMessage("上传失败!");
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->superview(), window_);
  EXPECT_EQ(hud->labelText(), "上传失败!");
  EXPECT_EQ(hud->mode(), ui::ProgressHUDMode::Text);
  EXPECT_TRUE(hud->wasShownAnimated());
  advance(1.49);
  EXPECT_TRUE(hud->isShowing());
  EXPECT_EQ(hud->superview(), window_);
  advance(0.01);
  EXPECT_FALSE(hud->isShowing());
  EXPECT_EQ(hud->superview(), nullptr);
  EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(window_).empty());
  EXPECT_TRUE(hud->wasHiddenAnimated());
}

// Success, error and a named picture all use custom-view mode, with the picture taken from the
// ProgressIndicator bundle. Each hides 1.5 s later from the view it was given.
TEST_F(ProgressIndicatorTest, PictureNoticesShowTheirPictureAndHideAlike) {
  struct Case {
    const char* what;
    std::shared_ptr<ui::ProgressHUD> (*show)(const ui::ViewPtr&);
    const char* picture;
  };
  const Case cases[] = {
      {"success", [](const ui::ViewPtr& v) { return ProgressIndicator::showSuccess("已保存", v); },
       "ProgressIndicator.bundle/success.png"},
      {"error", [](const ui::ViewPtr& v) { return ProgressIndicator::showError("已保存", v); },
       "ProgressIndicator.bundle/error.png"},
      {"named",
       [](const ui::ViewPtr& v) { return ProgressIndicator::show("已保存", "warning.png", v); },
       "ProgressIndicator.bundle/warning.png"},
  };
  for (const Case& c : cases) {
    auto hud = c.show(screen_);
    ASSERT_TRUE(hud) << c.what;
    EXPECT_EQ(hud->superview(), screen_) << c.what;
    EXPECT_EQ(hud->mode(), ui::ProgressHUDMode::CustomView) << c.what;
    EXPECT_EQ(pictureOf(*hud), c.picture) << c.what;
    EXPECT_EQ(hud->labelText(), "已保存") << c.what;
    advance(1.5);
    EXPECT_EQ(hud->superview(), nullptr) << c.what;
  }
}

// The indeterminate notice has no timer: after 30 s it is still on screen_. hideAll() on that view
// removes it and returns 1.
TEST_F(ProgressIndicatorTest, TheWorkingNoticeStaysUntilItIsHidden) {
  auto hud = ProgressIndicator::showMessageToView("正在创建群组...", screen_);
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->mode(), ui::ProgressHUDMode::Indeterminate);
  EXPECT_FALSE(hud->dimBackground());
  EXPECT_TRUE(hud->spinner()->isAnimating());
  advance(30);
  EXPECT_EQ(hud->superview(), screen_);
  EXPECT_EQ(ProgressIndicator::hideAll(screen_), 1);
  EXPECT_EQ(hud->superview(), nullptr);

  // Without a view: the key window, and hideAll() without one finds it.
  auto onWindow = ProgressIndicator::showMessageToView("请稍候");
  // Without a view it lands on the key window, and hideAll() with no argument searches that same
  // window.
  EXPECT_EQ(onWindow->superview(), window_);
  EXPECT_EQ(ProgressIndicator::hideAll(), 1);
  EXPECT_EQ(onWindow->superview(), nullptr);
}

TEST_F(ProgressIndicatorTest, WithoutAKeyWindowNothingIsShown) {
  // With the window and the application reset there is no key window. Every helper returns null,
  // and hideAll() returns 0.
  window_.reset();
  ui::Application::shared().reset();
  EXPECT_FALSE(ProgressIndicator::showMessage("x"));
  EXPECT_FALSE(ProgressIndicator::showError("x"));
  EXPECT_FALSE(ProgressIndicator::showMessageToView("x"));
  EXPECT_EQ(ProgressIndicator::hideAll(), 0);
}

}  // namespace
