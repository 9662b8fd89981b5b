// Push messages: how the application delegate presents them and how the base
// screens turn "goToMessageVC" into navigation.
#include <gtest/gtest.h>

#include "circle/AddressBookViewController.h"
#include "circle/MyFansViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/Storyboard.h"
#include "projects/MyInvestmentViewController.h"
#include "projects/SecKillController.h"
#include "shell/base/BaseViewController.h"
#include "shell/base/PZNavigationController.h"
#include "shell/start/FirstShowController.h"
#include "shell/start/MainViewController.h"
#include "support/ClientFixture.h"

namespace {

using haldren::MainViewController;
using sys::Value;

class PushRoutingTest : public support::ClientFixture {
 protected:
  // A member's shell on screen, tab 0 showing.
  std::shared_ptr<MainViewController> startShell() {
    logIn();
    launchReturning();
    // The stored session is checked with the server before the shell shows.
    EXPECT_TRUE(waitForRoot<MainViewController>());
    auto shell = rootAs<MainViewController>();
    EXPECT_TRUE(shell) << screenText();
    return shell;
  }

  // A push message as the platform hands it over; returns the result the
  // delegate reported.
  std::optional<ui::BackgroundFetchResult> receive(const Value& payload) {
    // The delegate call runs inside a run-loop turn and the queue is drained afterwards, so any
    // alert or push it schedules exists before the caller looks. The result stays empty only if
    // the call never ran.
    std::optional<ui::BackgroundFetchResult> result;
    sys::RunLoop::main().turn(
        [&] { result = ui::Application::shared().receiveRemoteNotification(payload); });
    drain();
    return result;
  }

  static Value message(const Value& type, const std::string& text = "您有新消息") {
    // Builds the payload shape the delegate reads: an aps object with alert and sound, plus a type
    // that may be a number or text, which is what the routing cases vary.
    Value payload = Value::object();
    payload["aps"] = {{"alert", text}, {"sound", "default"}};
    payload["type"] = type;
    return payload;
  }

  // Posts "goToMessageVC" as an opened message does.
  void route(const Value& payload) {
    // Sends through the app, then drains so the pushes it triggers have finished before the caller
    // checks stacks.
    sys::RunLoop::main().turn([&] { app()->sendNotification(payload); });
    drain();
  }

  void tapTab(const std::shared_ptr<MainViewController>& shell, int index) {
    sys::RunLoop::main().turn([&] { shell->tabButtons()[index]->tap(); });
    drain();
  }

  // Screens of class T on every tab's navigation stack.
  template <class T>
  int countOnStacks() {
    // Counts over every tab's stack, not only the showing one, so a target pushed on the wrong
    // tab, or pushed twice, is still counted. Tabs that are not navigation controllers are
    // skipped.
    int count = 0;
    auto shell = rootAs<MainViewController>();
    if (!shell) return 0;
    for (const auto& tab : shell->viewControllers()) {
      auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(tab);
      if (!navigation) continue;
      for (const auto& screen : navigation->viewControllers()) {
        if (std::dynamic_pointer_cast<T>(screen)) ++count;
      }
    }
    return count;
  }

  static std::size_t registered() {
    // Each base screen that has appeared and not since unregistered counts once here.
    return sys::NotificationCenter::standard().observerCount(haldren::kGoToMessageVC);
  }
  static std::string showController() {
    // An absent key reads as "<absent>", so it can be told apart from the empty string written
    // when a target closes.
    return sys::UserDefaults::standard().stringForKey("showController").value_or("<absent>");
  }
};

TEST_F(PushRoutingTest, AForegroundMessageAsksFirst) {
  startShell();
  const Value payload = message(2);
  // In the foreground a typed message goes to the push client and is kept as userInfoDic, and then
  // an alert waits. Nothing is pushed until "去看看" is tapped. That logs the title, opens the fans
  // screen with the bottom bar hidden, and stores its class name under showController.
  EXPECT_EQ(receive(payload), ui::BackgroundFetchResult::NewData);
  EXPECT_EQ(pushClient().payloads(), std::vector<Value>{payload});
  EXPECT_EQ(app()->userInfoDic(), payload);

  auto shown = alerts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->title(), "您有新消息");
  EXPECT_EQ(shown[0]->message(), "");
  EXPECT_EQ(shown[0]->buttonTitles(), (std::vector<std::string>{"再说吧", "去看看"}));
  EXPECT_EQ(countOnStacks<haldren::MyFansViewController>(), 0);

  sys::RunLoop::main().turn([&] { shown[0]->tapButton("去看看"); });
  drain();
  EXPECT_TRUE(sys::Log::contains("去看看"));
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::MyFansViewController>(topScreen()))
      << screenText();
  EXPECT_TRUE(topScreen()->hidesBottomBarWhenPushed());
  EXPECT_EQ(showController(), "MyFansViewController");
}

TEST_F(PushRoutingTest, LaterDoesNothing) {
  startShell();
  receive(message(2));
  ASSERT_EQ(alerts().size(), 1u);
  // This button only logs its title and closes the alert; no screen is pushed.
  sys::RunLoop::main().turn([&] { alerts()[0]->tapButton("再说吧"); });
  drain();
  EXPECT_TRUE(sys::Log::contains("再说吧"));
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(countOnStacks<haldren::MyFansViewController>(), 0);
}

// Answering an older alert routes its own message, not the newest one.
TEST_F(PushRoutingTest, EachAlertRoutesTheMessageItWasShownFor) {
  startShell();
  const Value fans = message(2, "新粉丝");
  const Value contacts = message(1, "通讯录好友");
  receive(fans);
  // userInfoDic ends up holding the newer contacts message, yet tapping the older alert opens the
  // fans screen. Each alert therefore routes the payload it was shown for.
  receive(contacts);
  EXPECT_EQ(app()->userInfoDic(), contacts);
  auto shown = alerts();
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_EQ(shown[0]->title(), "新粉丝");
  sys::RunLoop::main().turn([&] { shown[0]->tapButton("去看看"); });
  drain();
  EXPECT_EQ(countOnStacks<haldren::MyFansViewController>(), 1) << screenText();
  EXPECT_EQ(countOnStacks<haldren::AddressBookViewController>(), 0);
}

TEST_F(PushRoutingTest, AMessageWithoutTypeOnlyReachesThePushClient) {
  startShell();
  const Value payload = Value::parse(R"({"aps": {"alert": "hi"}})");
  // With no type the payload is still passed on and kept, but no alert appears.
  EXPECT_EQ(receive(payload), ui::BackgroundFetchResult::NewData);
  EXPECT_EQ(pushClient().payloads(), std::vector<Value>{payload});
  EXPECT_EQ(app()->userInfoDic(), payload);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(registered(), 1u);  // the showing tab root still waits for a route
}

TEST_F(PushRoutingTest, AMessageOpenedFromTheBackgroundRoutesAtOnce) {
  startShell();
  ui::Application::shared().enterBackground();
  // In the background no alert is shown, and type 5 goes straight to the investment screen,
  // logging the jump.
  receive(message(5));
  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::MyInvestmentViewController>(topScreen()))
      << screenText();
  EXPECT_TRUE(sys::Log::contains("跳转到项目详情"));
}

// Types match whether given as a number or as text, and 2.0 and " 2" also open the fans screen.
// Each case restarts, so no case sees another's stack, and the showing stack ends with exactly two
// screens.
TEST_F(PushRoutingTest, TypesAsNumberOrTextOpenTheirScreens) {
  struct Case {
    Value type;
    const char* screen;
  };
  const Case cases[] = {
      {Value(1), "AddressBookViewController"},  {Value("1"), "AddressBookViewController"},
      {Value(2), "MyFansViewController"},       {Value("2"), "MyFansViewController"},
      {Value(5), "MyInvestmentViewController"}, {Value("5"), "MyInvestmentViewController"},
      {Value(2.0), "MyFansViewController"},     {Value(" 2"), "MyFansViewController"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type.dump());
    restart();
    logIn();
    launchReturning();
    ASSERT_TRUE(waitForRoot<MainViewController>());
    route(message(c.type));
    ASSERT_TRUE(topScreen());
    EXPECT_EQ(topScreen()->className(), c.screen) << screenText();
    EXPECT_EQ(showController(), c.screen);
    EXPECT_EQ(showingNavigation()->viewControllers().size(), 2u);
  }
}

// The contacts screen uploads the member's address book: a visitor's message
// of type 1 opens the login screen instead, and nothing is read or sent.
TEST_F(PushRoutingTest, AVisitorsContactsMessageOpensTheLoginScreen) {
  // launchReturning() without logIn() gives a visitor's shell.
  launchReturning();
  ASSERT_TRUE(rootAs<MainViewController>());
  route(message(1));
  ASSERT_TRUE(topScreen());
  EXPECT_EQ(topScreen()->className(), "LoginViewController") << screenText();
  EXPECT_EQ(countOnStacks<haldren::AddressBookViewController>(), 0);
  // A second identical message leaves two screens, so a login screen already on top is not pushed
  // again. The server's count for 6460 stays zero.
  route(message(1));
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 2u) << "one login screen";
  EXPECT_EQ(server().countOf(6460), 0u);

  // Opened anyway (by another road), the screen reads and sends nothing.
  sys::RunLoop::main().turn([&] {
    // Pushed straight onto the stack, bypassing routing, the screen's own check is all that acts.
    // The log line and the unchanged server count show it.
    showingNavigation()->pushViewController(std::make_shared<haldren::AddressBookViewController>(),
                                            false);
  });
  drain();
  ASSERT_TRUE(std::dynamic_pointer_cast<haldren::AddressBookViewController>(topScreen()));
  EXPECT_EQ(server().countOf(6460), 0u);
  EXPECT_TRUE(sys::Log::contains("contacts: no member is logged in"));
}

TEST_F(PushRoutingTest, OtherTypesDoNothingAndEndTheRegistration) {
  // Values outside the routed ones, including 0, negatives and text, push nothing and leave the
  // same shell as root, yet the showing root still unregisters.
  for (const Value& type : {Value(4), Value(0), Value("abc"), Value(6), Value(-1)}) {
    SCOPED_TRACE(type.dump());
    restart();
    auto shell = startShell();
    ASSERT_EQ(registered(), 1u);
    route(message(type));
    EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);
    EXPECT_EQ(rootAs<MainViewController>(), shell);
    // Unregistered until it appears again.
    EXPECT_EQ(registered(), 0u);
    tapTab(shell, 1);
    tapTab(shell, 0);
    // Tab 1's root registers on its first appearance and tab 0's registers again on reappearing,
    // so the count goes from 0 to 2.
    EXPECT_EQ(registered(), 2u);
  }
}

// Every registered base screen routes, but the guard stops the second push.
TEST_F(PushRoutingTest, TheSameTargetIsOpenedOnce) {
  // Tabs 0, 1 and 2 have each registered, so one post reaches three observers. After each of the
  // two routes the stacks still hold a single fans screen.
  auto shell = startShell();
  tapTab(shell, 1);
  tapTab(shell, 2);
  ASSERT_EQ(registered(), 3u);
  route(message(2));
  EXPECT_EQ(countOnStacks<haldren::MyFansViewController>(), 1) << screenText();
  route(message(2));
  EXPECT_EQ(countOnStacks<haldren::MyFansViewController>(), 1) << screenText();
}

// The target opens on the tab the member is looking at, not on another tab
// whose screen registered earlier.
TEST_F(PushRoutingTest, TheTargetOpensOnTheTabShowing) {
  // Tab 2 is selected last, so its root is the one showing. The target lands on its stack, the
  // selection stays at 2, and pushTargetForType gives the class name each type should open.
  for (int type : {1, 2, 5}) {
    SCOPED_TRACE(type);
    restart();
    auto shell = startShell();
    tapTab(shell, 2);
    route(message(type));
    ASSERT_TRUE(topScreen());
    EXPECT_EQ(topScreen()->className(), *haldren::BaseViewController::pushTargetForType(type))
        << screenText();
    EXPECT_EQ(showingNavigation()->viewControllers().size(), 2u);
    EXPECT_EQ(shell->selectedIndex(), 2);
  }
}

TEST_F(PushRoutingTest, AnOpenTargetDoesNotBlockAnotherRoute) {
  startShell();
  // With the fans screen open, a type 1 route still pushes contacts on top, giving root, fans,
  // contacts. showController then names the newest target.
  route(message(2));
  ASSERT_TRUE(std::dynamic_pointer_cast<haldren::MyFansViewController>(topScreen()));
  route(message(1));
  auto stack = showingNavigation()->viewControllers();
  ASSERT_EQ(stack.size(), 3u) << screenText();
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::MyFansViewController>(stack[1]));
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::AddressBookViewController>(stack[2]));
  EXPECT_EQ(showController(), "AddressBookViewController");
}

TEST_F(PushRoutingTest, AClosedTargetCanBeOpenedAgain) {
  startShell();
  route(message(2));
  ASSERT_EQ(showingNavigation()->viewControllers().size(), 2u);
  // Popping the target writes an empty showController, which lets the same type push again.
  sys::RunLoop::main().turn([&] { showingNavigation()->popViewController(false); });
  drain();
  EXPECT_EQ(showController(), "");
  route(message(2));
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::MyFansViewController>(topScreen()))
      << screenText();
}

TEST_F(PushRoutingTest, TypeThreeReplacesTheShellWithTabOneSelected) {
  auto shell = startShell();
  tapTab(shell, 2);
  // A plain base screen is pushed on tab 2 first, so the old shell has a two-screen stack. Type 3
  // builds a new shell with tab 1 selected and a one-screen stack. The old shell is freed once the
  // local reference is dropped. Exactly one tab button carries the selected title colour, and it
  // is the new shell's current button.
  sys::RunLoop::main().turn([&] {
    showingNavigation()->pushViewController(std::make_shared<haldren::BaseViewController>(), false);
  });
  drain();
  ASSERT_EQ(showingNavigation()->viewControllers().size(), 2u);
  std::weak_ptr<MainViewController> old = shell;
  shell.reset();

  route(message(3));
  auto fresh = rootAs<MainViewController>();
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(fresh->selectedIndex(), 1);
  EXPECT_EQ(fresh->selectedNum(), 1);
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);
  EXPECT_TRUE(sys::Log::contains("跳转到项目主页"));
  int selectedLooks = 0;
  for (const auto& button : fresh->tabButtons()) {
    if (button->lable()->textColor() == haldren::PZButton::selectedTitleColor()) ++selectedLooks;
  }
  EXPECT_EQ(selectedLooks, 1);
  EXPECT_EQ(fresh->button(), fresh->tabButtons()[1]);
}

// Every visited tab's root is registered; the first one's new shell takes the
// others off the window, and they do nothing.
TEST_F(PushRoutingTest, TypeThreeReplacesTheRootOnceWithEveryTabVisited) {
  auto shell = startShell();
  for (int tab : {1, 2, 3}) tapTab(shell, tab);
  ASSERT_EQ(registered(), 4u);
  shell.reset();
  int shellsBuilt = 0;  // every shell builds its first tab from this storyboard
  // The storyboard is wrapped to count builds. Each shell builds its first tab from it, so
  // shellsBuilt = 1 shows a single replacement even though four observers got the post.
  ui::Storyboard::registerStoryboard("SecKill", [&shellsBuilt] {
    ++shellsBuilt;
    return haldren::tabStoryboard<haldren::SecKillController>()();
  });

  route(message(3));
  EXPECT_EQ(shellsBuilt, 1);
  auto fresh = rootAs<MainViewController>();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->selectedIndex(), 1);
  EXPECT_EQ(registered(), 1u);  // the new shell's showing tab root
}

// One `showController` key serves three targets: closing one must not let a
// push open a second copy of another that is still open.
TEST_F(PushRoutingTest, AnOpenTargetStaysGuardedWhileAnotherOpensAndCloses) {
  startShell();
  // The stack goes root, investment, fans, then back to root, investment after the pop. The shared
  // key then reflects fans closing, yet a second type 5 route must find investment still open,
  // leaving one copy and two screens.
  route(message(5));
  ASSERT_TRUE(std::dynamic_pointer_cast<haldren::MyInvestmentViewController>(topScreen()));
  route(message(2));
  ASSERT_TRUE(std::dynamic_pointer_cast<haldren::MyFansViewController>(topScreen()));
  sys::RunLoop::main().turn([&] { showingNavigation()->popViewController(false); });
  drain();
  ASSERT_TRUE(std::dynamic_pointer_cast<haldren::MyInvestmentViewController>(topScreen()));

  route(message(5));
  EXPECT_EQ(countOnStacks<haldren::MyInvestmentViewController>(), 1) << screenText();
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 2u);
}

// However an alert goes, the payload kept for it goes with it.
TEST_F(PushRoutingTest, AlertPayloadsGoWithTheirAlerts) {
  struct Case {
    const char* what;
    std::function<void(ui::AlertView&)> dismiss;
  };
  // An alert can go by either button, by code with index -1, or through dismissAll(). Each way
  // must take the kept payload count from 1 to 0.
  const std::vector<Case> cases = {
      {"去看看", [](ui::AlertView& alert) { alert.tapButton("去看看"); }},
      {"再说吧", [](ui::AlertView& alert) { alert.tapButton("再说吧"); }},
      {"dismissed by code", [](ui::AlertView& alert) { alert.dismissWithClickedButtonIndex(-1); }},
      {"taken away without a button", [](ui::AlertView&) { ui::AlertView::dismissAll(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    startShell();
    receive(message(2));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(app()->keptAlertPayloads(), 1u);
    sys::RunLoop::main().turn([&] { c.dismiss(*alerts()[0]); });
    drain();
    EXPECT_EQ(app()->keptAlertPayloads(), 0u);
  }
}

// Payloads come from outside: one nested far deeper than any real message is
// refused where it enters, before anything copies or describes it.
TEST_F(PushRoutingTest, ADeeplyNestedPayloadIsRefused) {
  // Wraps the innermost value in the given number of one-element arrays, so nested(3, 1) is
  // [[[1]]]. Each level is moved in rather than copied while the deep tree is built.
  auto nested = [](int levels, Value innermost) {
    Value value = std::move(innermost);
    for (int i = 0; i < levels; ++i) {
      Value outer = Value::array();
      outer.push_back(std::move(value));
      value = std::move(outer);
    }
    return value;
  };
  struct Case {
    const char* what;
    Value payload;
    bool kept;
  };
  std::vector<Case> cases;
  cases.push_back({"60 000 levels under a key", message(2), false});
  cases.back().payload["extra"] = nested(60000, 1);
  cases.push_back({"20 000 levels as the alert text", message(2), false});
  cases.back().payload["aps"]["alert"] = nested(20000, "x");
  cases.push_back({"at the limit", message(2), true});
  // kMaxNesting - 1 arrays under a key of the payload object make the case the name calls at the
  // limit, and it is kept. The two far deeper cases are refused.
  cases.back().payload["extra"] = nested(sys::kMaxNesting - 1, 1);
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    startShell();
    // A refused payload reports NoData and reaches neither the push client nor an alert. A kept
    // one behaves like any other type 2 message.
    EXPECT_EQ(receive(c.payload),
              c.kept ? ui::BackgroundFetchResult::NewData : ui::BackgroundFetchResult::NoData);
    EXPECT_EQ(pushClient().payloads().size(), c.kept ? 1u : 0u);
    EXPECT_EQ(alerts().size(), c.kept ? 1u : 0u);
  }
}

TEST_F(PushRoutingTest, OnTheSplashOnlyTypeThreeActs) {
  // The token check stays unanswered, so the splash stays.
  server().setAnswer("userInfo", support::ScriptedAnswer::noAnswer());
  for (int type : {1, 2, 5, 3}) {
    SCOPED_TRACE(type);
    restart();
    // The stored token and user id make the launch a returning one, while the held answer keeps
    // the splash as root with its one registered observer.
    sys::UserDefaults::standard().setString("token", "stored-token");
    sys::UserDefaults::standard().setInteger("userId", 10001);
    launchReturning();
    ASSERT_TRUE(rootAs<haldren::FirstShowController>());
    ASSERT_EQ(registered(), 1u);
    route(message(type));
    // Type 3 still acts on the splash, because it replaces the root rather than pushing, and ends
    // on a shell with tab 1 selected.
    if (type == 3) {
      auto shell = rootAs<MainViewController>();
      ASSERT_TRUE(shell) << screenText();
      EXPECT_EQ(shell->selectedIndex(), 1);
    } else {
      // No navigation controller: nothing is pushed, and no target is made.
      EXPECT_EQ(registered(), 0u);
      EXPECT_TRUE(rootAs<haldren::FirstShowController>()) << screenText();
      EXPECT_EQ(showController(), "<absent>");
    }
  }
  // Lets the held token check go once every type has been tried.
  server().releaseHeld();
}

TEST_F(PushRoutingTest, LoadingTip) {
  startShell();
  auto screen = std::dynamic_pointer_cast<haldren::BaseViewController>(topScreen());
  ASSERT_TRUE(screen);
  auto countTips = [&] {
    int count = 0;
    for (const auto& sub : screen->view()->subviews()) count += sub == screen->tipView();
    return count;
  };
  // showLoading(false) already creates tipView without adding it. Two calls with true add it only
  // once, as the topmost subview.
  screen->showLoading(false);
  ASSERT_TRUE(screen->tipView());
  EXPECT_EQ(countTips(), 0);
  screen->showLoading(true);
  screen->showLoading(true);
  EXPECT_EQ(countTips(), 1);
  EXPECT_EQ(screen->view()->subviews().back(), screen->tipView());
  // The tip is full width and 20 high, at y = 333.5 − 30 = 303.5.
  EXPECT_EQ(screen->tipView()->frame(), (ui::Rect{0, 667.0 / 2 - 30, 375, 20}));

  auto tip = screen->tipView();
  ASSERT_EQ(tip->subviews().size(), 2u);
  auto label = std::dynamic_pointer_cast<ui::Label>(tip->subviews()[1]);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "正在加载...");
  EXPECT_EQ(label->font(), ui::Font::boldSystem(16));
  // The label is centred horizontally, and the spinner's right edge sits 5 points left of the
  // label.
  EXPECT_DOUBLE_EQ(label->frame().origin.x + label->frame().size.width / 2, 375.0 / 2);
  auto spinner = tip->subviews()[0];
  EXPECT_DOUBLE_EQ(spinner->frame().origin.x + spinner->frame().size.width,
                   label->frame().origin.x - 5);

  // false takes the tip back off, while the view keeps its 0.98 white background.
  screen->showLoading(false);
  EXPECT_EQ(countTips(), 0);
  EXPECT_EQ(screen->view()->backgroundColor(), ui::Color::white(0.98));
}

}  // namespace
