// Controllers as screens use them: load steps, appear steps, navigation,
// tabs, modal presentation and root replacement.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "support/ui/Driver.h"

// A namespace of this file's own, so that its using-directives stay here when
// test files are compiled together.
namespace controllertest {
namespace {

using namespace ui;
using namespace ui::testing;

// Records its steps into a shared journal.
class Screen : public ViewController {
 public:
  // journal is not owned; it belongs to the fixture, and a null pointer just turns logging off.
  Screen(std::string name, std::vector<std::string>* journal)
      : name_(std::move(name)), j_(journal) {}
  void viewDidLoad() override {
    // Each step calls the base class first, then logs, so an entry means the base step has run.
    ViewController::viewDidLoad();
    // The push test reads this to prove viewDidLoad ran before push returned.
    loadedTitle = "loaded";
    log("load");
  }
  void viewWillAppear(bool a) override {
    ViewController::viewWillAppear(a);
    log("willAppear");
  }
  void viewDidAppear(bool a) override {
    ViewController::viewDidAppear(a);
    log("didAppear");
  }
  void viewWillDisappear(bool a) override {
    ViewController::viewWillDisappear(a);
    log("willDisappear");
  }
  void viewDidDisappear(bool a) override {
    ViewController::viewDidDisappear(a);
    log("didDisappear");
  }
  std::string loadedTitle;

 private:
  void log(const std::string& step) {
    // Entries read "Name.step", for example "Home.willAppear".
    if (j_) j_->push_back(name_ + "." + step);
  }
  std::string name_;
  std::vector<std::string>* j_;
};

class ControllerTest : public ToolkitTest {
 protected:
  std::vector<std::string> journal;
  // Every screen made here logs into this fixture's journal.
  std::shared_ptr<Screen> make(const std::string& name) {
    return std::make_shared<Screen>(name, &journal);
  }
};

TEST_F(ControllerTest, ViewLoadsLazilyOnceAndOwnsItsController) {
  auto a = make("A");
  // Creating a controller does not load its view; the first view() call does, and later calls
  // return the same view without loading again.
  EXPECT_FALSE(a->isViewLoaded());
  auto v = a->view();
  EXPECT_TRUE(a->isViewLoaded());
  EXPECT_EQ(a->view(), v);
  EXPECT_EQ(journal, (std::vector<std::string>{"A.load"}));
  // A loaded root view fills the 375 by 667 screen.
  EXPECT_EQ(v->frame(), Rect(0, 0, 375, 667));
  EXPECT_EQ(v->nextResponder(), a) << "a root view answers with its controller";
  EXPECT_EQ(v->viewController(), a);
  auto child = std::make_shared<View>();
  v->addSubview(child);
  // viewController() answers for a subview too, by way of the root view that holds it.
  EXPECT_EQ(child->viewController(), a);
}

TEST_F(ControllerTest, PushLoadsTheViewBeforeReturningAndHidesTheBottomBar) {
  auto home = make("Home");
  auto nav = std::make_shared<NavigationController>(home);
  auto tabs = std::make_shared<TabBarController>();
  // The navigation controller sits inside the tab controller, so a push can hide the tab bar.
  tabs->setViewControllers({nav});
  show(tabs);
  EXPECT_FALSE(tabs->tabBar()->isHidden());

  auto detail = make("Detail");
  detail->setHidesBottomBarWhenPushed(true);
  // The pushed screen is loaded before push returns, and its bottom-bar setting hides the tab bar.
  nav->pushViewController(detail, true);
  EXPECT_EQ(detail->loadedTitle, "loaded") << "the load step ran before push returned";
  EXPECT_TRUE(tabs->tabBar()->isHidden());
  EXPECT_EQ(detail->navigationController(), nav);
  EXPECT_EQ(detail->tabBarController(), tabs);
  EXPECT_EQ(topController(), detail);

  nav->popViewController(true);
  // Popping the screen that hid the bar shows it again.
  EXPECT_FALSE(tabs->tabBar()->isHidden());
}

TEST_F(ControllerTest, AppearStepsRunAgainWhenTheScreenAboveIsPopped) {
  auto home = make("Home");
  auto nav = std::make_shared<NavigationController>(home);
  show(nav);
  EXPECT_EQ(journal, (std::vector<std::string>{"Home.load", "Home.willAppear", "Home.didAppear"}));
  journal.clear();

  nav->pushViewController(make("Next"), true);
  // Push order: the new screen loads, then the will steps run old then new, then the did steps run
  // old then new.
  EXPECT_EQ(journal, (std::vector<std::string>{"Next.load", "Home.willDisappear", "Next.willAppear",
                                               "Home.didDisappear", "Next.didAppear"}));
  journal.clear();

  ASSERT_TRUE(tapBack());
  // Popping loads nothing; Home runs its appear steps a second time.
  EXPECT_EQ(journal, (std::vector<std::string>{"Next.willDisappear", "Home.willAppear",
                                               "Next.didDisappear", "Home.didAppear"}));
  EXPECT_EQ(home->appearCount(), 2);
  EXPECT_EQ(navigationStack().size(), 1u);
}

TEST_F(ControllerTest, PoppedScreenLivesUntilTheEndOfTheTurn) {
  auto nav = std::make_shared<NavigationController>(make("Home"));
  show(nav);
  std::weak_ptr<ViewController> weak;
  {
    auto next = make("Next");
    weak = next;
    // After this scope only the navigation stack holds Next, so weak tracks that reference alone.
    nav->pushViewController(next, false);
  }
  // Within one run-loop turn the popped screen is kept alive; it is released when the turn ends.
  sys::RunLoop::main().turn([&] {
    nav->popViewController(false);
    EXPECT_FALSE(weak.expired()) << "still alive inside the turn that popped it";
  });
  EXPECT_TRUE(weak.expired());
}

TEST_F(ControllerTest, PopToRootAndPopToControllerReturnThePoppedScreens) {
  auto home = make("Home");
  auto nav = std::make_shared<NavigationController>(home);
  show(nav);
  auto b = make("B"), c = make("C"), d = make("D");
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  nav->pushViewController(d, false);
  journal.clear();
  // Returns the screens above B, bottom to top, as {C, D}.
  auto popped = nav->popToViewController(b, false);
  EXPECT_EQ(popped, (std::vector<ViewControllerPtr>{c, d}));
  // Only the leaving top and the arriving screen run appear steps.
  EXPECT_EQ(journal, (std::vector<std::string>{"D.willDisappear", "B.willAppear", "D.didDisappear",
                                               "B.didAppear"}));
  // Only B was left above the root, so popToRoot returns {B}; a pop at the root returns null and
  // keeps the stack at one.
  EXPECT_EQ(nav->popToRootViewController(false), (std::vector<ViewControllerPtr>{b}));
  EXPECT_EQ(nav->popViewController(false), nullptr) << "the root is never popped";
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// After any change of the stack the navigation view holds the bar and the
// top screen's view only: a screen that left the stack takes its view along.
TEST_F(ControllerTest, NavigationViewHoldsOnlyTheTopScreenAfterEveryStackChange) {
  struct Case {
    const char* name;
    std::function<void(NavigationController&, const std::vector<ViewControllerPtr>&)> change;
    // Each case starts from Home, B, C, D, with D on top; Stranger was never on the stack.
    std::size_t expectedTop;  // index into the screens; 4 is the stranger
  };
  const std::vector<Case> cases = {
      {"push", [](auto& nav, auto& s) { nav.pushViewController(s[4], false); }, 4},
      {"pop", [](auto& nav, auto&) { nav.popViewController(false); }, 2},
      {"pop to", [](auto& nav, auto& s) { nav.popToViewController(s[1], false); }, 1},
      {"pop to root", [](auto& nav, auto&) { nav.popToRootViewController(false); }, 0},
      {"replace all",
       [](auto& nav, auto& s) {
         // Replaces the whole stack, so C and D leave and Stranger becomes the top.
         nav.setViewControllers({s[0], s[4]});
       },
       4},
      {"keep the lower part",
       [](auto& nav, auto& s) {
         // Keeps Home and B, dropping C and D from the top.
         nav.setViewControllers({s[0], s[1]});
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh screens and a fresh stack for each case, so no case sees another's changes.
    std::vector<ViewControllerPtr> screens = {make("Home"), make("B"), make("C"), make("D"),
                                              make("Stranger")};
    auto nav = std::make_shared<NavigationController>(screens[0]);
    show(nav);
    for (std::size_t i = 1; i <= 3; ++i) nav->pushViewController(screens[i], false);
    c.change(*nav, screens);
    EXPECT_EQ(nav->topViewController(), screens[c.expectedTop]);
    // The top screen's view comes first and the navigation bar after it; dump() prints the tree
    // when this fails.
    EXPECT_EQ(nav->view()->subviews(),
              (std::vector<ViewPtr>{screens[c.expectedTop]->view(), nav->navigationBar()}))
        << dump(nav->view());
    // Ends a run-loop turn so the screens left over from this case are let go before the next
    // case.
    sys::RunLoop::main().turn([] {});
  }
}

TEST_F(ControllerTest, NavigationBarShowsTitleItemsAndBackTitle) {
  auto home = make("Home");
  home->setTitle("首页");
  auto nav = std::make_shared<NavigationController>(home);
  show(nav);
  int taps = 0;
  // The right item belongs to Home's navigation item, so it is shown only while Home is on top.
  home->navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("注册", [&] { ++taps; }));
  EXPECT_TRUE(isShown("首页"));
  ASSERT_TRUE(tapBarButton("注册"));
  EXPECT_EQ(taps, 1);

  auto next = make("Next");
  next->setTitle("登录");
  nav->pushViewController(next, false);
  // The back button shows the title of the screen below.
  EXPECT_EQ(nav->navigationBar()->backButtonTitle(), "首页");
  EXPECT_TRUE(isShown("登录"));
  EXPECT_FALSE(isShown("注册")) << "the screen below's items leave with it";

  next->navigationItem()->setHidesBackButton(true);
  // With the back button hidden, tapBack finds nothing to tap.
  EXPECT_FALSE(tapBack());
}

TEST_F(ControllerTest, CustomViewBarItemIsTappedAsAView) {
  auto home = make("Home");
  auto nav = std::make_shared<NavigationController>(home);
  show(nav);
  auto button = std::make_shared<Button>(Rect{0, 0, 40, 40});
  button->setTitle("注册");
  int taps = 0;
  button->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
  // The custom view is itself the bar item and is tapped as a view, not through an item action.
  home->navigationItem()->setRightBarButtonItem(BarButtonItem::withCustomView(button));
  ASSERT_TRUE(tapBarButton("注册")) << lastError();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(button->frame().size, (Size{40, 40}));
  // The custom view keeps its 40 by 40 size and its right edge lands 8 points from the 375-point
  // edge, at 367.
  EXPECT_EQ(button->frame().maxX(), 375 - 8);
}

TEST_F(ControllerTest, TabBarHasPlatformButtonsAndSwitchingRunsAppearSteps) {
  auto a = make("A"), b = make("B");
  a->tabBarItem()->setTitle("首页");
  b->tabBarItem()->setTitle("理财");
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({a, b});
  show(tabs);
  // The platform creates one button of this class per tab, two here.
  EXPECT_EQ(findClass("UITabBarButton").size(), 2u);
  EXPECT_EQ(tabs->selectedIndex(), 0);
  journal.clear();

  ASSERT_TRUE(tapTab(1));
  EXPECT_EQ(tabs->selectedIndex(), 1);
  // B's view loads only when its tab is first selected, after A's will-disappear step.
  EXPECT_EQ(journal, (std::vector<std::string>{"A.willDisappear", "B.load", "B.willAppear",
                                               "A.didDisappear", "B.didAppear"}));
  EXPECT_EQ(topController(), b);

  // A shell removes the platform's buttons and draws its own.
  for (auto& button : tabs->tabBar()->platformButtons()) button->removeFromSuperview();
  // settle() lets pending layout run before the search.
  settle();
  EXPECT_TRUE(findClass("UITabBarButton").empty());
  tabs->tabBar()->setNeedsLayout();
  settle();
  // Forcing a layout does not recreate the removed platform buttons.
  EXPECT_TRUE(findClass("UITabBarButton").empty()) << "a layout pass does not bring them back";
}

TEST_F(ControllerTest, TappingTheSelectedTabPopsItsStackToTheRoot) {
  auto home = make("Home");
  auto nav = std::make_shared<NavigationController>(home);
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({nav, make("Other")});
  show(tabs);
  nav->pushViewController(make("Deep"), false);
  // Tapping the tab that is already selected pops that tab's stack back to its root.
  ASSERT_TRUE(tapTab(0));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ControllerTest, PresentAndDismissRunAppearStepsOnBothSides) {
  auto home = make("Home");
  auto nav = std::make_shared<NavigationController>(home);
  show(nav);
  journal.clear();
  auto modal = make("Modal");
  bool done = false;
  // The completion runs before present returns, so done is already true on the next line.
  home->presentViewController(modal, true, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"Modal.load", "Home.willDisappear", "Modal.willAppear",
                                      "Home.didDisappear", "Modal.didAppear"}));
  // Home asks to present, but its outermost container, nav, becomes the presenting controller,
  // while Home still reports the presented screen.
  EXPECT_EQ(modal->presentingViewController(), nav) << "the outermost container presents";
  EXPECT_EQ(home->presentedViewController(), modal);
  EXPECT_EQ(topController(), modal);
  EXPECT_EQ(presented().size(), 1u);

  journal.clear();
  modal->dismissViewController(true);
  // Dismissal runs the reverse steps, and Home loads nothing again.
  EXPECT_EQ(journal, (std::vector<std::string>{"Modal.willDisappear", "Home.willAppear",
                                               "Modal.didDisappear", "Home.didAppear"}));
  EXPECT_EQ(topController(), home);
  EXPECT_TRUE(presented().empty());
  EXPECT_TRUE(home->view()->isVisibleOnScreen());
}

TEST_F(ControllerTest, PresentedNavigationStackIsTheTopOfTheScreen) {
  auto home = make("Home");
  show(home);
  auto inner = make("Inner");
  auto modalNav = std::make_shared<NavigationController>(inner);
  home->presentViewController(modalNav, false);
  // The top controller is found inside the presented stack, at that stack's top screen.
  EXPECT_EQ(topController(), inner);
  EXPECT_EQ(currentNavigation(), modalNav);
  // A screen inside the presented stack dismisses the whole stack.
  inner->dismissViewController(false);
  EXPECT_EQ(topController(), home);
}

// The tap handler sets a new root while it is still running; the test expects the old screen and
// button to stay alive until the handler returns.
TEST_F(ControllerTest, RootReplacedInsideAButtonHandlerStaysAliveUntilItReturns) {
  auto old = make("Old");
  show(old);
  auto button = std::make_shared<Button>(Rect{10, 10, 100, 40});
  button->setTitle("立即体验");
  old->view()->addSubview(button);
  std::weak_ptr<ViewController> weakOld = old;
  std::weak_ptr<View> weakButton = button;
  bool aliveAfterReplace = false;
  auto fresh = make("New");
  button->addAction(ControlEvent::TouchUpInside, [&](Control& sender) {
    window()->setRootViewController(fresh);
    // The handler goes on using its own screen and button.
    aliveAfterReplace = !weakOld.expired() && sender.superview() != nullptr;
  });
  // After these resets the test holds no strong references, so only the window and view tree keep
  // Old and the button alive.
  old.reset();
  button.reset();
  journal.clear();
  ASSERT_TRUE(tapText("立即体验")) << lastError();
  EXPECT_TRUE(aliveAfterReplace);
  // Both are released at the end of the turn that ran the tap.
  EXPECT_TRUE(weakOld.expired()) << "released at the end of the turn";
  EXPECT_TRUE(weakButton.expired());
  EXPECT_EQ(root(), fresh);
  // The new root loads between the old root's will-disappear and its own will-appear.
  EXPECT_EQ(journal, (std::vector<std::string>{"Old.willDisappear", "New.load", "New.willAppear",
                                               "Old.didDisappear", "New.didAppear"}));
}

TEST_F(ControllerTest, WindowHiddenUntilMadeVisibleAndRootAppearsThen) {
  auto w = std::make_shared<Window>();
  auto a = make("A");
  w->setRootViewController(a);
  // A root set on a window that is not yet visible runs no appear steps.
  EXPECT_EQ(a->appearCount(), 0);
  EXPECT_FALSE(w->isKeyWindow());
  // Becoming key and visible makes the window the application's key window and gives its root its
  // first appearance.
  w->makeKeyAndVisible();
  EXPECT_TRUE(w->isKeyWindow());
  EXPECT_EQ(Application::shared().keyWindow(), w);
  EXPECT_EQ(a->appearCount(), 1);
  EXPECT_EQ(a->view()->window(), w);
}

TEST_F(ControllerTest, StoryboardRegistryMakesNewScreensByName) {
  // Registers a factory for the initial screen and one for each screen id; each call runs its
  // factory again.
  Storyboard::registerStoryboard(
      "Mine", [this] { return std::make_shared<NavigationController>(make("MineRoot")); },
      {{"Detail", [this] { return make("Detail"); }}});
  auto board = Storyboard::named("Mine");
  ASSERT_NE(board, nullptr);
  auto first = board->instantiateInitialViewController();
  auto second = board->instantiateInitialViewController();
  // Two calls make two different controllers.
  EXPECT_NE(first, second);
  EXPECT_NE(std::dynamic_pointer_cast<NavigationController>(first), nullptr);
  EXPECT_EQ(first->storyboardName(), "Mine");
  EXPECT_NE(board->instantiateViewController("Detail"), nullptr);
  // Unknown screen ids and unknown storyboard names both return null.
  EXPECT_EQ(board->instantiateViewController("Nope"), nullptr);
  EXPECT_EQ(Storyboard::named("Nope"), nullptr);
  // Clears the registry, which is global, so later tests do not find "Mine".
  Storyboard::unregisterAll();
}

TEST_F(ControllerTest, ApplicationStateEventsReachTheDelegate) {
  struct Delegate : ApplicationDelegate {
    std::vector<std::string> events;
    bool didFinishLaunching(Application&, const sys::Value&) override {
      events.push_back("launch");
      return true;
    }
    void willResignActive(Application& app) override {
      events.push_back("resign");
      // Resetting the badge here is what takes the 3 set below down to 0.
      app.setApplicationIconBadgeNumber(0);
    }
    void didEnterBackground(Application&) override { events.push_back("background"); }
    void willEnterForeground(Application&) override { events.push_back("foreground"); }
    void didBecomeActive(Application&) override { events.push_back("active"); }
    void didReceiveRemoteNotification(Application&, const sys::Value& p,
                                      std::function<void(BackgroundFetchResult)> done) override {
      events.push_back("push " + p.value("type", std::string()));
      // Whatever is passed to done is what receiveRemoteNotification returns.
      done(BackgroundFetchResult::NewData);
    }
  };
  auto d = std::make_shared<Delegate>();
  auto& app = Application::shared();
  app.setDelegate(d);
  app.setApplicationIconBadgeNumber(3);
  // Launching reports launch and then becoming active.
  EXPECT_TRUE(app.launch());
  // Going to the background reports resign, then background; coming back reports foreground, then
  // active.
  app.enterBackground();
  EXPECT_EQ(app.applicationState(), ApplicationState::Background);
  app.enterForeground();
  EXPECT_EQ(app.receiveRemoteNotification({{"type", "2"}}), BackgroundFetchResult::NewData);
  EXPECT_EQ(d->events, (std::vector<std::string>{"launch", "active", "resign", "background",
                                                 "foreground", "active", "push 2"}));
  EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
}

}  // namespace
}  // namespace controllertest
