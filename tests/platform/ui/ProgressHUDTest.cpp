// The progress indicator and the short notices.
#include <gtest/gtest.h>

#include "platform/ui/alerts/ProgressHUD.h"
#include "support/ui/Driver.h"

namespace ui {
namespace {

using testing::ToolkitTest;

// Each test starts with a fresh view controller shown in the test window, so a key window exists
// and screen's view has bounds before any indicator is added to it.
class HUDTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    screen = std::make_shared<ViewController>();
    testing::show(screen);
  }
  std::shared_ptr<ViewController> screen;
};

TEST_F(HUDTest, NoticeOnTheKeyWindowDisappearsAfterOneAndAHalfSeconds) {
  // A null view puts the notice on the key window, as the superview check shows, and a text-only
  // notice carries no spinner.
  auto hud = ProgressHUD::showText(nullptr, "网络连接失败");
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->superview(), testing::window());
  EXPECT_EQ(hud->mode(), ProgressHUDMode::Text);
  EXPECT_FALSE(hud->spinner());
  EXPECT_TRUE(testing::isShown("网络连接失败"));

  // Still shown at 1.49 s and gone 0.01 s later, so the notice hides at 1.5 s; hiding also takes
  // it out of the window and out of the window's list of HUDs.
  testing::advance(1.49);
  EXPECT_TRUE(testing::isShown("网络连接失败"));
  testing::advance(0.01);
  EXPECT_FALSE(testing::isShown("网络连接失败"));
  EXPECT_EQ(hud->superview(), nullptr) << "removed from its view when it hides";
  EXPECT_TRUE(ProgressHUD::allHUDsForView(testing::window()).empty());
}

TEST_F(HUDTest, NoticeWithAPictureShowsThePictureAndTheText) {
  // The picture sits in an ImageView that is the HUD's custom view, and this notice also hides
  // itself after 1.5 s.
  auto hud = ProgressHUD::showIcon(screen->view(), "发送成功", "success.png");
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->superview(), screen->view());
  EXPECT_EQ(hud->mode(), ProgressHUDMode::CustomView);
  auto picture = std::dynamic_pointer_cast<ImageView>(hud->customView());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->image()->name(), "success.png");
  EXPECT_TRUE(picture->isDescendantOf(hud.get()));
  EXPECT_TRUE(testing::isShown("发送成功"));
  testing::advance(1.5);
  EXPECT_FALSE(testing::isShown("发送成功"));
}

TEST_F(HUDTest, SpinnerStaysUntilHiddenAndDoesNotDim) {
  auto hud = ProgressHUD::showSpinner(screen->view(), "正在发送...");
  ASSERT_TRUE(hud);
  ASSERT_TRUE(hud->spinner());
  EXPECT_TRUE(hud->spinner()->isAnimating());
  EXPECT_FALSE(hud->dimBackground());
  EXPECT_EQ(hud->backgroundColor(), Color::clear());
  // Sixty seconds pass and the spinner is still shown, so it has no timeout; its frame covers the
  // whole view while its background stays clear.
  testing::advance(60);
  EXPECT_TRUE(testing::isShown("正在发送..."));
  EXPECT_EQ(hud->frame(), screen->view()->bounds());

  // The latest HUD added is the one HUDForView returns; hideAllHUDsForView returns how many it
  // hid, two here, after which hideHUDForView finds none and returns false.
  auto second = ProgressHUD::showText(screen->view(), "另一条");
  EXPECT_EQ(ProgressHUD::HUDForView(screen->view()), second);
  EXPECT_EQ(ProgressHUD::hideAllHUDsForView(screen->view(), true), 2);
  EXPECT_FALSE(testing::isShown("正在发送..."));
  EXPECT_FALSE(testing::isShown("另一条"));
  EXPECT_TRUE(hud->wasHiddenAnimated());
  EXPECT_FALSE(ProgressHUD::hideHUDForView(screen->view(), true));
}

TEST_F(HUDTest, TheIndicatorTakesTheTouchesMeantForWhatLiesUnderIt) {
  auto button = std::make_shared<Button>(Rect{100, 300, 175, 44});
  button->setTitle("提交");
  int taps = 0;
  button->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
  screen->view()->addSubview(button);
  testing::settle();

  ProgressHUD::showText(nullptr, "请稍候");
  // While the notice covers the window, a tap on the button's title does not reach the button;
  // once it hides, the same tap counts.
  testing::tapText("提交");
  EXPECT_EQ(taps, 0);
  testing::advance(1.5);
  ASSERT_TRUE(testing::tapText("提交"));
  EXPECT_EQ(taps, 1);
}

TEST_F(HUDTest, ALaterHideReplacesAnEarlierOneAndTheCompletionRunsOnce) {
  auto hud = ProgressHUD::showHUDAddedTo(screen->view(), false);
  int completions = 0;
  hud->setCompletionBlock([&] { ++completions; });
  hud->hide(true, 1.0);
  // This 3 s hide replaces the 1 s one, so the HUD still shows at 2 s and is gone at 3 s; the
  // later immediate hide does not run the completion a second time.
  hud->hide(true, 3.0);
  testing::advance(2);
  EXPECT_TRUE(hud->isShowing());
  testing::advance(1);
  EXPECT_FALSE(hud->isShowing());
  hud->hide(false);
  EXPECT_EQ(completions, 1);
}

TEST_F(HUDTest, BoxIsCentredAroundItsContent) {
  auto hud = ProgressHUD::showText(screen->view(), "好");
  testing::settle();
  // The box is the bold 16-point text size rounded up, plus a 20-point margin on each side,
  // centred with its origin rounded: text of 16 x 20 in a view 375 wide gives a 56 x 60 box at x =
  // round(159.5) = 160.
  Size text = ceilSize(TextMeasurer::size("好", Font::boldSystem(16)));
  Rect view = screen->view()->bounds();
  Size box{text.width + 40, text.height + 40};
  EXPECT_EQ(hud->bezel()->frame(),
            (Rect{std::round((view.width() - box.width) / 2),
                  std::round((view.height() - box.height) / 2), box.width, box.height}));
  EXPECT_EQ(hud->label()->frame(), (Rect{20, 20, text.width, text.height}));
}

TEST_F(HUDTest, NoKeyWindowNoIndicator) {
  // After reset there is no key window, so a notice for a null view is not made and hiding all on
  // null hides none.
  testing::reset();
  EXPECT_EQ(ProgressHUD::showText(nullptr, "无窗口"), nullptr);
  EXPECT_EQ(ProgressHUD::hideAllHUDsForView(nullptr, true), 0);
}

}  // namespace
}  // namespace ui
