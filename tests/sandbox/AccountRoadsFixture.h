#pragma once
// The client's account roads against a real haldren-sandbox: the client of
// the account form fixture, pointed at a sandbox process with the sample
// members, logged in through the sandbox.
#include <gtest/gtest.h>

#include <string>

#include "SandboxProcess.h"
#include "account/AccountFormFixture.h"
#include "account/LoginViewController.h"
#include "account/SessionKeys.h"
#include "shell/AppDelegate.h"
#include "shell/PZDataService.h"

namespace sandboxtest {

class AccountRoadsFixture : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    ASSERT_TRUE(sandbox.start()) << "build haldren-sandbox first";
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

  SandboxProcess sandbox;
};

}  // namespace sandboxtest
