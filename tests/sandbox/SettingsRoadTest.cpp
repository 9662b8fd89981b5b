// The settings side of the account against a real haldren-sandbox: a
// member changes the nickname and the avatar, leaves feedback and logs out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AccountRoadsFixture.h"
#include "account/CaptureViewController.h"
#include "account/FeedbackViewController.h"
#include "account/NicknameViewController.h"
#include "account/SettingViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/LocalImClient.h"
#include "platform/services/PhotoLibrary.h"
#include "shell/PZDataService.h"
#include "shell/ScreenRegistry.h"
#include "support/ui/Driver.h"

namespace {

namespace t = ui::testing;

class SettingsRoadTest : public sandboxtest::AccountRoadsFixture {
 protected:
  // The member's record as the sandbox answers `userInfo` with `token`.
  std::optional<sys::Value> userInfo(const std::string& token) {
    bool done = false;
    std::optional<sys::Value> answer;
    haldren::PZDataService::send(
        haldren::Command::userInfo, {{"token", token}, {"userId", 10001}},
        [&](const std::optional<sys::Value>& received) {
          answer = received;
          done = true;
        },
        [&](const net::Error&) { done = true; });
    EXPECT_TRUE(waitFor([&] { return done; }, 10));
    return answer;
  }
};

TEST_F(SettingsRoadTest, NicknameAvatarFeedbackAndLogout) {
  const auto pictures = home() / "Pictures";
  std::filesystem::create_directories(pictures);
  std::ofstream(pictures / "me.png", std::ios::binary)
      << ui::Image::filled({300, 200}, 200, 50, 50)->pngData();
  services::PhotoLibrary::installLocal(pictures);
  logInThroughSandbox("13800000001", "abc123");
  imClient().registerUser("HDQ10001", "pw", {});
  imClient().login("HDQ10001", "pw", {});
  drain();
  const std::string token = sys::UserDefaults::standard().stringForKey("token").value_or("");

  push(
      haldren::ScreenRegistry::create("SettingViewController", {{"mineModel", {{"isCheck", 49}}}}));
  ASSERT_TRUE(t::tapText(sys::UserDefaults::standard().stringForKey("nickName").value_or("")))
      << screenText();
  ASSERT_TRUE(waitFor([&] { return topScreen()->className() == "AuthenticationViewController"; }));

  // Nickname.
  ASSERT_TRUE(t::tapText("昵称"));
  auto nickname = std::dynamic_pointer_cast<haldren::NicknameViewController>(topScreen());
  ASSERT_TRUE(nickname);
  ASSERT_TRUE(t::clearText(nickname->textField()));
  ASSERT_TRUE(t::type(nickname->textField(), "小河"));
  ASSERT_TRUE(t::tapBarButton("保存"));
  ASSERT_TRUE(waitFor([&] { return topScreen()->className() == "AuthenticationViewController"; }))
      << screenText();
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("nickName"), "小河");
  auto record = userInfo(token);
  ASSERT_TRUE(record && record->size() > 1);
  EXPECT_EQ((*record)[1]["userName"], "小河");

  // Avatar.
  ASSERT_TRUE(t::tapText("头像"));
  ASSERT_TRUE(t::tapSheetButton("相册"));
  ASSERT_TRUE(t::pickImage(1)) << t::lastError();
  drain();
  auto capture = std::dynamic_pointer_cast<haldren::CaptureViewController>(t::topController());
  ASSERT_TRUE(capture);
  ASSERT_TRUE(t::tapText("完成"));
  ASSERT_TRUE(waitFor([&] { return t::topAlert() != nullptr; }, 10)) << screenText();
  EXPECT_EQ(t::topAlert()->title(), "修改成功");
  ASSERT_TRUE(t::tapAlertButton("确定"));
  drain();
  record = userInfo(token);
  ASSERT_TRUE(record && record->size() > 1);
  EXPECT_EQ((*record)[1]["headImg"], capture->fileName());
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("myheadId13800000001"),
            settings().pictureServer + "/head_image/" + capture->fileName());
  EXPECT_EQ(sandbox.get("/head_image/" + capture->fileName()).status, 200);

  // Feedback.
  ASSERT_TRUE(t::tapBack());
  ASSERT_TRUE(t::tapText("意见反馈"));
  auto feedback = std::dynamic_pointer_cast<haldren::FeedbackViewController>(topScreen());
  ASSERT_TRUE(feedback);
  ASSERT_TRUE(t::type(feedback->textView(), "提现要多久到账？"));
  ASSERT_TRUE(t::tapText("提交"));
  ASSERT_TRUE(waitFor([&] { return feedback->entries().size() == 2; }, 10));
  EXPECT_EQ(feedback->entries()[1]["content"], haldren::FeedbackViewController::kAcknowledgement);

  // Logout: the token stops working on the server too.
  ASSERT_TRUE(t::tapBack());
  ASSERT_TRUE(t::tapText("退出登录"));
  ASSERT_TRUE(t::tapAlertButton("退出登录"));
  ASSERT_TRUE(waitFor([&] { return !app()->isLogin(); }, 10));
  drain();
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("token"), "");
  record = userInfo(token);
  ASSERT_TRUE(record && !record->empty());
  EXPECT_EQ((*record)[0]["returnCode"], 1);
}

}  // namespace
