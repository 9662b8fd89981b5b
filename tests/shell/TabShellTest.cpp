// The tab shell: its tabs, its own tab buttons and their looks, selection by
// tap and by number.
#include <gtest/gtest.h>

#include "circle/CircleViewController.h"
#include "funds/MineViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/Screen.h"
#include "projects/FinancingViewController.h"
#include "projects/SecKillController.h"
#include "shell/base/PZNavigationController.h"
#include "shell/start/MainViewController.h"
#include "support/ClientFixture.h"

namespace {

using haldren::MainViewController;
using haldren::PZButton;

class TabShellTest : public support::ClientFixture {
 protected:
  // The login flag is set before the shell is built, since the fourth tab follows the flag when
  // the view loads.
  std::shared_ptr<MainViewController> makeShell(bool loggedIn) {
    app()->setIsLogin(loggedIn);
    auto shell = std::make_shared<MainViewController>();
    shell->loadViewIfNeeded();
    return shell;
  }

  // A button counts as selected only by its label colour matching PZButton's selected title
  // colour; its picture is checked apart.
  static bool looksSelected(const PZButton& button) {
    return button.lable()->textColor() == PZButton::selectedTitleColor();
  }
  static std::string picture(const PZButton& button) {
    return button.imgView()->image() ? button.imgView()->image()->name() : "";
  }
  // Collects the tags of the buttons that look selected. Tags equal the button indices (see
  // ButtonsShareTheScreenWidth).
  static std::vector<int> selectedLooks(const MainViewController& shell) {
    std::vector<int> tabs;
    for (const auto& button : shell.tabButtons()) {
      if (looksSelected(*button)) tabs.push_back(static_cast<int>(button->tag()));
    }
    return tabs;
  }
  static void tap(const MainViewController& shell, int index) {
    // The tap runs inside a turn of the main run loop.
    sys::RunLoop::main().turn([&] { shell.tabButtons()[index]->tap(); });
  }
};

TEST_F(TabShellTest, FourthTabFollowsTheLoginFlag) {
  struct Case {
    bool loggedIn;
    std::vector<std::string> titles, normal, selected;
  };
  // Tabs 0 to 2 are the same in both cases; only tab 3's title and pictures follow the flag. The
  // financing tab's selected picture is "理财2x.png", unlike the "2.png" names of the other tabs.
  const Case cases[] = {
      {true,
       {"首页", "理财", "圈子", "我的"},
       {"新手.png", "理财.png", "圈子.png", "我的.png"},
       {"新手2.png", "理财2x.png", "圈子2.png", "我的2.png"}},
      {false,
       {"首页", "理财", "圈子", "更多"},
       {"新手.png", "理财.png", "圈子.png", "更多.png"},
       {"新手2.png", "理财2x.png", "圈子2.png", "更多2.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loggedIn);
    auto shell = makeShell(c.loggedIn);
    EXPECT_EQ(shell->titles(), c.titles);
    EXPECT_EQ(shell->imgNames(), c.normal);
    EXPECT_EQ(shell->onImgNames(), c.selected);
    ASSERT_EQ(shell->tabButtons().size(), 4u);
    for (int i = 0; i < 4; ++i) {
      const auto& button = *shell->tabButtons()[i];
      EXPECT_EQ(button.lable()->text(), c.titles[i]);
      // Tab 0 starts selected.
      EXPECT_EQ(picture(button), i == 0 ? c.selected[i] : c.normal[i]);
      EXPECT_EQ(looksSelected(button), i == 0);
      if (i != 0) {
        // Unselected titles are a grey at 0.4 in each channel, fully opaque.
        EXPECT_EQ(button.lable()->textColor(), ui::Color::rgb(0.4, 0.4, 0.4, 1));
      }
    }
    EXPECT_EQ(shell->selectedIndex(), 0);
    // button() is the shell's current button, and it starts as tab 0's.
    EXPECT_EQ(shell->button(), shell->tabButtons()[0]);
  }
}

TEST_F(TabShellTest, TabsAreTheFourStoryboardsInNavigationControllers) {
  auto shell = makeShell(false);
  const auto& tabs = shell->viewControllers();
  ASSERT_EQ(tabs.size(), 4u);
  std::vector<ui::ViewControllerPtr> roots;
  for (const auto& tab : tabs) {
    // Each tab is a PZNavigationController holding a single root. In order, the roots are the
    // seckill, financing, circle and mine screens.
    auto navigation = std::dynamic_pointer_cast<haldren::PZNavigationController>(tab);
    ASSERT_TRUE(navigation);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    roots.push_back(navigation->rootViewController());
  }
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::SecKillController>(roots[0]));
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::FinancingViewController>(roots[1]));
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::CircleViewController>(roots[2]));
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::MineViewController>(roots[3]));

  // Only the shell's own buttons are on the bar.
  auto bar = shell->tabBar();
  // The bar holds none of the platform's own tab buttons and no subview of the platform's button
  // class, while exactly four of its subviews are PZButtons.
  EXPECT_TRUE(bar->platformButtons().empty());
  int own = 0;
  for (const auto& sub : bar->subviews()) {
    EXPECT_NE(sub->className(), "UITabBarButton");
    own += std::dynamic_pointer_cast<PZButton>(sub) != nullptr;
  }
  EXPECT_EQ(own, 4);
}

TEST_F(TabShellTest, ButtonsShareTheScreenWidth) {
  for (double width : {320.0, 375.0, 414.0}) {
    SCOPED_TRACE(width);
    ui::Screen::main().setSize({width, 667});
    auto shell = makeShell(true);
    // Each of the four buttons takes a quarter of the width. At 375 points w is 93.75, so button 2
    // starts at 187.5. Its 25-point picture sits (93.75 - 25) / 2 = 34.375 in from its left edge
    // and 2 down, with the label 25 high from y 27. The bar is 49 high.
    const double w = width / 4;
    for (int i = 0; i < 4; ++i) {
      const auto& button = *shell->tabButtons()[i];
      EXPECT_EQ(button.frame(), (ui::Rect{w * i, 0, w, 49}));
      EXPECT_EQ(button.tag(), i);
      EXPECT_EQ(button.imgView()->frame(), (ui::Rect{(w - 25) / 2, 2, 25, 25}));
      EXPECT_EQ(button.imgView()->contentMode(), ui::ContentMode::ScaleAspectFit);
      EXPECT_EQ(button.lable()->frame(), (ui::Rect{0, 27, w, 25}));
      EXPECT_EQ(button.lable()->font(), ui::Font::system(13));
      EXPECT_EQ(button.lable()->textAlignment(), ui::TextAlignment::Center);
    }
  }
}

TEST_F(TabShellTest, TappingATabMovesTheSelectedLook) {
  auto shell = makeShell(true);
  tap(*shell, 2);
  EXPECT_EQ(shell->selectedIndex(), 2);
  EXPECT_EQ(selectedLooks(*shell), std::vector<int>{2});
  EXPECT_EQ(picture(*shell->tabButtons()[2]), "圈子2.png");
  EXPECT_EQ(picture(*shell->tabButtons()[0]), "新手.png");
  // Tapping the same tab again keeps it as the only selected one.
  EXPECT_EQ(shell->selectedNum(), 0);  // taps leave it
  tap(*shell, 2);
  EXPECT_EQ(shell->selectedIndex(), 2);
  EXPECT_EQ(selectedLooks(*shell), std::vector<int>{2});
}

TEST_F(TabShellTest, SelectingByNumber) {
  // 0 is the starting number: nothing happens, not even the view is built.
  auto fresh = std::make_shared<MainViewController>();
  fresh->setSelectedNum(0);
  EXPECT_FALSE(fresh->isViewLoaded());

  // 1 builds the view and selects the financing tab alone.
  fresh->setSelectedNum(1);
  EXPECT_TRUE(fresh->isViewLoaded());
  EXPECT_EQ(fresh->selectedIndex(), 1);
  EXPECT_EQ(selectedLooks(*fresh), std::vector<int>{1});
  // The financing tab shows its selected picture, and tab 0 goes back to its normal picture.
  EXPECT_EQ(picture(*fresh->tabButtons()[1]), "理财2x.png");
  EXPECT_EQ(picture(*fresh->tabButtons()[0]), "新手.png");

  // After a tap, the number last given does nothing.
  tap(*fresh, 3);
  fresh->setSelectedNum(1);
  EXPECT_EQ(fresh->selectedIndex(), 3);
  EXPECT_EQ(selectedLooks(*fresh), std::vector<int>{3});
  // 0 differs from the number last given, so it selects tab 0 again even after a tap.
  fresh->setSelectedNum(0);
  EXPECT_EQ(fresh->selectedIndex(), 0);
  EXPECT_EQ(selectedLooks(*fresh), std::vector<int>{0});
}

// A login, a logout or a jump to the financing tab puts a new shell on the
// screen's own window; a screen off every window puts it on the app's.
TEST_F(TabShellTest, ANewShellBecomesTheRootOfTheScreensWindowElseTheApps) {
  auto appWindow = std::make_shared<ui::Window>();
  app()->setWindow(appWindow);
  auto own = std::make_shared<ui::Window>();
  auto shellOf = [](const std::shared_ptr<ui::Window>& window) {
    return std::dynamic_pointer_cast<MainViewController>(window->rootViewController());
  };

  // With the screen's own window, the new shell goes there with the given tab selected, and the
  // app's window stays empty. With null, the shell goes to the app's window with tab 0 selected.
  MainViewController::becomeRootFromScreen(own, 1);
  ASSERT_TRUE(shellOf(own));
  EXPECT_EQ(shellOf(own)->selectedIndex(), 1);
  EXPECT_FALSE(appWindow->rootViewController());

  MainViewController::becomeRootFromScreen(nullptr);
  ASSERT_TRUE(shellOf(appWindow));
  EXPECT_EQ(shellOf(appWindow)->selectedIndex(), 0);

  // Every call makes a new shell: it is never updated in place.
  const auto first = shellOf(own);
  MainViewController::becomeRoot(own);
  EXPECT_NE(shellOf(own), first);
  EXPECT_EQ(shellOf(own)->selectedIndex(), 0);
}

TEST_F(TabShellTest, NavigationBarLook) {
  auto shell = makeShell(false);
  auto navigation =
      std::dynamic_pointer_cast<haldren::PZNavigationController>(shell->viewControllers()[0]);
  ASSERT_TRUE(navigation);
  navigation->loadViewIfNeeded();
  auto bar = navigation->navigationBar();
  // Title and tint are the same grey, white at 0.3255. The bar is translucent, with "顶部.png" as
  // its default background.
  EXPECT_EQ(bar->titleColor(), ui::Color::white(0.3255));
  EXPECT_EQ(bar->tintColor(), ui::Color::white(0.3255));
  EXPECT_TRUE(bar->isTranslucent());
  ASSERT_TRUE(bar->backgroundImage(ui::BarMetrics::Default));
  EXPECT_EQ(bar->backgroundImage(ui::BarMetrics::Default)->name(), "顶部.png");
}

}  // namespace
