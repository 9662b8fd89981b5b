// Start-up: first run and later runs, the token check, the platform's bid
// limits, the outside clients' set-up and the application events.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/Application.h"
#include "shell/start/FirstShowController.h"
#include "shell/start/GuideViewController.h"
#include "shell/start/MainViewController.h"
#include "support/ClientFixture.h"

namespace {

using haldren::MainViewController;
using support::ScriptedAnswer;
using sys::Value;

// This is the answer the fixture's server gives to controlLine. Element 0 holds the return code,
// and element 1 holds a least amount and a step for each kind. Tests compare the stored defaults
// with this exact value to tell that the answer was saved.
const Value kLimits = Value::parse(
    R"([{"returnCode": 0}, {"qvdInvestLeast": 1000, "qvdInvestUnit": 100,
        "vzqInvestLeast": 5000, "vzqInvestUnit": 500,
        "wkxInvestLeast": 10000, "wkxInvestUnit": 1000}])");

class StartupTest : public support::ClientFixture {
 protected:
  // Every test starts with controlLine answered by kLimits, so the limits fetch at start-up
  // succeeds unless a test replaces that answer.
  void SetUp() override {
    ClientFixture::SetUp();
    server().setAnswer("controlLine", ScriptedAnswer::enciphered(kLimits));
  }

  static sys::UserDefaults& defaults() { return sys::UserDefaults::standard(); }

  // Stores the pair the token check sends at launch. userId has a default so tests that care only
  // about the token can leave it out.
  void storeToken(const std::string& token, long long userId = 10001) {
    defaults().setString("token", token);
    defaults().setInteger("userId", userId);
  }

  // The fourth tab's title of the shell on screen.
  std::string fourthTab() {
    // Returns "(no shell)" instead of indexing, so a failed expectation prints the wrong title
    // rather than crashing on a missing shell or a short tab list.
    auto shell = rootAs<MainViewController>();
    if (!shell || shell->tabButtons().size() < 4) return "(no shell)";
    return shell->tabButtons()[3]->lable()->text();
  }

  // True only once the stored value equals kLimits in full; a partial or different answer does not
  // count.
  bool controlLineStored() { return defaults().objectForKey("controlLine") == kLimits; }
  // Nothing more reaches the server within a short real-time wait.
  // Commands of the start-up itself; the lists the tab roots load when
  // their views load are not counted.
  std::size_t startupCommands() {
    // The two list commands are left out because the tab roots send them when their views load, so
    // their number depends on what is shown, not on start-up.
    std::size_t count = 0;
    for (const auto& command : server().received()) {
      if (command.command != "buyNowAvailableProjectList" &&
          command.command != "grandProjectList") {
        ++count;
      }
    }
    return count;
  }
  bool noMoreCommandsThan(std::size_t count) {
    // waitFor is true if the condition came true within 0.3 seconds. Negated, true means no
    // start-up command beyond count arrived in that window.
    return !waitFor([&] { return startupCommands() > count; }, 0.3);
  }
};

TEST_F(StartupTest, FirstRunShowsTheGuideWritesTheMarkerAndChecksNoToken) {
  // A token left by an earlier installation is not checked on a first run.
  storeToken("stale-token");
  // After this launch the guide is the root and the login flag stays off, even though a token is
  // stored. The log shows the first-run line, and controlLine is the only command sent.
  launch();

  EXPECT_TRUE(rootAs<haldren::GuideViewController>()) << screenText();
  EXPECT_FALSE(app()->isLogin());
  EXPECT_TRUE(sys::Log::contains("第一次运行"));
  // The marker's key carries the version, so only a marker for this exact version marks a later
  // run (see AMarkerOfAnotherVersionShowsTheGuideAgain).
  const Value marker = sys::Plist::readDictionary(sys::AppHome::documents() / "isFirst.plist");
  EXPECT_EQ(marker, Value::parse(R"({"FirstRun1.2.0": true})"));

  ASSERT_TRUE(waitFor([&] { return controlLineStored(); }));
  EXPECT_TRUE(noMoreCommandsThan(1));
  auto sent = received("controlLine");
  ASSERT_EQ(sent.size(), 1u);
  // The controlLine command is sent with alias 6190 and an empty object as its second element.
  EXPECT_EQ(sent[0].pair(), Value::parse(R"([{"command": "controlLine", "alias": 6190}, {}])"));
  EXPECT_TRUE(received("userInfo").empty());
}

TEST_F(StartupTest, AnUnreadableMarkerCountsAsAFirstRun) {
  // A file that is not a plist counts as no marker, and the launch overwrites it with a fresh
  // marker.
  ASSERT_TRUE(sys::writeFileAtomically(sys::AppHome::documents() / "isFirst.plist", "not a plist"));
  launch();
  EXPECT_TRUE(rootAs<haldren::GuideViewController>());
  EXPECT_EQ(sys::Plist::readDictionary(sys::AppHome::documents() / "isFirst.plist"),
            Value::parse(R"({"FirstRun1.2.0": true})"));
}

TEST_F(StartupTest, AMarkerOfAnotherVersionShowsTheGuideAgain) {
  Value old = Value::object();
  // Only an earlier version's key is present, so the current key is missing and the guide shows.
  old["FirstRun1.1.0"] = true;
  ASSERT_TRUE(sys::Plist::writeDictionary(sys::AppHome::documents() / "isFirst.plist", old));
  launch();
  EXPECT_TRUE(rootAs<haldren::GuideViewController>());
}

TEST_F(StartupTest, WithoutAUsableTokenTheShellComesUpAtOnce) {
  // An absent token and an empty string both count as no token. Each round resets the server, sets
  // the limits answer again and restarts the app, so nothing carries over from the round before.
  const std::optional<Value> stored[] = {std::nullopt, Value("")};
  for (const auto& token : stored) {
    SCOPED_TRACE(token ? token->dump() : "absent");
    server().reset();
    server().setAnswer("controlLine", ScriptedAnswer::enciphered(kLimits));
    restart();
    defaults().setObject("token", token);
    launchReturning();
    ASSERT_TRUE(rootAs<MainViewController>()) << screenText();
    EXPECT_FALSE(app()->isLogin());
    // "更多" is the logged-out title of the fourth tab and "我的" is the logged-in one, as
    // TabShellTest's FourthTabFollowsTheLoginFlag shows.
    EXPECT_EQ(fourthTab(), "更多");
    ASSERT_TRUE(waitFor([&] { return controlLineStored(); }));
    EXPECT_TRUE(noMoreCommandsThan(1));
    EXPECT_TRUE(received("userInfo").empty());
  }
}

TEST_F(StartupTest, TheSplashShowsUntilTheTokenCheckAnswers) {
  storeToken("stored-token", 10001);
  // The userInfo answer is held back 0.5 seconds. Right after launch the splash controller is
  // still the root, and the shell replaces it only once the answer comes.
  server().setAnswer("userInfo", ScriptedAnswer::enciphered(
                                     Value::parse(R"([{"returnCode": 0}, {"userId": 10001}])"))
                                     .after(0.5));
  launchReturning();
  EXPECT_TRUE(rootAs<haldren::FirstShowController>()) << screenText();
  ASSERT_TRUE(waitForRoot<MainViewController>());
  EXPECT_TRUE(app()->isLogin());
  EXPECT_EQ(fourthTab(), "我的");

  auto sent = received("userInfo");
  ASSERT_EQ(sent.size(), 1u);
  // The token check is sent with alias 6030, with the stored token and userId in its second
  // element.
  EXPECT_EQ(sent[0].pair(), Value::parse(R"([{"command": "userInfo", "alias": 6030},
                             {"token": "stored-token", "userId": 10001}])"));
}

TEST_F(StartupTest, ATokenWithoutAStoredIdIsCheckedAlone) {
  // No userId is stored. The check's second element then holds the token alone, and return code 1
  // leaves the member logged out.
  defaults().setString("token", "stored-token");
  server().setAnswer("userInfo",
                     ScriptedAnswer::enciphered(Value::parse(R"([{"returnCode": 1}])")));
  launchReturning();
  ASSERT_TRUE(waitForRoot<MainViewController>());
  auto sent = received("userInfo");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].secondDic, Value::parse(R"({"token": "stored-token"})"));
  EXPECT_FALSE(app()->isLogin());
}

// Only code 1 counts as an expired token; every other answer, an absent one
// included, logs the member in.
TEST_F(StartupTest, TheTokenCheckAnswerDecidesTheLoginFlag) {
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    bool loggedIn;
  };
  // A return code of "1" given as a string counts as 1. A missing element 0, an element 0 without
  // a code, and an answer that cannot be deciphered all log the member in.
  const Case cases[] = {
      {"0", ScriptedAnswer::enciphered(Value::parse(R"([{"returnCode": 0}, {}])")), true},
      {"1", ScriptedAnswer::enciphered(Value::parse(R"([{"returnCode": 1}])")), false},
      {"2", ScriptedAnswer::enciphered(Value::parse(R"([{"returnCode": 2}])")), true},
      {"1 as a text", ScriptedAnswer::enciphered(Value::parse(R"([{"returnCode": "1"}])")), false},
      {"no element 0", ScriptedAnswer::enciphered(Value::array()), true},
      {"element 0 without code", ScriptedAnswer::enciphered(Value::parse(R"([{}])")), true},
      {"unreadable", ScriptedAnswer::raw("no cipher text"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server().reset();
    server().setAnswer("controlLine", ScriptedAnswer::enciphered(kLimits));
    server().setAnswer("userInfo", c.answer);
    restart();
    // The log is cleared after the restart and before the launch, so the expired-token line found
    // below belongs to this round alone.
    sys::Log::clear();
    storeToken("stored-token");
    launchReturning();
    ASSERT_TRUE(waitForRoot<MainViewController>()) << screenText();
    EXPECT_EQ(app()->isLogin(), c.loggedIn);
    EXPECT_EQ(fourthTab(), c.loggedIn ? "我的" : "更多");
    EXPECT_EQ(sys::Log::contains("口令已过期"), !c.loggedIn);
    // None of these answers raises an alert, the undecipherable one included.
    EXPECT_TRUE(alerts().empty());
  }
}

TEST_F(StartupTest, ATokenCheckThatCannotConnectLeavesTheMemberLoggedOut) {
  sys::Settings unreachable = settings();
  // Nothing answers at this address, so both start-up commands fail to connect.
  unreachable.commandURL = "http://127.0.0.1:1/center/command";
  applySettings(unreachable);
  storeToken("stored-token");
  // The limits are stored beforehand, so the test can see that a failed controlLine leaves them in
  // place.
  defaults().setObject("controlLine", kLimits);
  launchReturning();
  // The longer waits of 10 seconds give the failed connections time to come back.
  ASSERT_TRUE(waitForRoot<MainViewController>(10));
  EXPECT_FALSE(app()->isLogin());
  EXPECT_EQ(fourthTab(), "更多");
  // The failed controlLine keeps the stored limits and logs its error; the
  // failed token check logs nothing.
  ASSERT_TRUE(waitFor([] { return sys::Log::contains("error="); }, 10));
  EXPECT_EQ(defaults().objectForKey("controlLine"), kLimits);
  // Counts the log lines that begin with "error=". Exactly one means only controlLine logged a
  // failure.
  const auto errorLines = [] {
    const auto lines = sys::Log::lines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.starts_with("error="); });
  };
  // Every outstanding answer is awaited first, so a late error line from the token check would
  // still be counted.
  ASSERT_TRUE(waitForAnswers(10));
  EXPECT_EQ(errorLines(), 1);
}

// The stored limits change only with a successful answer.
TEST_F(StartupTest, ControlLineReplacesTheStoredAnswerOnlyOnSuccess) {
  // previous differs from kLimits, so a case that replaces the stored value can be told apart from
  // one that keeps it.
  const Value previous = Value::parse(R"([{"returnCode": 0}, {"qvdInvestLeast": 1}])");
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    bool replaces;
  };
  // Only return code 0 in element 0 of an array replaces the stored value. A refusal code, a
  // missing element 0, a missing code, an object in place of the array, text that cannot be
  // deciphered and an empty body all keep previous.
  const Case cases[] = {
      {"success", ScriptedAnswer::enciphered(kLimits), true},
      {"refused", ScriptedAnswer::enciphered(Value::parse(R"([{"returnCode": 16}])")), false},
      {"no element 0", ScriptedAnswer::enciphered(Value::array()), false},
      {"element 0 without code", ScriptedAnswer::enciphered(Value::parse(R"([{}, {}])")), false},
      {"an object", ScriptedAnswer::enciphered(Value::parse(R"({"returnCode": 0})")), false},
      {"unreadable", ScriptedAnswer::raw("garbage"), false},
      {"empty body", ScriptedAnswer::empty(), false},
  };
  // The start-up fetch is used up first, so each answer set in the loop reaches only the direct
  // _getControlLine call that follows it.
  launchReturning();
  ASSERT_TRUE(waitFor([&] { return controlLineStored(); }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults().setObject("controlLine", previous);
    sys::Log::clear();
    server().setAnswer("controlLine", c.answer);
    app()->_getControlLine();
    if (c.replaces) {
      ASSERT_TRUE(waitFor([&] { return controlLineStored(); }));
    } else {
      // A kept value looks the same before and after the call, so the test waits for the
      // "controlLine kept" log line to know the call has finished.
      ASSERT_TRUE(waitFor([] { return sys::Log::contains("controlLine kept"); }));
      EXPECT_EQ(defaults().objectForKey("controlLine"), previous);
    }
  }
}

TEST_F(StartupTest, AShowControllerLeftByAnEarlierRunIsCleared) {
  // A screen name stored by an earlier run is removed during launch.
  defaults().setString("showController", "MyFansViewController");
  launchReturning();
  EXPECT_FALSE(defaults().contains("showController"));
}

TEST_F(StartupTest, OutsideClientsAreSetUpFromTheSettings) {
  launch();
  const sys::Settings& s = settings();
  // Each sharing handler takes its id and key from settings() together with the shared web
  // address.
  auto& sharing = sharingClient();
  EXPECT_EQ(sharing.appKey(), s.sharingAppKey);
  using Handler = services::LocalSharingClient::Handler;
  ASSERT_TRUE(sharing.qqHandler());
  EXPECT_EQ(*sharing.qqHandler(), (Handler{s.qqAppId, s.qqAppKey, s.sharingWebAddress}));
  ASSERT_TRUE(sharing.wechatHandler());
  EXPECT_EQ(*sharing.wechatHandler(),
            (Handler{s.wechatAppId, s.wechatAppSecret, s.sharingWebAddress}));
  // The redirect is the host from the settings plus a fixed path, and it serves both as the single
  // sign-on address and as the redirect.
  const std::string redirect = s.weiboRedirectHost + "/sina2/callback";
  ASSERT_TRUE(sharing.sinaSSO());
  EXPECT_EQ(sharing.sinaSSO()->id, s.weiboAppKey);
  EXPECT_EQ(sharing.sinaSSO()->address, redirect);
  EXPECT_EQ(sharing.sinaWeiboRedirect(), redirect);
  using P = services::SharePlatform;
  // One list of hidden platforms is registered, holding all eight platforms in this order.
  ASSERT_EQ(sharing.hiddenLists().size(), 1u);
  EXPECT_EQ(sharing.hiddenLists()[0],
            (std::vector<P>{P::WechatSession, P::WechatFavorite, P::WechatTimeline, P::QQ, P::Qzone,
                            P::SinaWeibo, P::TencentWeibo, P::Douban}));

  auto& im = imClient();
  // The messaging client is set up exactly once: the key comes from settings(), the channel is
  // fixed, production is off, the category is empty, and the app is its delegate.
  ASSERT_EQ(im.setupCalls().size(), 1u);
  EXPECT_EQ(im.setupCalls()[0].appKey, s.imAppKey);
  EXPECT_EQ(im.setupCalls()[0].channel, "Publish channel");
  EXPECT_FALSE(im.setupCalls()[0].production);
  EXPECT_EQ(im.setupCalls()[0].category, "");
  EXPECT_TRUE(im.hasDelegate(app().get()));

  auto& push = pushClient();
  // One push registration asks for badge, sound and alert together, with null categories.
  ASSERT_EQ(push.registrations().size(), 1u);
  EXPECT_EQ(push.registrations()[0].types,
            services::kPushTypeBadge | services::kPushTypeSound | services::kPushTypeAlert);
  EXPECT_TRUE(push.registrations()[0].categories.is_null());

  EXPECT_TRUE(app()->window());
  EXPECT_TRUE(app()->window()->isKeyWindow());
  EXPECT_TRUE(app()->isForeground());
}

TEST_F(StartupTest, PushNetworkEventsAreLogged) {
  launch();
  using E = services::PushNetworkEvent;
  // Each push network event writes its own fixed log line.
  const std::pair<E, const char*> events[] = {
      {E::DidSetup, "Event - networkDidSetup"}, {E::IsConnecting, "Event - networkIsConnecting"},
      {E::DidClose, "Event - networkDidClose"}, {E::DidRegister, "Event - networkDidRegister"},
      {E::DidLogin, "Event - networkDidLogin"},
  };
  for (const auto& [event, line] : events) {
    pushClient().simulateNetworkEvent(event);
    EXPECT_TRUE(sys::Log::contains(line)) << line;
  }
  // A custom message logs the event line, a "The message - " prefix and its content. A null
  // message logs "no data" instead.
  pushClient().simulateCustomMessage(Value::parse(R"({"content": "hello"})"));
  EXPECT_TRUE(sys::Log::contains("Event - receivePushMessage"));
  EXPECT_TRUE(sys::Log::contains("The message - "));
  EXPECT_TRUE(sys::Log::contains("hello"));
  sys::Log::clear();
  pushClient().simulateCustomMessage(Value());
  EXPECT_TRUE(sys::Log::contains("Event - receivePushMessage"));
  EXPECT_TRUE(sys::Log::contains("no data"));
}

TEST_F(StartupTest, ApplicationEvents) {
  launchReturning();
  auto& application = ui::Application::shared();
  application.setApplicationIconBadgeNumber(5);
  // Resigning active clears the badge number set just before.
  application.resignActive();
  EXPECT_EQ(application.applicationIconBadgeNumber(), 0);

  application.enterBackground();
  EXPECT_FALSE(app()->isForeground());
  application.enterForeground();
  EXPECT_TRUE(app()->isForeground());

  application.deliverDeviceToken("device-token-bytes");
  // The device token reaches the push client exactly as delivered.
  EXPECT_EQ(pushClient().deviceTokens(), std::vector<std::string>{"device-token-bytes"});
  application.failRemoteRegistration("no entitlement");
  EXPECT_TRUE(sys::Log::contains(
      "did Fail To Register For Remote Notifications With Error: no entitlement"));
  // The app's window allows portrait orientation alone.
  EXPECT_EQ(app()->supportedInterfaceOrientations(application, app()->window().get()),
            ui::InterfaceOrientationMask::Portrait);
}

}  // namespace
