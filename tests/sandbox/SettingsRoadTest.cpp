// The settings road against a real haldren-sandbox, walked as a member
// walks it: the login screen, the Mine tab, its settings button, the account
// page; the nickname and the avatar changed, a feedback message, the help and
// about pages, logout, and the contact page of the logged-out Mine tab.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "AccountRoadsFixture.h"
#include "account/AuthenticationViewController.h"
#include "account/CaptureViewController.h"
#include "account/FeedbackViewController.h"
#include "account/InfoPages.h"
#include "account/NicknameViewController.h"
#include "account/SettingViewController.h"
#include "funds/MineViewController.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/store/Database.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/images/ImageView.h"
#include "shell/start/MainViewController.h"
#include "support/ui/Driver.h"

namespace {

namespace t = ui::testing;

class SettingsRoadTest : public sandboxtest::AccountRoadsFixture {
 protected:
  // The member's record as the sandbox answers `userInfo` for `token`;
  // element 0 alone when it refuses.
  sys::Value userInfo(const sys::Value& token) {
    auto exchange = sandbox.command("userInfo", 6030, {{"token", token}, {"userId", 10001}});
    return exchange.answer ? *exchange.answer : sys::Value::array();
  }

  static std::string stored(const std::string& key) {
    return sys::UserDefaults::standard().stringForKey(key).value_or("");
  }
};

TEST_F(SettingsRoadTest, AMemberRenamesChangesTheAvatarLeavesFeedbackAndLogsOut) {
  const auto pictures = home() / "Pictures";
  std::filesystem::create_directories(pictures);
  std::ofstream(pictures / "me.png", std::ios::binary)
      << ui::Image::filled({300, 200}, 200, 50, 50)->pngData();
  services::PhotoLibrary::installLocal(pictures);
  logInOnTheLoginScreen("13800000001", "abc123");
  const sys::Value token = *sys::UserDefaults::standard().objectForKey("token");

  // The settings list shows the nickname the Mine tab loaded; its row opens
  // the account page.
  auto settingsScreen = openSettings();
  ASSERT_TRUE(settingsScreen);
  const std::string oldNickname = stored("nickName");
  ASSERT_FALSE(oldNickname.empty());
  EXPECT_EQ(userInfo(token)[1]["userName"], oldNickname);
  ASSERT_TRUE(t::tapText(oldNickname)) << screenText();
  ASSERT_TRUE(std::dynamic_pointer_cast<haldren::AuthenticationViewController>(topScreen()))
      << screenText();
  EXPECT_TRUE(t::isShown("13800000001"));

  // The nickname: stored by the sandbox, shown on return and by the Mine
  // tab's next load.
  ASSERT_TRUE(t::tapText("昵称"));
  auto nickname = std::dynamic_pointer_cast<haldren::NicknameViewController>(topScreen());
  ASSERT_TRUE(nickname) << screenText();
  // Another member's nickname is taken.
  retype(nickname->textField(), "投资达人");
  ASSERT_TRUE(t::tapBarButton("保存")) << t::lastError();
  ASSERT_TRUE(waitFor([&] { return !nickname->alertLabel()->text().empty(); }, 10));
  EXPECT_EQ(nickname->alertLabel()->text(), "该昵称已存在");
  EXPECT_EQ(topScreen(), nickname);
  retype(nickname->textField(), "小河");
  ASSERT_TRUE(t::tapBarButton("保存")) << t::lastError();
  ASSERT_TRUE(waitFor(
      [&] {
        return std::dynamic_pointer_cast<haldren::AuthenticationViewController>(topScreen()) !=
               nullptr;
      },
      10))
      << screenText();
  drain();
  EXPECT_TRUE(t::isShown("小河"));
  EXPECT_EQ(userInfo(token)[1]["userName"], "小河");
  ASSERT_TRUE(
      waitFor([&] { return imClient().myInfo() && !imClient().myInfo()->nickname.empty(); }));
  EXPECT_EQ(imClient().myInfo()->nickname, sys::addingPercentEscapes("小河"));
  ASSERT_TRUE(t::tapBack());
  ASSERT_TRUE(t::tapBack());
  settingsScreen = openSettings();
  ASSERT_TRUE(settingsScreen);
  EXPECT_EQ(stored("nickName"), "小河");
  ASSERT_TRUE(t::tapText("小河")) << screenText();

  // The avatar: picked, cropped, uploaded, the IM avatar, userImageReset.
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
  const std::string fileName = capture->fileName();
  ASSERT_FALSE(fileName.empty());
  EXPECT_EQ(userInfo(token)[1]["headImg"], fileName);
  const std::string address = settings().pictureServer + "/head_image/" + fileName;
  EXPECT_EQ(stored("myheadId13800000001"), address);
  const auto served = sandbox.get("/head_image/" + fileName);
  EXPECT_EQ(served.status, 200);
  ASSERT_TRUE(imClient().myInfo());
  EXPECT_FALSE(imClient().myInfo()->avatarURL.empty());
  // The Mine tab's next load keeps the address the sandbox now gives.
  ASSERT_TRUE(t::tapBack());
  ASSERT_TRUE(t::tapBack());
  settingsScreen = openSettings();
  ASSERT_TRUE(settingsScreen);
  EXPECT_EQ(stored("myheadId13800000001"), address);

  // Feedback: written, accepted, acknowledged.
  ASSERT_TRUE(t::tapText("意见反馈"));
  auto feedback = std::dynamic_pointer_cast<haldren::FeedbackViewController>(topScreen());
  ASSERT_TRUE(feedback) << screenText();
  EXPECT_EQ(feedback->title(), "意见反馈");
  ASSERT_TRUE(t::type(feedback->textView(), "提现要多久到账？")) << t::lastError();
  ASSERT_TRUE(t::tapText("提交"));
  ASSERT_TRUE(waitFor([&] { return feedback->entries().size() == 2; }, 10)) << screenText();
  EXPECT_EQ(feedback->entries()[0]["content"], "提现要多久到账？");
  EXPECT_EQ(feedback->entries()[1]["content"],
            "感谢您的反馈，我们已经记录了您的问题，并且尽快给您回复，请您注意查收新留言。");
  EXPECT_EQ(feedback->textView()->text(), "");
  {
    store::Database kept(sandbox.folder() / "sandbox.db");
    auto row = kept.query("SELECT question FROM feedback WHERE userId = ?", {10001});
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "提现要多久到账？");
  }
  ASSERT_TRUE(t::tapBack());

  // Help and about: the sandbox's pages.
  for (const auto& [row, path] : {std::pair<std::string, std::string>{"帮助中心", "/wap/help_rzd"},
                                  {"关于Haldren", "/wap/aboutUs"}}) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(t::tapText(row));
    auto page = std::dynamic_pointer_cast<haldren::InfoWebPageController>(topScreen());
    ASSERT_TRUE(page) << screenText();
    EXPECT_EQ(page->title(), row);
    ASSERT_TRUE(waitFor([&] { return !page->activityView()->isAnimating(); }, 10));
    ASSERT_TRUE(page->webView()->request());
    EXPECT_EQ(page->webView()->request()->url, settings().webServer + path);
    EXPECT_EQ(page->webView()->statusCode(), 200);
    EXPECT_FALSE(page->webView()->content().empty());
    ASSERT_TRUE(t::tapBack());
  }

  // Logout: a new logged-out shell, and the sandbox no longer takes the token.
  auto oldShell = root();
  ASSERT_TRUE(t::tapText("退出登录"));
  ASSERT_TRUE(t::tapAlertButton("退出登录"));
  ASSERT_TRUE(waitFor([&] { return root() != oldShell; }, 10));
  drain();
  EXPECT_FALSE(app()->isLogin());
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("token"), sys::Value(""));
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("userId"), sys::Value(0));
  EXPECT_FALSE(imClient().isLoggedIn());
  auto shell = rootAs<haldren::MainViewController>();
  ASSERT_TRUE(shell);
  ASSERT_EQ(shell->titles().size(), 4u);
  EXPECT_EQ(shell->titles()[3], "更多");
  const sys::Value refused = userInfo(token);
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused[0]["returnCode"], 1);

  // The contact page of the logged-out Mine tab dials the hotline.
  ASSERT_TRUE(t::tapText("更多")) << screenText();
  ASSERT_TRUE(t::tapText("联系我们")) << screenText();
  ASSERT_TRUE(std::dynamic_pointer_cast<haldren::ContactController>(topScreen())) << screenText();
  ASSERT_TRUE(t::tapText("拨打"));
  drain();
  const auto& opened = ui::Application::shared().openedURLs();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), "tel:4008207316");
}

}  // namespace
