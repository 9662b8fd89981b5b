// The settings roads end to end against the sandbox: a new nickname, a
// feedback message, and logout.
#include <gtest/gtest.h>

#include "AccountRoadsFixture.h"
#include "account/FeedbackViewController.h"
#include "account/NicknameViewController.h"
#include "account/SettingViewController.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/MainViewController.h"

namespace {

namespace drive = ui::testing;

class SettingsRoadTest : public sandboxtest::AccountRoadsFixture {
 protected:
  sys::Value userInfo(const sys::Value& token, const sys::Value& userId) {
    auto exchange = sandbox.command("userInfo", 6030, {{"token", token}, {"userId", userId}});
    return exchange.answer ? *exchange.answer : sys::Value();
  }
};

TEST_F(SettingsRoadTest, NicknameFeedbackAndLogout) {
  logInThroughSandbox("13800000001", "abc123");
  auto& defaults = sys::UserDefaults::standard();
  const sys::Value token = *defaults.objectForKey("token");
  const sys::Value userId = *defaults.objectForKey("userId");

  // The nickname: checked, stored on the server and on the device.
  auto nickname = openFromOpener<haldren::NicknameViewController>("NicknameViewController",
                                                                  sys::Value::object());
  ASSERT_TRUE(nickname);
  retype(nickname->textField(), "新昵称");
  ASSERT_TRUE(drive::tap(nickname->saveButton()));
  ASSERT_TRUE(waitFor([&] { return defaults.stringForKey("nickName") == "新昵称"; }, 10))
      << screenText();
  EXPECT_EQ(userInfo(token, userId)[1]["userName"], "新昵称");
  // Member 10002's nickname is taken.
  drain();
  auto again = std::dynamic_pointer_cast<haldren::NicknameViewController>(
      haldren::ScreenRegistry::create("NicknameViewController"));
  push(again);
  retype(again->textField(), "投资达人");
  ASSERT_TRUE(drive::tap(again->saveButton()));
  ASSERT_TRUE(waitFor([&] { return !again->alertLabel()->text().empty(); }, 10));
  EXPECT_EQ(again->alertLabel()->text(), "该昵称已存在");

  // Feedback: accepted and acknowledged.
  auto feedback = std::dynamic_pointer_cast<haldren::FeedbackViewController>(
      haldren::ScreenRegistry::create("FeedbackViewController"));
  feedback->setHidesBottomBarWhenPushed(true);
  push(feedback);
  ASSERT_TRUE(drive::type(feedback->textView(), "提现什么时候到账？")) << drive::lastError();
  ASSERT_TRUE(drive::tap(feedback->submitButton()));
  ASSERT_TRUE(waitFor([&] { return feedback->array().size() == 2; }, 10)) << screenText();
  EXPECT_EQ(feedback->array()[1]["content"], haldren::FeedbackViewController::kAcknowledgement);

  // Logout: the token dies on the server and the device forgets it.
  auto settingsScreen =
      std::dynamic_pointer_cast<haldren::SettingViewController>(haldren::ScreenRegistry::create(
          "SettingViewController", {{"mineModel", sys::Value::object()}}));
  push(settingsScreen);
  ASSERT_TRUE(drive::tap(settingsScreen->tableView()->logoutButton()));
  ASSERT_TRUE(drive::tapAlertButton("退出登录"));
  ASSERT_TRUE(waitFor([&] { return !app()->isLogin(); }, 10));
  drain();
  EXPECT_EQ(defaults.objectForKey("token"), sys::Value(""));
  EXPECT_EQ(userInfo(token, userId)[0]["returnCode"], 1);
  EXPECT_TRUE(rootAs<haldren::MainViewController>());
}

}  // namespace
