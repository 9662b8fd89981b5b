#pragma once
// The client's account roads against a real haldren-sandbox: the client of
// the account form fixture, pointed at a sandbox process with the sample
// members, logged in through the sandbox; the ways a member walks in (the
// login screen, the Mine tab, its settings, the account page).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SandboxProcess.h"
#include "account/AccountFormFixture.h"
#include "account/AuthenticationViewController.h"
#include "account/LoginViewController.h"
#include "account/SessionKeys.h"
#include "account/SettingViewController.h"
#include "funds/MineViewController.h"
#include "platform/services/im/LocalImClient.h"
#include "shell/command/PZDataService.h"
#include "shell/start/AppDelegate.h"
#include "support/ui/Driver.h"

namespace sandboxtest {

class AccountRoadsFixture : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    ASSERT_TRUE(sandbox.start(sandboxFlags())) << "build haldren-sandbox first";
    sys::Settings changed = settings();
    const std::string base = "http://127.0.0.1:" + std::to_string(sandbox.port());
    changed.commandURL = base + "/center/command";
    changed.uploadURL = base + "/center/uploadFile";
    changed.pictureServer = base;
    changed.webServer = base;
    changed.commandKey = sandbox.settings().commandKey;
    changed.commandIV = sandbox.settings().commandIV;
    changed.clientMarker = sandbox.settings().clientMarker;
    applySettings(changed);
  }
  // Flags the sandbox of a suite starts with.
  virtual std::vector<std::string> sandboxFlags() const { return {}; }

  void TearDown() override {
    AccountFormFixture::TearDown();
    sandbox.stop();
  }

  // A login as the login screen sends it, its session stored; then start-up.
  void logInThroughSandbox(const std::string& mobile, const std::string& password) {
    bool done = false;
    std::optional<sys::Value> answer;
    haldren::PZDataService::send(
        haldren::Command::login, haldren::LoginViewController::loginParameters(mobile, password),
        [&](const std::optional<sys::Value>& received) {
          answer = received;
          done = true;
        },
        [&](const net::Error&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 10));
    ASSERT_TRUE(answer && answer->size() == 2) << (answer ? answer->dump() : "no answer");
    haldren::SessionKeys::storeLogin(mobile, password, (*answer)[1]);
    launchReturning();
    ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
    ASSERT_TRUE(waitFor([&] { return app()->isLogin(); }, 10));
    drain();
  }

  // The login screen of the logged-out Mine tab, as a member logs in.
  void logInOnTheLoginScreen(const std::string& mobile, const std::string& password) {
    namespace t = ui::testing;
    startLoggedOut();
    auto login = openLoginScreen();
    ASSERT_TRUE(login);
    ASSERT_TRUE(t::typeInto("请输入手机号", mobile)) << t::lastError();
    ASSERT_TRUE(t::typeInto("请输入密码", password)) << t::lastError();
    ASSERT_TRUE(t::tapText("登录"));
    ASSERT_TRUE(waitFor([&] { return app()->isLogin(); }, 10)) << screenText();
    // The IM account is made on this first login and logged in.
    ASSERT_TRUE(waitFor([&] { return imClient().isLoggedIn(); }, 10));
    drain();
  }

  // The Mine tab with its record loaded.
  std::shared_ptr<haldren::MineViewController> mineTab() {
    EXPECT_TRUE(ui::testing::tapText("我的")) << screenText();
    auto mine = std::dynamic_pointer_cast<haldren::MineViewController>(topScreen());
    EXPECT_TRUE(mine) << screenText();
    if (!mine) return nullptr;
    EXPECT_TRUE(waitFor([&] { return !mine->indicator()->isAnimating(); }, 10));
    drain();
    return mine;
  }

  // From the Mine tab through its settings button.
  std::shared_ptr<haldren::SettingViewController> openSettings() {
    auto mine = mineTab();
    if (!mine) return nullptr;
    EXPECT_TRUE(ui::testing::tap(mine->settingButton())) << ui::testing::lastError();
    drain();
    auto settingsScreen = std::dynamic_pointer_cast<haldren::SettingViewController>(topScreen());
    EXPECT_TRUE(settingsScreen) << screenText();
    return settingsScreen;
  }

  // From the settings through the profile row, which shows the nickname.
  std::shared_ptr<haldren::AuthenticationViewController> openAccountPage() {
    if (!openSettings()) return nullptr;
    const std::string nickname =
        sys::UserDefaults::standard().stringForKey("nickName").value_or("");
    EXPECT_FALSE(nickname.empty());
    EXPECT_TRUE(ui::testing::tapText(nickname)) << screenText();
    auto page = std::dynamic_pointer_cast<haldren::AuthenticationViewController>(topScreen());
    EXPECT_TRUE(page) << screenText();
    return page;
  }

  SandboxProcess sandbox;
};

}  // namespace sandboxtest
