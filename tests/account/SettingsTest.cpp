// The settings screen and the account page: rows, badges, the login gate,
// the destinations, and logout.
#include <gtest/gtest.h>

#include <algorithm>

#include "account/AccountFormFixture.h"
#include "account/AuthenticationViewController.h"
#include "account/ChangePayPswdViewController.h"
#include "account/DrawingPswdViewController.h"
#include "account/FeedbackViewController.h"
#include "account/LoginViewController.h"
#include "account/NicknameViewController.h"
#include "account/RealNameViewController.h"
#include "account/SettingViewController.h"
#include "platform/foundation/Settings.h"
#include "platform/services/Im.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "shell/MainViewController.h"

namespace {

using accounttest::answer;
using haldren::AuthenticationTableView;
using haldren::AuthenticationViewController;
using haldren::MineModel;
using haldren::SettingTableView;
using haldren::SettingViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

class SettingsTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    startLoggedIn();
    sys::UserDefaults::standard().setString("nickName", "小明");
  }

  // The settings screen as the Mine tab opens it: made by class name with
  // the record's fields, then handed the live record.
  std::shared_ptr<SettingViewController> openSettings(const sys::Value& fields) {
    record_ = std::make_shared<MineModel>();
    record_->setValuesForKeysWithDictionary(fields);
    auto screen = std::dynamic_pointer_cast<SettingViewController>(haldren::ScreenRegistry::create(
        "SettingViewController", {{"mineModel", record_->dictionary()}}));
    EXPECT_TRUE(screen);
    if (!screen) return nullptr;
    screen->setMineModel(record_);
    push(screen);
    return screen;
  }

  // The picture names of the profile row's badges, left to right.
  static std::vector<std::string> badges(SettingViewController& screen) {
    std::vector<std::pair<double, std::string>> found;
    for (const auto& view : drive::findAll<ui::ImageView>(drive::Find(screen.view()))) {
      const auto& image = view->image();
      if (!image) continue;
      const std::string& name = image->name();
      if (name == "phone.png" || name == "people.png" || name == "lock.png") {
        found.emplace_back(view->frame().x(), name);
      }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const auto& [x, name] : found) names.push_back(name);
    return names;
  }

  void tapRow(const std::string& title) {
    ASSERT_TRUE(drive::tapText(title)) << drive::lastError();
    drain();
  }

  std::shared_ptr<MineModel> record_;
};

TEST_F(SettingsTest, BadgesFollowTheRecordWithoutGaps) {
  struct Case {
    int isCheck;
    int isSetDrawPswd;
    std::vector<std::string> badges;
  };
  const Case cases[] = {
      {49, 1, {"phone.png", "people.png", "lock.png"}},
      {48, 1, {"phone.png", "lock.png"}},
      {48, 0, {"phone.png"}},
      {50, 2, {"phone.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.isCheck) + "/" + std::to_string(c.isSetDrawPswd));
    auto screen =
        openSettings({{"isCheck", std::to_string(c.isCheck)}, {"isSetDrawPswd", c.isSetDrawPswd}});
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "设置");
    EXPECT_EQ(badges(*screen), c.badges);
    EXPECT_TRUE(drive::isShown("小明"));
    EXPECT_TRUE(drive::isShown("1.2.0"));
    sys::RunLoop::main().turn([&] { showingNavigation()->popToRootViewController(false); });
    drain();
  }
}

TEST_F(SettingsTest, BadgesFollowLaterAnswersOfTheSharedRecord) {
  auto screen = openSettings({{"isCheck", "48"}});
  ASSERT_TRUE(screen);
  EXPECT_EQ(badges(*screen), std::vector<std::string>{"phone.png"});
  record_->setValuesForKeysWithDictionary({{"isCheck", "49"}});
  sys::RunLoop::main().turn([&] { screen->tableView()->reloadData(); });
  drain();
  EXPECT_EQ(badges(*screen), (std::vector<std::string>{"phone.png", "people.png"}));
}

TEST_F(SettingsTest, PaymentPasswordRowOpensByTheRecord) {
  for (int isSet : {1, 0}) {
    SCOPED_TRACE(isSet);
    auto screen = openSettings({{"isSetDrawPswd", isSet}});
    ASSERT_TRUE(screen);
    tapRow("支付密码");
    if (isSet) {
      auto change = std::dynamic_pointer_cast<haldren::ChangePayPswdViewController>(topScreen());
      ASSERT_TRUE(change);
      EXPECT_TRUE(change->isSetDrawPswd());
    } else {
      auto drawing = std::dynamic_pointer_cast<haldren::DrawingPswdViewController>(topScreen());
      ASSERT_TRUE(drawing);
      EXPECT_FALSE(drawing->isSetDrawPswd());
    }
    sys::RunLoop::main().turn([&] { showingNavigation()->popToRootViewController(false); });
    drain();
  }
}

TEST_F(SettingsTest, LoggedOutMemberMeetsTheGateOnlyOnAccountRows) {
  app()->setIsLogin(false);
  auto screen = openSettings(sys::Value::object());
  ASSERT_TRUE(screen);
  EXPECT_TRUE(drive::isShown("昵称"));
  EXPECT_TRUE(badges(*screen).empty());

  tapRow("登录密码");
  EXPECT_EQ(topAlertText(), "未登录|您尚未登录，无法执行此操作，请先登录");
  ASSERT_TRUE(drive::tapAlertButton("取消"));
  EXPECT_EQ(topScreen(), screen);

  // The version row opens the store page outside the app; no gate.
  tapRow("当前版本");
  EXPECT_FALSE(alertShown());
  ASSERT_FALSE(ui::Application::shared().openedURLs().empty());
  EXPECT_EQ(ui::Application::shared().openedURLs().back(), settings().appStoreURL);

  tapRow("意见反馈");
  auto feedback = std::dynamic_pointer_cast<haldren::FeedbackViewController>(topScreen());
  ASSERT_TRUE(feedback);
  EXPECT_EQ(feedback->title(), "意见反馈");
  ASSERT_TRUE(drive::tapBack());
  drain();

  // The logout button asks for a login too; "登录" opens the login screen.
  ASSERT_TRUE(drive::tap(screen->tableView()->logoutButton()));
  EXPECT_EQ(topAlertText(), "未登录|您尚未登录，无法执行此操作，请先登录");
  ASSERT_TRUE(drive::tapAlertButton("登录"));
  drain();
  auto login = std::dynamic_pointer_cast<haldren::LoginViewController>(topScreen());
  ASSERT_TRUE(login);
  EXPECT_TRUE(login->hidesBottomBarWhenPushed());
  EXPECT_EQ(received("loginOut").size(), 0u);
}

// Logout ends the session on the device whatever the server answers.
TEST_F(SettingsTest, LogoutAlwaysEndsTheSessionOnTheDevice) {
  enum class Outcome { accepted, refused, unreachable };
  for (Outcome outcome : {Outcome::accepted, Outcome::refused, Outcome::unreachable}) {
    SCOPED_TRACE(static_cast<int>(outcome));
    logIn("tok-" + std::to_string(static_cast<int>(outcome)), 10001, "13800000001");
    imClient().service().registerAccount("HDQ10001", "x");
    services::Im::client().login("HDQ10001", "x", [](const auto&, const auto&) {});
    drain();
    ASSERT_TRUE(waitFor([&] { return imClient().isLoggedIn(); }));
    if (outcome == Outcome::unreachable) {
      unreachable();
    } else {
      reachable();
      server().setAnswer("loginOut",
                         ScriptedAnswer::enciphered(answer(outcome == Outcome::accepted ? 0 : 1)));
    }
    auto screen = openSettings({{"isCheck", "49"}});
    ASSERT_TRUE(screen);
    const std::size_t before = received("loginOut").size();
    ASSERT_TRUE(drive::tap(screen->tableView()->logoutButton()));
    EXPECT_EQ(topAlertText(), "|" + std::string(SettingTableView::kLogoutMessage));
    ASSERT_TRUE(drive::tapAlertButton("退出登录"));
    ASSERT_TRUE(waitFor([&] { return !app()->isLogin(); }, 10)) << screenText();
    drain();
    EXPECT_FALSE(screen->tableView()->indicator()->isAnimating());
    if (outcome != Outcome::unreachable) {
      auto sent = received("loginOut");
      ASSERT_EQ(sent.size(), before + 1);
      EXPECT_EQ(
          sent.back().secondDic.dump(),
          R"({"token":"tok-)" + std::to_string(static_cast<int>(outcome)) + R"(","userId":10001})");
    }
    auto& defaults = sys::UserDefaults::standard();
    EXPECT_EQ(defaults.objectForKey("token"), sys::Value(""));
    EXPECT_EQ(defaults.objectForKey("userId"), sys::Value(0));
    EXPECT_EQ(defaults.stringForKey("username"), "13800000001");
    EXPECT_EQ(defaults.stringForKey("nickName"), "小明");
    EXPECT_TRUE(waitFor([&] { return !imClient().isLoggedIn(); }));
    EXPECT_FALSE(alertShown());
    auto shell = rootAs<haldren::MainViewController>();
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->titles().at(3), "更多");
    app()->setIsLogin(true);
  }
}

TEST_F(SettingsTest, AccountPageShowsTheRecordAndOpensByRealNameState) {
  struct Case {
    const char* isCheck;
    const char* shown;
    const char* opens;  // class of the screen the row opens, nullptr: none
  };
  const Case cases[] = {
      {"48", "未认证", "GetVerifyCodeController"},
      {"49", "已认证", "RealNameViewController"},
      {"50", "审核中", nullptr},
      {"51", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.isCheck);
    auto settingsScreen = openSettings({{"isCheck", c.isCheck},
                                        {"mobileNbr", "13800000001"},
                                        {"realName", "王小明"},
                                        {"idCard", "11010119900307123X"}});
    ASSERT_TRUE(settingsScreen);
    tapRow("小明");
    auto page = std::dynamic_pointer_cast<AuthenticationViewController>(topScreen());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->mineModel(), record_);
    EXPECT_TRUE(drive::isShown("13800000001"));
    EXPECT_EQ(AuthenticationTableView::realNameState(std::stoi(c.isCheck)), c.shown);
    if (*c.shown) {
      EXPECT_TRUE(drive::isShown(c.shown));
    }
    tapRow("实名认证");
    if (!c.opens) {
      EXPECT_EQ(topScreen(), page);
    } else {
      ASSERT_NE(topScreen(), page);
      const auto expected = haldren::ScreenRegistry::create(c.opens);
      EXPECT_EQ(typeid(*topScreen()), typeid(*expected));
    }
    if (std::string(c.isCheck) == "49") {
      auto realName = std::dynamic_pointer_cast<haldren::RealNameViewController>(topScreen());
      ASSERT_TRUE(realName);
      EXPECT_TRUE(realName->isCheck());
      EXPECT_EQ(realName->realName(), "王小明");
      EXPECT_EQ(realName->idCard(), "11010119900307123X");
    }
    sys::RunLoop::main().turn([&] { showingNavigation()->popToRootViewController(false); });
    drain();
  }
}

TEST_F(SettingsTest, AvatarRowOffersCameraAndLibrary) {
  auto settingsScreen = openSettings({{"isCheck", "48"}});
  ASSERT_TRUE(settingsScreen);
  tapRow("小明");
  tapRow("头像");
  auto shown = drive::sheets();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->title(), "");
  std::vector<std::string> titles;
  for (int i = 0; i < shown[0]->numberOfButtons(); ++i) {
    titles.push_back(shown[0]->buttonTitleAtIndex(i));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"拍照", "相册", "取消"}));
  ASSERT_TRUE(drive::tapSheetButton("取消"));
}

}  // namespace
