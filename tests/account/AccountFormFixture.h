#pragma once
// A logged-in member on the tab shell, with an opener screen on the showing
// navigation stack, for the account roads that other screens open through
// the screen registry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/LoginViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextField.h"
#include "shell/base/BaseViewController.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/MainViewController.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"

namespace accounttest {

// [{"returnCode": code}] with an element 1 when given.
inline sys::Value answer(int code, std::optional<sys::Value> element1 = std::nullopt) {
  sys::Value array = sys::Value::array({{{"returnCode", code}}});
  if (element1) array.push_back(*element1);
  return array;
}

// The answer of a code request that returns `code`.
inline sys::Value codeAnswer(const std::string& code) {
  return answer(0, sys::Value{{"code", code}});
}

// The screen a road starts from.
class OpenerScreen : public haldren::BaseViewController {
 public:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    setTitle("opener");
  }
};

class AccountFormFixture : public support::ClientFixture {
 protected:
  // Session keys of member 10001, start-up, the tab shell.
  void startLoggedIn(const std::string& username = "13800000001") {
    logIn("test-token", 10001, username);
    launchReturning();
    ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
    // The start-up's bid limits are stored before a test looks at the store.
    ASSERT_TRUE(waitFor([] { return sys::UserDefaults::standard().contains("controlLine"); }));
    drain();
  }

  // Start-up without a session, the tab shell.
  void startLoggedOut() {
    launchReturning();
    ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
    ASSERT_TRUE(waitFor([] { return sys::UserDefaults::standard().contains("controlLine"); }));
    drain();
  }
  // The Mine tab's login button: the login screen on top.
  std::shared_ptr<haldren::LoginViewController> openLoginScreen() {
    EXPECT_TRUE(ui::testing::tapText("更多"));
    EXPECT_TRUE(ui::testing::tapText("登录"));
    auto login = std::dynamic_pointer_cast<haldren::LoginViewController>(topScreen());
    EXPECT_TRUE(login) << screenText();
    return login;
  }

  // Pushes `screen` onto the showing stack as a member's tap would.
  void push(const ui::ViewControllerPtr& screen) {
    auto navigation = showingNavigation();
    ASSERT_TRUE(navigation);
    sys::RunLoop::main().turn([&] { navigation->pushViewController(screen, false); });
    drain();
  }

  // An opener on the stack, then the screen its opener makes by class name.
  template <class T>
  std::shared_ptr<T> openFromOpener(const std::string& className, const sys::Value& properties) {
    opener_ = std::make_shared<OpenerScreen>();
    push(opener_);
    auto screen =
        std::dynamic_pointer_cast<T>(haldren::ScreenRegistry::create(className, properties));
    EXPECT_TRUE(screen) << className;
    if (screen) push(screen);
    return screen;
  }

  // Replaces the field's text by typing.
  static void retype(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
    if (!field->text().empty()) {
      ASSERT_TRUE(ui::testing::tap(field)) << ui::testing::lastError();
      ASSERT_TRUE(ui::testing::clearText(field));
    }
    if (!text.empty()) {
      ASSERT_TRUE(ui::testing::type(field, text)) << ui::testing::lastError();
    }
  }

  // Taps, then runs the loop until `done` holds (the answer was handled).
  void tapUntil(const ui::ViewPtr& button, const std::function<bool()>& done) {
    ASSERT_TRUE(ui::testing::tap(button)) << ui::testing::lastError();
    ASSERT_TRUE(waitFor(done)) << screenText();
    drain();
  }
  // Commands fail to connect until `reachable` is called.
  void unreachable() {
    sys::Settings changed = settings();
    changed.commandURL = "http://127.0.0.1:1/center/command";
    applySettings(changed);
  }
  void reachable() {
    sys::Settings changed = settings();
    server().applyTo(changed);
    applySettings(changed);
  }

  // An alert is on screen.
  bool alertShown() const { return !alerts().empty(); }
  std::string topAlertText() const {
    auto shown = alerts();
    if (shown.empty()) return "(no alert)";
    return shown.back()->title() + "|" + shown.back()->message();
  }

  // The message the alert label shows after fading in.
  static std::string shownMessage(const std::shared_ptr<ui::Label>& label) {
    ui::testing::advance(1.0);
    const std::string text = label->alpha() == 1 ? label->text() : std::string("(hidden)");
    ui::testing::advance(1.0);
    return text;
  }

  ui::ViewControllerPtr opener_;
};

}  // namespace accounttest
