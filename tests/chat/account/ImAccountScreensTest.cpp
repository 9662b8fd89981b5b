// The chat's IM account screens: the login, the registration and logging in
// again, with the time-out that removes their spinner when the IM service
// stays silent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "chat/ChatFixture.h"
#include "chat/account/ORVOAlreadyLoginViewController.h"
#include "chat/account/ORVOLoginViewController.h"
#include "chat/account/ORVORegisterViewController.h"
#include "chat/account/ORVOSetDetailViewController.h"
#include "chat/account/ORVOTabBarViewController.h"
#include "chat/account/ORVOTimeOutManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "platform/ui/controllers/NavigationController.h"

namespace {

namespace drive = ui::testing;
using haldren::ORVOAccountViewController;
using haldren::ORVOAlreadyLoginViewController;
using haldren::ORVOLoginViewController;
using haldren::ORVORegisterViewController;
using haldren::ORVOTimeOutManager;
using services::ImCall;

// Each test counts the update-user-info announcements in `announced_`, keeps its screens on a
// navigation stack of its own, and sees only the IM calls made after its last `markCalls()`, so
// the fixture's own login of member 10001 never shows in a check.
class ImAccountScreensTest : public chattest::ChatFixture {
 protected:
  void SetUp() override {
    chattest::ChatFixture::SetUp();
    // The observer is added after the base `SetUp`, so nothing posted during the fixture's own
    // login is counted. Each later post of the notification adds one to `announced_`.
    sys::NotificationCenter::standard().addObserver(
        this, ORVOAccountViewController::kUpdateUserInfoNotification,
        [this](const sys::Notification&) { ++announced_; });
  }
  void TearDown() override {
    // The observer's closure captures `this`, so it is removed before the base teardown. A post
    // after the test object is gone then reaches no closure.
    sys::NotificationCenter::standard().removeObserver(this);
    chattest::ChatFixture::TearDown();
  }

  // `screen` on a navigation stack of its own (a plain screen below it).
  template <class Screen>
  std::shared_ptr<Screen> showOnStack(std::shared_ptr<Screen> screen = std::make_shared<Screen>()) {
    // Each call builds a new stack and replaces `navigation_`. When a test shows two screens, as
    // the back-button test does, the second sits alone on a fresh stack above a plain root.
    navigation_ =
        std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    drive::show(navigation_);
    // The screen is pushed above a root rather than made the root, so a back button or a pop has a
    // screen to return to.
    navigation_->pushViewController(screen, false);
    // Layout and posted work run here, so the screen has loaded and appeared before the test reads
    // its fields or buttons.
    drive::settle();
    return screen;
  }

  // The IM calls of `kind` the screens made (the fixture's own login left
  // out).
  std::vector<support::ImCallLog::Call> callsOf(ImCall kind) {
    std::vector<support::ImCallLog::Call> out;
    const auto& calls = imCalls().calls();
    // The scan starts at `firstCall_`. For example, with three calls already logged, `markCalls()`
    // and then one new login, this returns only that login.
    for (std::size_t i = firstCall_; i < calls.size(); ++i) {
      if (calls[i].call == kind) out.push_back(calls[i]);
    }
    return out;
  }
  // Tests call this after `showOnStack`, so any IM call a screen makes while it loads is also left
  // out.
  void markCalls() { firstCall_ = imCalls().calls().size(); }

  // The field holds `text`, typed as a keyboard would.
  static void fill(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
    // The field is cleared first, so typing replaces its text rather than adding to it. For an
    // empty case the cleared field is already the wanted text, so no keystroke is sent.
    field->setText("");
    if (text.empty()) return;
    ASSERT_TRUE(drive::type(field, text)) << drive::lastError();
  }
  // Both fields typed afresh (the name last, so it keeps the keyboard), then
  // `button` tapped.
  static void submit(const std::shared_ptr<ui::TextField>& nameField,
                     const std::shared_ptr<ui::TextField>& passwordField, const ui::ViewPtr& button,
                     const std::string& name, const std::string& password) {
    // The registration test reads the first responder after this helper, so the order of these two
    // fills decides which field should hold the keyboard.
    fill(passwordField, password);
    fill(nameField, name);
    ASSERT_TRUE(drive::tap(button));
    // Settling lets the screen's notice or pushed screen appear before the caller checks it.
    drive::settle();
  }
  static bool spinnerShown(const ui::ViewControllerPtr& screen) {
    // Both conditions must hold: a HUD attached to the screen's view and the login spinner text on
    // screen. A HUD that shows any other text does not count.
    return ui::ProgressHUD::HUDForView(screen->view()) != nullptr && drive::isShown("正在登陆");
  }
  static std::optional<std::string> stored(const char* key) {
    return sys::UserDefaults::standard().stringForKey(key);
  }
  // Whether any file of the app home holds `secret`.
  static bool homeHolds(const std::string& secret) {
    // Every entry under the app home is visited recursively. Only regular files are read, each one
    // whole and as raw bytes, and a plain substring search decides the match.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sys::AppHome::path())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      if (bytes.find(secret) != std::string::npos) return true;
    }
    return false;
  }

  std::shared_ptr<ui::NavigationController> navigation_;
  // This is an index into the call log, set by `markCalls()`. At zero, `callsOf` sees every call,
  // including the fixture's login.
  std::size_t firstCall_ = 0;
  int announced_ = 0;
};

// --- the login screen ---------------------------------------------------------------

TEST_F(ImAccountScreensTest, LoginChecksTheTrimmedNameFirstAndSendsNothingUntilBothAreGiven) {
  struct Case {
    const char* name;
    const char* password;
    const char* notice;
  };
  // The name is always checked before the password, and both are checked after trimming. That is
  // why `" \n "` with a real password still gets the empty-name notice, and a tab-and-blank
  // password gets the empty-password notice.
  const Case cases[] = {
      {"", "", "用户名不能为空"},
      {" \n ", "HDQ10002pw", "用户名不能为空"},
      {"HDQ10002", "", "密码不能为空"},
      {"HDQ10002", "  \t", "密码不能为空"},
  };
  auto screen = showOnStack(std::make_shared<ORVOLoginViewController>());
  markCalls();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.name + "' / '" + c.password + "'");
    // Each case retypes both fields and taps the login button, so no text is left over from the
    // case before.
    submit(screen->usernameTextField(), screen->passwordTextField(), screen->loginBtn(), c.name,
           c.password);
    EXPECT_TRUE(drive::isShown(c.notice)) << drive::screenDump();
    drive::advance(2);
  }
  // A refused entry sends no login and arms no time-out, so the check happens before anything goes
  // to the IM service.
  EXPECT_TRUE(callsOf(ImCall::Login).empty());
  EXPECT_FALSE(ORVOTimeOutManager::exists());
}

TEST_F(ImAccountScreensTest, ALoginStoresTheNameTrimmedAndAsTypedAndNeverThePassword) {
  // The call log shows this label in place of the password it was given. The check at `password`
  // below therefore proves that the blank-led typed password `" HDQ10002pw"` reached the service
  // trimmed.
  imCalls().knowPassword("HDQ10002pw", "the typed password, trimmed");
  auto screen = showOnStack(std::make_shared<ORVOLoginViewController>());
  markCalls();
  // The name is typed with blanks on both sides. `lastUserName` gets the trimmed `"HDQ10002"`,
  // while `userName` keeps `" HDQ10002 "` exactly as typed.
  ASSERT_TRUE(drive::type(screen->usernameTextField(), " HDQ10002 ")) << drive::lastError();
  ASSERT_TRUE(drive::type(screen->passwordTextField(), " HDQ10002pw")) << drive::lastError();
  ASSERT_TRUE(drive::tap(screen->loginBtn()));
  // The login is not held, so its answer arrives within the posted work that `drain` runs.
  drain();

  const auto logins = callsOf(ImCall::Login);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].userName, "HDQ10002");
  EXPECT_EQ(logins[0].password, "the typed password, trimmed");
  ASSERT_TRUE(im().myInfo());
  EXPECT_EQ(im().myInfo()->userName, "HDQ10002");
  EXPECT_EQ(stored("lastUserName"), "HDQ10002");
  EXPECT_EQ(stored("userName"), " HDQ10002 ");
  // The password is kept neither as a defaults key nor in the bytes of any file in the app home.
  EXPECT_FALSE(sys::UserDefaults::standard().contains("password"));
  EXPECT_FALSE(homeHolds("HDQ10002pw"));
  // A successful login posts the update-user-info notification exactly once.
  EXPECT_EQ(announced_, 1);
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view()));
  EXPECT_FALSE(ORVOTimeOutManager::exists());
  EXPECT_EQ(navigation_->topViewController(), screen) << "the screen stays";
}

TEST_F(ImAccountScreensTest, ARefusedLoginShowsTheServicesTextAndKeepsTheFields) {
  // The two cases are a wrong password for a registered name and a name the service does not know.
  // Each case expects the service's own refusal text to be shown.
  const std::pair<const char*, const char*> cases[] = {
      {"HDQ10002", "密码错误"},
      {"HDQ99999", "用户名还没有被注册过"},
  };
  auto screen = showOnStack(std::make_shared<ORVOLoginViewController>());
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Both fields are cleared by hand, because `drive::type` adds to whatever text a field already
    // holds.
    screen->usernameTextField()->setText("");
    screen->passwordTextField()->setText("");
    ASSERT_TRUE(drive::type(screen->usernameTextField(), name)) << drive::lastError();
    ASSERT_TRUE(drive::type(screen->passwordTextField(), "wrong")) << drive::lastError();
    ASSERT_TRUE(drive::tap(screen->loginBtn()));
    drain();
    EXPECT_TRUE(drive::isShown(text)) << drive::screenDump();
    EXPECT_FALSE(drive::isShown("正在登陆"));
    EXPECT_EQ(screen->usernameTextField()->text(), name);
    EXPECT_EQ(screen->passwordTextField()->text(), "wrong");
    drive::advance(2);
  }
  // Neither refusal stores a last user name or posts the user-info notification.
  EXPECT_FALSE(stored("lastUserName"));
  EXPECT_EQ(announced_, 0);
}

TEST_F(ImAccountScreensTest, TheBackButtonShowsOnlyAfterAnEarlierLoginAndTheFieldsEmptyOnReturn) {
  auto first = showOnStack(std::make_shared<ORVOLoginViewController>());
  EXPECT_FALSE(first->backButton());
  EXPECT_TRUE(first->navigationItem()->hidesBackButton());

  // A stored last user name is what makes the login screen offer a back button. The first screen
  // was shown without one and has none.
  sys::UserDefaults::standard().setString("lastUserName", "HDQ10002");
  auto second = showOnStack(std::make_shared<ORVOLoginViewController>());
  ASSERT_TRUE(second->backButton());
  EXPECT_FALSE(second->navigationItem()->hidesBackButton());

  // A failed attempt, then the registration and back: both fields are empty.
  ASSERT_TRUE(drive::type(second->usernameTextField(), "HDQ10002")) << drive::lastError();
  ASSERT_TRUE(drive::type(second->passwordTextField(), "wrong")) << drive::lastError();
  ASSERT_TRUE(drive::tap(second->loginBtn()));
  drain();
  drive::advance(2);
  // The register button pushes the registration screen. Popping it brings back the login screen
  // with both fields emptied, including the name typed before the failed attempt.
  ASSERT_TRUE(drive::tap(second->registerBtn()));
  drive::settle();
  ASSERT_TRUE(
      std::dynamic_pointer_cast<ORVORegisterViewController>(navigation_->topViewController()));
  navigation_->popViewController(false);
  drive::settle();
  EXPECT_EQ(second->usernameTextField()->text(), "");
  EXPECT_EQ(second->passwordTextField()->text(), "");

  ASSERT_TRUE(drive::tap(second->backButton()));
  drive::settle();
  // The back button takes the login screen off the top of the stack.
  EXPECT_NE(navigation_->topViewController(), second);
}

// --- the time-out -------------------------------------------------------------------

TEST_F(ImAccountScreensTest, TheTimeOutRemovesTheSpinnerOnceAfterSixtySeconds) {
  auto screen = showOnStack(std::make_shared<ORVOLoginViewController>());
  // The next login answer is held, so the spinner can stay up only until the time-out removes it.
  imScripts().holdNext(ImCall::Login);
  ASSERT_TRUE(drive::type(screen->usernameTextField(), "HDQ10002")) << drive::lastError();
  ASSERT_TRUE(drive::type(screen->passwordTextField(), "HDQ10002pw")) << drive::lastError();
  ASSERT_TRUE(drive::tap(screen->loginBtn()));
  // At 59.5 s the spinner and the manager are still there; by 60.5 s both are gone. This puts the
  // time-out between those two points, at sixty seconds.
  drive::advance(59.5);
  EXPECT_TRUE(spinnerShown(screen));
  EXPECT_TRUE(ORVOTimeOutManager::exists());
  drive::advance(1);
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view()));
  EXPECT_FALSE(ORVOTimeOutManager::exists());

  // The late answer still completes the login.
  imScripts().releaseHeld();
  drain();
  // Even after the time-out has fired, a late answer still stores the name and announces the login
  // once.
  EXPECT_EQ(stored("lastUserName"), "HDQ10002");
  EXPECT_EQ(announced_, 1);
}

TEST_F(ImAccountScreensTest, AnAnswerStopsTheTimeOutAndASecondTapArmsAFreshOne) {
  auto screen = showOnStack(std::make_shared<ORVOLoginViewController>());
  ASSERT_TRUE(drive::type(screen->usernameTextField(), "HDQ10002")) << drive::lastError();
  ASSERT_TRUE(drive::type(screen->passwordTextField(), "HDQ10002pw")) << drive::lastError();

  // Answered after 10 s: nothing is left armed.
  imScripts().holdNext(ImCall::Login);
  // The click handler is called directly rather than through a tap, so the fields keep their typed
  // texts for every attempt below.
  screen->loginBtnClick();
  drive::advance(10);
  imScripts().releaseHeld();
  drain();
  // The answer after 10 s removes the spinner and disarms the time-out; it does not wait for the
  // sixty seconds.
  EXPECT_FALSE(ORVOTimeOutManager::exists());
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view()));

  // Two taps 30 s apart, no answer: the spinner stays 60 s after the second.
  imScripts().holdNext(ImCall::Login);
  imScripts().holdNext(ImCall::Login);
  screen->loginBtnClick();
  drive::advance(30);
  screen->loginBtnClick();
  // The clock is now at 75 s, which is 45 s after the second tap. The first tap's time-out would
  // have fired at 60 s, so the spinner still showing proves the second tap replaced it.
  drive::advance(45);
  EXPECT_TRUE(ORVOTimeOutManager::exists());
  EXPECT_TRUE(ui::ProgressHUD::HUDForView(screen->view()));
  // At 91 s, which is 61 s after the second tap, the fresh time-out has fired.
  drive::advance(16);
  EXPECT_FALSE(ORVOTimeOutManager::exists());
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view()));
}

TEST_F(ImAccountScreensTest, TheTimeOutKeepsItsScreenAliveUntilItFires) {
  std::weak_ptr<ORVOLoginViewController> weak;
  {
    auto screen = showOnStack(std::make_shared<ORVOLoginViewController>());
    weak = screen;
    imScripts().holdNext(ImCall::Login);
    ASSERT_TRUE(drive::type(screen->usernameTextField(), "HDQ10002")) << drive::lastError();
    ASSERT_TRUE(drive::type(screen->passwordTextField(), "HDQ10002pw")) << drive::lastError();
    screen->loginBtnClick();
    // The screen is popped and, when this block ends, the test's own pointer goes too. After that,
    // only the armed time-out can be keeping the screen alive.
    navigation_->popViewController(false);
    drive::settle();
  }
  EXPECT_FALSE(weak.expired());
  drive::advance(61);
  // Once the time-out fires at 61 s, nothing else holds the screen.
  EXPECT_TRUE(weak.expired());
  imScripts().releaseHeld();
  drain();  // the late completion finds no screen and does nothing
  EXPECT_EQ(stored("lastUserName"), "HDQ10002");
}

TEST_F(ImAccountScreensTest, TheClientsStoreBeingReadyRemovesTheSpinner) {
  auto screen = showOnStack(std::make_shared<ORVOLoginViewController>());
  imScripts().holdNext(ImCall::Login);
  ASSERT_TRUE(drive::type(screen->usernameTextField(), "HDQ10002")) << drive::lastError();
  ASSERT_TRUE(drive::type(screen->passwordTextField(), "HDQ10002pw")) << drive::lastError();
  screen->loginBtnClick();
  // The notification that the client's store is ready is posted while the login answer is still
  // held.
  sys::NotificationCenter::standard().post(ORVOAccountViewController::kDBMigrateFinishNotification);
  EXPECT_TRUE(ui::ProgressHUD::HUDForView(screen->view())) << "removed on a later turn";
  drain();
  drive::settle();
  // After the posted work and layout have run, the spinner is gone even though no login answer has
  // arrived.
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view()));
}

// --- the registration ---------------------------------------------------------------

TEST_F(ImAccountScreensTest, RegistrationChecksTheTypedTextsThenTheTrimmedOnesPasswordFirst) {
  struct Case {
    const char* name;
    const char* password;
    const char* notice;
    bool keyboardStays;
  };
  // The typed texts are checked first, the name before the password, and keep the keyboard up.
  // Blank-only texts are then checked trimmed, the password first, and dismiss the keyboard. For
  // example, `"  "` with `"   "` gets the empty-password notice, while `" \n"` with `"secret"`
  // gets the empty-name notice.
  const Case cases[] = {
      {"", "secret", "用户名不能为空", true}, {"", "", "用户名不能为空", true},
      {"newbie", "", "密码不能为空", true},   {"newbie", "   ", "密码不能为空", false},
      {"  ", "   ", "密码不能为空", false},   {" \n", "secret", "用户名不能为空", false},
  };
  auto screen = showOnStack(std::make_shared<ORVORegisterViewController>());
  markCalls();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.name + "' / '" + c.password + "'");
    submit(screen->usernameTextField(), screen->passwordTextField(), screen->registerBtn(), c.name,
           c.password);
    EXPECT_TRUE(drive::isShown(c.notice)) << drive::screenDump();
    // The keyboard counts as staying when either field is still the first responder.
    const auto editing = drive::firstResponder();
    EXPECT_EQ(editing == screen->usernameTextField() || editing == screen->passwordTextField(),
              c.keyboardStays);
    drive::advance(2);
  }
  EXPECT_TRUE(callsOf(ImCall::Register).empty());
}

TEST_F(ImAccountScreensTest, ARegistrationLogsTheNewUserInAndOpensTheSetUp) {
  imCalls().knowPassword("s3cret-pw", "the typed password, trimmed");
  auto screen = showOnStack(std::make_shared<ORVORegisterViewController>());
  markCalls();
  // Unlike on the login screen, the name typed as `" newbie "` is stored trimmed in `userName` as
  // well as in `lastUserName`.
  ASSERT_TRUE(drive::type(screen->usernameTextField(), " newbie ")) << drive::lastError();
  ASSERT_TRUE(drive::type(screen->passwordTextField(), " s3cret-pw ")) << drive::lastError();
  ASSERT_TRUE(drive::tap(screen->registerBtn()));
  // Posted work and layout run in turn: the registration answer, the login that follows it, and
  // then the push of the set-up screen.
  drain();
  drive::settle();

  const auto registered = callsOf(ImCall::Register);
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].userName, "newbie");
  EXPECT_EQ(registered[0].password, "the typed password, trimmed");
  const auto logins = callsOf(ImCall::Login);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].userName, "newbie");
  EXPECT_EQ(im().myInfo()->userName, "newbie");
  EXPECT_EQ(stored("userName"), "newbie");
  EXPECT_EQ(stored("lastUserName"), "newbie");
  EXPECT_FALSE(homeHolds("s3cret-pw"));
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::ORVOSetDetailViewController>(
      navigation_->topViewController()));
  EXPECT_FALSE(ORVOTimeOutManager::exists());
}

TEST_F(ImAccountScreensTest, ARefusalAtEitherStepStaysWithTheServicesText) {
  auto screen = showOnStack(std::make_shared<ORVORegisterViewController>());
  // The name is taken.
  ASSERT_TRUE(drive::type(screen->usernameTextField(), "HDQ10002")) << drive::lastError();
  ASSERT_TRUE(drive::type(screen->passwordTextField(), "pw")) << drive::lastError();
  ASSERT_TRUE(drive::tap(screen->registerBtn()));
  drain();
  EXPECT_TRUE(drive::isShown("用户已经存在")) << drive::screenDump();
  drive::advance(2);

  // Registered, but the login that follows fails.
  markCalls();
  // The login that follows a successful registration is made to fail with the not-logged-in error.
  // Only the name field is cleared here, so `"pw"` stays as the password.
  imScripts().failNext(ImCall::Login, services::kImErrorNotLoggedIn);
  screen->usernameTextField()->setText("");
  ASSERT_TRUE(drive::type(screen->usernameTextField(), "another")) << drive::lastError();
  ASSERT_TRUE(drive::tap(screen->registerBtn()));
  drain();
  // The registration itself went through once. The screen stays, with no stored name and no
  // time-out left armed.
  EXPECT_EQ(callsOf(ImCall::Register).size(), 1u);
  EXPECT_TRUE(drive::isShown("用户没有登录")) << drive::screenDump();
  EXPECT_EQ(navigation_->topViewController(), screen);
  EXPECT_FALSE(stored("lastUserName"));
  EXPECT_FALSE(ORVOTimeOutManager::exists());
}

// --- logging in again ---------------------------------------------------------------

TEST_F(ImAccountScreensTest, LoggingInAgainSendsTheStoredNameWithTheTrimmedPassword) {
  // The empty password gets a label too, so a blank-only password that reaches the service trimmed
  // shows up as that label.
  imCalls().knowPassword("", "an empty password");
  imCalls().knowPassword("HDQ10002pw", "the typed password, trimmed");
  // Without a stored last user name, this screen hands its place to the login screen, as the last
  // test but two shows.
  sys::UserDefaults::standard().setString("lastUserName", "HDQ10002");
  auto screen = showOnStack(std::make_shared<ORVOAlreadyLoginViewController>());
  markCalls();
  EXPECT_EQ(screen->userName()->currentTitle(), "HDQ10002");

  // Only an empty field is refused here.
  screen->passwordField()->setText("");
  ASSERT_TRUE(drive::tap(screen->loginBtn()));
  drive::settle();
  EXPECT_TRUE(drive::isShown("密码不能为空"));
  EXPECT_TRUE(callsOf(ImCall::Login).empty());
  drive::advance(2);

  // Blanks are tested as typed, so they go: trimmed, that is empty.
  fill(screen->passwordField(), "   ");
  ASSERT_TRUE(drive::tap(screen->loginBtn()));
  drain();
  ASSERT_EQ(callsOf(ImCall::Login).size(), 1u);
  // Three blanks pass the empty check, which looks at the typed text, but reach the service
  // trimmed to nothing.
  EXPECT_EQ(callsOf(ImCall::Login)[0].password, "an empty password");
  EXPECT_FALSE(drive::isShown("密码不能为空"));
  // The log is marked again, so the next check sees only the login with the real password.
  markCalls();

  screen->passwordField()->setText("");
  ASSERT_TRUE(drive::type(screen->passwordField(), " HDQ10002pw ")) << drive::lastError();
  ASSERT_TRUE(drive::tap(screen->loginBtn()));
  drain();
  const auto logins = callsOf(ImCall::Login);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].userName, "HDQ10002");
  EXPECT_EQ(logins[0].password, "the typed password, trimmed");
  EXPECT_EQ(stored("userName"), "HDQ10002");
  EXPECT_EQ(stored("lastUserName"), "HDQ10002");
  EXPECT_EQ(announced_, 1);
  EXPECT_FALSE(homeHolds("HDQ10002pw"));
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view()));
  EXPECT_FALSE(ORVOTimeOutManager::exists());
}

TEST_F(ImAccountScreensTest, ARefusedLoginAgainOnlyTakesTheSpinnerAway) {
  sys::UserDefaults::standard().setString("lastUserName", "HDQ10002");
  auto screen = showOnStack(std::make_shared<ORVOAlreadyLoginViewController>());
  ASSERT_TRUE(drive::type(screen->passwordField(), "wrong")) << drive::lastError();
  ASSERT_TRUE(drive::tap(screen->loginBtn()));
  drain();
  drive::settle();
  // No text of the refusal; the time-out stays armed until it fires.
  EXPECT_FALSE(drive::isShown("密码错误")) << drive::screenDump();
  // The spinner is taken away, but the time-out is not disarmed by a refusal. It is gone only once
  // it fires at sixty seconds, as the check at 61 s shows.
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(screen->view()));
  EXPECT_TRUE(ORVOTimeOutManager::exists());
  EXPECT_EQ(announced_, 0);
  drive::advance(61);
  EXPECT_FALSE(ORVOTimeOutManager::exists());
}

TEST_F(ImAccountScreensTest, WithoutAStoredNameTheLoginScreenTakesItsPlace) {
  auto screen = showOnStack(std::make_shared<ORVOAlreadyLoginViewController>());
  // A further settle runs the replacement, which happens after the screen has been shown.
  drive::settle();
  auto login = std::dynamic_pointer_cast<ORVOLoginViewController>(navigation_->topViewController());
  ASSERT_TRUE(login) << drive::screenDump();
  // The stack holds just the plain root and the login screen, so the log-in-again screen was
  // replaced rather than stacked beneath the login screen.
  EXPECT_EQ(navigation_->viewControllers().size(), 2u);
  EXPECT_TRUE(login->navigationItem()->hidesBackButton());
}

TEST_F(ImAccountScreensTest, TheUserAndRegisterButtonsOpenTheirScreens) {
  sys::UserDefaults::standard().setString("lastUserName", "HDQ10002");
  auto screen = showOnStack(std::make_shared<ORVOAlreadyLoginViewController>());
  // Tapping the stored name's button opens the full login screen, from which another name can be
  // used.
  ASSERT_TRUE(drive::tap(screen->userName()));
  drive::settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVOLoginViewController>(navigation_->topViewController()));
  navigation_->popViewController(false);
  drive::settle();
  ASSERT_TRUE(drive::tapText("注册"));
  drive::settle();
  EXPECT_TRUE(
      std::dynamic_pointer_cast<ORVORegisterViewController>(navigation_->topViewController()));
}

TEST_F(ImAccountScreensTest, TheTabBarScreenTurnsTheSwipeBackOffWhileShown) {
  auto screen = showOnStack(std::make_shared<haldren::ORVOTabBarViewController>());
  // While the tab bar screen is on top, the navigation stack's swipe-back gesture is off. The
  // screen also holds no child screens.
  EXPECT_FALSE(navigation_->interactivePopGestureRecognizer()->isEnabled());
  EXPECT_TRUE(screen->viewControllers().empty());
}

}  // namespace
