// The guide, splash and welcome pages, and the visitor's Mine tab that opens
// the welcome page.
#include <gtest/gtest.h>

#include "account/LoginViewController.h"
#include "funds/MineViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/images/ImageView.h"
#include "shell/base/BaseViewController.h"
#include "shell/start/FirstShowController.h"
#include "shell/start/GuideViewController.h"
#include "shell/start/MainViewController.h"
#include "shell/start/WelcomeController.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"

namespace {

using haldren::MainViewController;

// Collects only direct subviews that are image views, in subview order, so the checks below can
// index pages by position. Image views nested deeper are not found.
std::vector<std::shared_ptr<ui::ImageView>> imageViews(const ui::View& view) {
  std::vector<std::shared_ptr<ui::ImageView>> out;
  for (const auto& sub : view.subviews()) {
    if (auto image = std::dynamic_pointer_cast<ui::ImageView>(sub)) out.push_back(image);
  }
  return out;
}

class PicturePagesTest : public support::ClientFixture {
 protected:
  // A logged-out shell with the Mine tab showing.
  std::shared_ptr<haldren::MineViewController> showMineTab() {
    // Launches as a returning user without logging in, then taps the fourth tab button inside a
    // run-loop turn. If the root is not the shell, it records a failure and returns null.
    launchReturning();
    auto shell = rootAs<MainViewController>();
    EXPECT_TRUE(shell);
    if (!shell) return nullptr;
    sys::RunLoop::main().turn([&] { shell->tabButtons()[3]->tap(); });
    return std::dynamic_pointer_cast<haldren::MineViewController>(topScreen());
  }
  // Taps inside a run-loop turn and then drains, so anything the tap schedules has run before the
  // test looks at the result.
  void tap(const std::shared_ptr<ui::Button>& button) {
    sys::RunLoop::main().turn([&] { button->tap(); });
    drain();
  }
};

// A first launch shows the guide: a paging scroll view four screens wide holding four full-screen
// pictures, each offset by 375 points.
TEST_F(PicturePagesTest, GuidePagesAndItsButton) {
  launch();
  auto guide = rootAs<haldren::GuideViewController>();
  ASSERT_TRUE(guide);
  auto scroll = guide->scroll();
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->frame(), (ui::Rect{0, 0, 375, 667}));
  EXPECT_EQ(scroll->contentSize(), (ui::Size{4 * 375, 667}));
  EXPECT_TRUE(scroll->isPagingEnabled());
  EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
  auto pages = imageViews(*scroll);
  ASSERT_EQ(pages.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pages[i]->frame(), (ui::Rect{375.0 * i, 0, 375, 667}));
    EXPECT_EQ(pages[i]->image()->name(), "理财" + std::to_string(i + 1) + ".png");
  }
  auto button = guide->startButton();
  EXPECT_EQ(button->currentTitle(), "立即体验");
  EXPECT_EQ(button->superview(), scroll);
  // The start button sits on the last page, a third of the width in from that page's left edge.
  // That gives x = 125 + 1125 = 1250 and y = 0.75 × 667 = 500.25, with width 125 and height 40.
  EXPECT_EQ(button->frame(), (ui::Rect{375.0 / 3 + 3 * 375, 0.75 * 667, 375.0 / 3, 40}));
  EXPECT_EQ(button->backgroundColor(), ui::Color::rgb(0.36, 0.83, 0.63, 1));
  EXPECT_EQ(button->cornerRadius(), 5);
  EXPECT_TRUE(button->clipsToBounds());

  // Only a weak reference is kept and the local strong one is dropped. After the tap, its expiry
  // shows that nothing else still holds the guide once the shell replaces it.
  std::weak_ptr<haldren::GuideViewController> old = guide;
  guide.reset();
  tap(button);
  // The first run makes no login: the shell is a visitor's.
  auto shell = rootAs<MainViewController>();
  ASSERT_TRUE(shell);
  EXPECT_EQ(shell->tabButtons()[3]->lable()->text(), "更多");
  EXPECT_EQ(shell->selectedIndex(), 0);
  EXPECT_TRUE(old.expired());
}

TEST_F(PicturePagesTest, SplashShowsTheLaunchPictureAndASpinner) {
  // The user-info answer is held and isLogin cleared while a token is stored, so the launch stops
  // on the splash. releaseHeld() at the end lets the held request go.
  server().setAnswer("userInfo", support::ScriptedAnswer::noAnswer());
  logIn("stored-token");
  app()->setIsLogin(false);
  launchReturning();
  auto splash = rootAs<haldren::FirstShowController>();
  ASSERT_TRUE(splash);
  EXPECT_EQ(splash->view()->backgroundColor(), ui::Color::white(0.98));
  EXPECT_EQ(splash->launchImageView()->frame(), splash->view()->bounds());
  EXPECT_EQ(splash->launchImageView()->image()->name(), "750x1334.png");
  auto spinner = splash->spinner();
  // The spinner is 80 by 80 and centred horizontally, x = 187.5 − 40 = 147.5. It is raised 40
  // points above centre: y = 333.5 − 80 = 253.5.
  EXPECT_EQ(spinner->frame(), (ui::Rect{375.0 / 2 - 40, 667.0 / 2 - 80, 80, 80}));
  EXPECT_EQ(spinner->style(), ui::ActivityIndicatorStyle::WhiteLarge);
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_EQ(spinner->backgroundColor(), ui::Color::black().withAlpha(0.8));
  EXPECT_EQ(spinner->cornerRadius(), 5);
  EXPECT_TRUE(spinner->clipsToBounds());
  server().releaseHeld();
}

// A visitor's Mine tab carries the title shown on the shell's fourth tab button, hides the
// settings button and lists four rows.
TEST_F(PicturePagesTest, VisitorsMineTab) {
  auto mine = showMineTab();
  ASSERT_TRUE(mine) << screenText();
  EXPECT_FALSE(mine->isLogin());
  EXPECT_EQ(mine->title(), "更多");
  EXPECT_TRUE(mine->mineModel());
  EXPECT_TRUE(mine->settingButton()->isHidden());
  std::vector<std::string> rows;
  auto table = mine->mineTableView();
  // Walks every section and row through the table's data source, so rows from any section are
  // collected in display order.
  for (long section = 0; section < table->numberOfSections(); ++section) {
    for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
      rows.push_back(table->cellForRowAtIndexPath({section, row})->textLabel()->text());
    }
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"关于Haldren", "欢迎页", "联系我们", "帮助中心"}));

  // Tapping the login text pushes the login screen with the bottom bar hidden.
  ASSERT_TRUE(ui::testing::tapText("登录")) << ui::testing::lastError();
  auto login = std::dynamic_pointer_cast<haldren::LoginViewController>(topScreen());
  ASSERT_TRUE(login) << screenText();
  EXPECT_TRUE(login->hidesBottomBarWhenPushed());
}

TEST_F(PicturePagesTest, WelcomePageFromTheMineTab) {
  auto mine = showMineTab();
  ASSERT_TRUE(mine);
  // The observer count is taken before the tap, so the check below can show that opening the
  // welcome page adds no routing observer.
  const auto registered = sys::NotificationCenter::standard().observerCount("goToMessageVC");
  auto navigation = mine->navigationController();
  // The bar is made opaque first, so finding it translucent afterwards shows that the welcome page
  // sets translucency itself.
  navigation->navigationBar()->setTranslucent(false);

  ASSERT_TRUE(ui::testing::tapText("欢迎页")) << ui::testing::lastError();
  auto welcome = std::dynamic_pointer_cast<haldren::WelcomeController>(topScreen());
  ASSERT_TRUE(welcome) << screenText();
  EXPECT_TRUE(welcome->hidesBottomBarWhenPushed());
  EXPECT_EQ(welcome->title(), "欢迎页");
  EXPECT_TRUE(navigation->navigationBar()->isTranslucent());
  // It never registers for push routing.
  EXPECT_EQ(sys::NotificationCenter::standard().observerCount("goToMessageVC"), registered);

  auto scroll = welcome->scroll();
  EXPECT_EQ(scroll->contentSize().width, 4 * 375);
  EXPECT_TRUE(scroll->isPagingEnabled());
  EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
  auto pages = imageViews(*scroll);
  ASSERT_EQ(pages.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // The pages sit 64 points higher than the guide's, at y = -64, while keeping the full 667
    // height.
    EXPECT_EQ(pages[i]->frame(), (ui::Rect{375.0 * i, -64, 375, 667}));
    EXPECT_EQ(pages[i]->image()->name(), "理财" + std::to_string(i + 1) + ".png");
  }

  // A tap anywhere hides the bar, the next shows it again.
  ASSERT_FALSE(navigation->isNavigationBarHidden());
  // Each tap toggles the navigation bar, at any point in the view.
  welcome->tap()->fireAt({100, 300});
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  welcome->tap()->fireAt({100, 300});
  EXPECT_FALSE(navigation->isNavigationBarHidden());
}

}  // namespace
