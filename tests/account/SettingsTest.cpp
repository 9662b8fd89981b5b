// The settings list, logout, the account page's avatar road, the feedback
// log and the contact page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "AccountFormFixture.h"
#include "account/AuthenticationViewController.h"
#include "account/BaseSettingCell.h"
#include "account/CaptureViewController.h"
#include "account/FeedbackViewController.h"
#include "account/InfoPages.h"
#include "account/SessionKeys.h"
#include "account/SettingViewController.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/ui/UI.h"
#include "platform/ui/controls/WebView.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/text/MenuController.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/MainViewController.h"
#include "support/ui/Driver.h"

namespace {

namespace t = ui::testing;
using accounttest::answer;
using haldren::SettingViewController;

class SettingsTest : public accounttest::AccountFormFixture {
 protected:
  // Builds the settings screen through the registry with `record` under "mineModel". The screen is
  // pushed only when the cast succeeds; otherwise the expectation fails and null is returned.
  std::shared_ptr<SettingViewController> openSettings(const sys::Value& record) {
    auto screen = std::dynamic_pointer_cast<SettingViewController>(
        haldren::ScreenRegistry::create("SettingViewController", {{"mineModel", record}}));
    EXPECT_TRUE(screen);
    if (screen) push(screen);
    return screen;
  }
  // The badge pictures of the profile row, left to right.
  std::vector<std::string> badges(SettingViewController& screen) {
    // Takes row 0 straight from the table's data source and keeps only image views 20 points wide
    // that hold a picture. Sorting the (x, name) pairs orders the badges left to right.
    auto cell = screen.tableView()->cellForRowAtIndexPath(*screen.tableView(), {0, 0});
    std::vector<std::pair<double, std::string>> found;
    for (auto& v : cell->contentView()->subviews())
      if (auto image = std::dynamic_pointer_cast<ui::ImageView>(v);
          image && image->frame().width() == 20 && image->image())
        found.push_back({image->frame().x(), image->image()->name()});
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& [x, name] : found) out.push_back(name);
    return out;
  }
  void imLoggedIn() {
    // The IM client's login completes on the run loop, so the loop is drained before checking the
    // state. The ASSERT only ends this helper, not the calling test.
    imClient().registerUser("HDQ10001", "pw", {});
    imClient().login("HDQ10001", "pw", {});
    drain();
    ASSERT_TRUE(imClient().isLoggedIn());
  }
  std::string fourthTabTitle() {
    auto shell = rootAs<haldren::MainViewController>();
    // Returns an empty title unless the root is the main shell with exactly four tabs.
    return shell && shell->titles().size() == 4 ? shell->titles()[3] : "";
  }
};

TEST_F(SettingsTest, TheProfileRowShowsABadgePerFactWithoutGaps) {
  startLoggedIn();
  struct Case {
    int isCheck, isSetDrawPswd;
    std::vector<std::string> badges;
  } cases[] = {{49, 1, {"phone.png", "people.png", "lock.png"}},
               {48, 1, {"phone.png", "lock.png"}},
               {49, 0, {"phone.png", "people.png"}},
               {48, 0, {"phone.png"}}};
  for (const auto& c : cases) {
    auto screen = openSettings({{"isCheck", c.isCheck}, {"isSetDrawPswd", c.isSetDrawPswd}});
    ASSERT_TRUE(screen);
    EXPECT_EQ(badges(*screen), c.badges) << c.isCheck << " " << c.isSetDrawPswd;
  }
}

TEST_F(SettingsTest, RowsOpenTheirScreensAndALoggedOutMemberIsAskedToLogIn) {
  startLoggedIn();
  auto screen = openSettings({{"isCheck", 48}, {"isSetDrawPswd", 0}});
  ASSERT_TRUE(t::tapText("支付密码"));
  EXPECT_EQ(topScreen()->className(), "DrawingPswdViewController");
  ASSERT_TRUE(t::tapBack());
  ASSERT_TRUE(t::tapText("帮助中心"));
  EXPECT_EQ(topScreen()->className(), "HelpCenterViewController");
  ASSERT_TRUE(t::tapBack());
  ASSERT_TRUE(t::tapText("当前版本"));
  // The version row pushes no screen; it opens the app-store address from the settings.
  EXPECT_EQ(ui::Application::shared().openedURLs().back(), settings().appStoreURL);

  // The flag is taken when the screen builds its view.
  app()->setIsLogin(false);
  auto loggedOut = openSettings(sys::Value::object());
  ASSERT_TRUE(t::tapText("登录密码"));
  ASSERT_TRUE(t::topAlert());
  EXPECT_EQ(t::topAlert()->title(), "未登录");
  EXPECT_EQ(t::topAlert()->message(), "您尚未登录，无法执行此操作，请先登录");
  // Choosing 登录 in the not-logged-in alert leads to the login screen once the run loop has
  // drained.
  ASSERT_TRUE(t::tapAlertButton("登录"));
  drain();
  EXPECT_EQ(topScreen()->className(), "LoginViewController");
}

// Before the Mine tab's record load has stored a nickname the profile row
// has an empty title; the row still opens the account page, while its avatar
// opens the picture full screen and leaves the list where it is.
TEST_F(SettingsTest, TheProfileRowOpensTheAccountPageWithoutANicknameAndItsAvatarOnlyZooms) {
  startLoggedIn();
  sys::UserDefaults::standard().removeObjectForKey("nickName");
  auto screen = openSettings({{"isCheck", 49}});
  ASSERT_TRUE(screen);
  auto row =
      static_cast<ui::TableView&>(*screen->tableView()).cellForRowAtIndexPath(ui::IndexPath{0, 0});
  auto cell = std::dynamic_pointer_cast<haldren::BaseSettingCell>(row);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->txLabel()->text(), "");
  // Tapping the avatar leaves the settings list on top and creates a full-screen image view.
  // Tapping that view closes it, and advancing one second lets the closing finish before the title
  // label is tapped.
  ASSERT_TRUE(t::tap(cell->imgView()));
  drain();
  EXPECT_EQ(topScreen(), screen);
  ASSERT_TRUE(cell->imgView()->fullImageView());
  ASSERT_TRUE(t::tap(cell->imgView()->fullImageView()));
  t::advance(1.0);
  ASSERT_TRUE(t::tap(cell->txLabel()));
  drain();
  EXPECT_EQ(topScreen()->className(), "AuthenticationViewController") << screenText();
}

// Logout ends the session on the device whatever the server says.
TEST_F(SettingsTest, LogoutEndsTheSessionOnCodeZeroCodeOneAndWithoutAConnection) {
  struct Case {
    const char* name;
    // A code of 0 or more is scripted as the server's answer to `loginOut`; -1 swaps in a command
    // address the server cannot be reached at.
    int code;  // -1: no connection
  } cases[] = {{"accepted", 0}, {"refused", 1}, {"unreachable", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startLoggedIn();
    imLoggedIn();
    if (c.code >= 0) {
      server().setAnswer("loginOut", support::ScriptedAnswer::enciphered(answer(c.code)));
    } else {
      // Works on a copy of the settings so that only the command address changes. The real
      // settings are applied again at the end of each case.
      auto unreachable = settings();
      unreachable.commandURL = "http://127.0.0.1:9/center/command";
      applySettings(unreachable);
    }
    auto screen = openSettings({{"isCheck", 49}});
    // The member's own values, as his record and his roads left them.
    auto& stored = sys::UserDefaults::standard();
    // These keys are written after the screen opens, standing for what the member's own record and
    // screens stored. Each of them must be gone after logout.
    const std::vector<std::string> memberKeys = {
        "nickName", "nickDic", "realName", "isCheck", "isSetDrawPswd", "myheadId13800000001"};
    stored.setString("nickName", "小明");
    stored.setObject("nickDic", sys::Value{{"marital", "已婚"}, {"address", "北京"}});
    stored.setString("realName", "王小明");
    stored.setInteger("isCheck", 49);
    stored.setInteger("isSetDrawPswd", 1);
    stored.setString("myheadId13800000001", "http://pictures/head_image/a.png");
    sys::Keychain::standard().setString("code", "111111");
    sys::Keychain::standard().setString("realNameCode", "222222");
    // The `loginOut` count is taken first so that only the command sent by this logout is counted.
    const auto before = received("loginOut").size();
    auto oldShell = root();
    ASSERT_TRUE(t::tapText("退出登录"));
    ASSERT_TRUE(t::topAlert());
    EXPECT_EQ(t::topAlert()->message(), "退出后不会删除任何历史数据，下次登录依然可以使用本帐号");
    ASSERT_TRUE(t::tapAlertButton("退出登录"));
    // Logout replaces the root controller, so the test waits until the root differs from the old
    // shell.
    ASSERT_TRUE(waitFor([&] { return root() != oldShell; }));
    drain();
    auto& defaults = sys::UserDefaults::standard();
    // The token and user id are reset to an empty string and 0 rather than removed. The phone
    // number stays so the next login can offer it.
    EXPECT_EQ(defaults.objectForKey("token"), sys::Value(""));
    EXPECT_EQ(defaults.objectForKey("userId"), sys::Value(0));
    EXPECT_EQ(defaults.stringForKey("username"), "13800000001");
    // Nothing of his is left for the next member on this phone.
    for (const auto& key : memberKeys) EXPECT_FALSE(defaults.contains(key)) << key;
    EXPECT_FALSE(sys::Keychain::standard().stringForKey("code"));
    EXPECT_FALSE(sys::Keychain::standard().stringForKey("realNameCode"));
    EXPECT_FALSE(app()->isLogin());
    EXPECT_FALSE(imClient().isLoggedIn());
    // The rebuilt shell names its fourth tab 更多, the logged-out title.
    EXPECT_EQ(fourthTabTitle(), "更多");
    if (c.code >= 0) {
      auto sent = received("loginOut");
      ASSERT_EQ(sent.size(), before + 1);
      // The `loginOut` command carries the session's token and user id.
      EXPECT_EQ(sent.back().secondDic, (sys::Value{{"token", "test-token"}, {"userId", 10001}}));
    }
    applySettings(settings());
    // Restoring the settings and restarting gives each case a fresh app.
    restart();
  }
}

TEST_F(SettingsTest, TheAccountPageShowsTheRecordAndTheRealNameState) {
  startLoggedIn();
  for (auto [isCheck, text] : std::vector<std::pair<int, std::string>>{
           {48, "未认证"}, {49, "已认证"}, {50, "审核中"}, {51, "认证失败"}, {52, ""}}) {
    EXPECT_EQ(haldren::AuthenticationTableView::realNameText(isCheck), text);
  }
  auto page = std::dynamic_pointer_cast<haldren::AuthenticationViewController>(
      haldren::ScreenRegistry::create(
          "AuthenticationViewController",
          {{"mineModel", {{"mobileNbr", "13800000001"}, {"isCheck", 50}}}}));
  push(page);
  EXPECT_TRUE(t::isShown("13800000001"));
  EXPECT_TRUE(t::isShown("审核中"));
  ASSERT_TRUE(t::tapText("审核中"));
  // State 50 is under review, so tapping its row keeps the account page on top.
  EXPECT_EQ(topScreen(), page);  // state 50 ignores taps
}

// A member whose application was refused applies again from the same row.
TEST_F(SettingsTest, ARefusedMemberAppliesForHisRealNameAgain) {
  startLoggedIn();
  auto page = std::dynamic_pointer_cast<haldren::AuthenticationViewController>(
      haldren::ScreenRegistry::create(
          "AuthenticationViewController",
          {{"mineModel", {{"mobileNbr", "13800000001"}, {"isCheck", 51}}}}));
  push(page);
  // State 51 makes the real-name row tappable again and leads to the verify-code screen.
  ASSERT_TRUE(t::tapText("认证失败")) << t::lastError();
  drain();
  EXPECT_EQ(topScreen()->className(), "GetVerifyCodeController");
}

// --- avatar road ------------------------------------------------------------------------

class AvatarTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // Writes one 200 by 100 PNG into a Pictures folder under the app home and installs that folder
    // as the photo library.
    folder_ = home() / "Pictures";
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "one.png", std::ios::binary)
        << ui::Image::filled({200, 100}, 10, 200, 30)->pngData();
    services::PhotoLibrary::installLocal(folder_);
  }
  // From the account page to the crop screen with the first picture.
  std::shared_ptr<haldren::CaptureViewController> pickAndCrop() {
    // Opens the account page without a record, taps the avatar row, chooses the album and picks a
    // picture. Returns null, with a failed expectation, when the top controller is not the crop
    // screen.
    auto page = haldren::ScreenRegistry::create("AuthenticationViewController");
    push(page);
    EXPECT_TRUE(t::tapText("头像"));
    EXPECT_TRUE(t::tapSheetButton("相册"));
    EXPECT_TRUE(t::pickImage(1)) << t::lastError();
    drain();
    auto capture = std::dynamic_pointer_cast<haldren::CaptureViewController>(t::topController());
    EXPECT_TRUE(capture);
    return capture;
  }
  std::filesystem::path folder_;
};

TEST_F(AvatarTest, PickCropUploadImAvatarAndImageResetWriteTheAddress) {
  startLoggedIn();
  imLoggedIn();
  server().setAnswer("userImageReset", support::ScriptedAnswer::enciphered(answer(0)));
  auto capture = pickAndCrop();
  ASSERT_TRUE(capture);
  // The picture scaled by 0.3: 60 x 30.
  EXPECT_EQ(capture->image()->pixelWidth(), 60);
  EXPECT_TRUE(t::isShown("图片裁剪"));
  ASSERT_TRUE(t::rotate(capture->editor(), 0.3));
  ASSERT_TRUE(t::tapText("完成"));
  ASSERT_TRUE(waitFor([&] { return t::topAlert() != nullptr; })) << screenText();
  EXPECT_EQ(t::topAlert()->title(), "修改成功");
  // 完成 sends exactly one upload before `userImageReset`.
  ASSERT_EQ(server().uploads().size(), 1u);
  const auto fileName = capture->fileName();
  EXPECT_FALSE(fileName.empty());
  auto sent = received("userImageReset");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].secondDic,
            (sys::Value{{"token", "test-token"}, {"userId", 10001}, {"image", fileName}}));
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("myheadId13800000001"),
            settings().pictureServer + "/head_image/" + fileName);
  // The road also updates the member's IM profile before reporting success.
  ASSERT_TRUE(imClient().myInfo());
  ASSERT_TRUE(t::tapAlertButton("确定"));
  drain();
  // After 确定 no image picker is left on screen.
  EXPECT_EQ(t::imagePicker(), nullptr);
}

// The avatar's change is counted as made when the answer has no element 0,
// or an element 0 without `returnCode`: the address is written and "修改成功"
// shows, as for code 0.
TEST_F(AvatarTest, AnImageResetAnswerWithoutItsCodeCountsAsMade) {
  struct Case {
    const char* what;
    sys::Value answer;
  };
  const Case cases[] = {
      {"an element 0 without returnCode", sys::Value::array({sys::Value::object()})},
      {"no element 0", sys::Value::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startLoggedIn();
    imLoggedIn();
    server().setAnswer("userImageReset", support::ScriptedAnswer::enciphered(c.answer));
    auto capture = pickAndCrop();
    ASSERT_TRUE(capture);
    ASSERT_TRUE(t::tapText("完成"));
    ASSERT_TRUE(waitFor([&] { return t::topAlert() != nullptr; })) << screenText();
    EXPECT_EQ(t::topAlert()->title(), "修改成功");
    EXPECT_EQ(sys::UserDefaults::standard().stringForKey("myheadId13800000001"),
              settings().pictureServer + "/head_image/" + capture->fileName());
    ui::AlertView::dismissAll();
    restart();
    // After the restart the photo library is installed again for the next case.
    services::PhotoLibrary::installLocal(folder_);
  }
}

TEST_F(AvatarTest, FailuresStopTheRoadBeforeTheAddressIsWritten) {
  struct Case {
    const char* name;
    std::function<void(support::CommandServer&, services::ScriptedImServer&)> script;
    // `resets` is how many `userImageReset` commands the case expects. An IM refusal or a file
    // name containing ".." stops the road before that command is sent, while a refused or
    // unreadable answer arrives only after one was sent.
    std::size_t resets;
  } cases[] = {
      {"the IM refuses",
       [](support::CommandServer&, services::ScriptedImServer& im) {
         im.failNext(services::ImCall::UpdateMyInfo, 1);
       },
       0},
      {"a file name that climbs",
       [](support::CommandServer& server, services::ScriptedImServer&) {
         server.setUploadAnswer(
             support::ScriptedAnswer::raw(R"([{"returnCode":0},{"fileName":"../x.png"}])"));
       },
       0},
      {"userImageReset refused",
       [](support::CommandServer& server, services::ScriptedImServer&) {
         server.setUploadAnswer(
             support::ScriptedAnswer::raw(R"([{"returnCode":0},{"fileName":"a_1.png"}])"));
         server.setAnswer("userImageReset", support::ScriptedAnswer::enciphered(answer(1)));
       },
       1},
      {"userImageReset unreadable",
       [](support::CommandServer& server, services::ScriptedImServer&) {
         server.setUploadAnswer(
             support::ScriptedAnswer::raw(R"([{"returnCode":0},{"fileName":"a_1.png"}])"));
         server.setAnswer("userImageReset", support::ScriptedAnswer::raw("garbage"));
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startLoggedIn();
    imLoggedIn();
    c.script(server(), imScripts());
    const auto resetsBefore = received("userImageReset").size();
    auto capture = pickAndCrop();
    ASSERT_TRUE(capture);
    ASSERT_TRUE(t::tapText("完成"));
    // The spinner stopping marks the end of the road, whichever way it ended.
    ASSERT_TRUE(waitFor([&] { return !capture->indicator()->isAnimating(); })) << screenText();
    drain();
    EXPECT_TRUE(t::isShown("上传失败!")) << screenText();
    EXPECT_FALSE(t::isShown("修改成功"));
    EXPECT_EQ(received("userImageReset").size() - resetsBefore, c.resets);
    // In every failing case the avatar address is never written.
    EXPECT_FALSE(sys::UserDefaults::standard().contains("myheadId13800000001"));
    t::dismissKeyboard();
    ui::AlertView::dismissAll();
    restart();
    services::PhotoLibrary::installLocal(folder_);
  }
}

// --- feedback ---------------------------------------------------------------------------

class FeedbackTest : public SettingsTest {
 protected:
  std::shared_ptr<haldren::FeedbackViewController> openFeedback() {
    // Creates the feedback screen through the registry, pushes it and expects it on top; callers
    // store the result in `openScreen_`.
    auto screen = std::dynamic_pointer_cast<haldren::FeedbackViewController>(
        haldren::ScreenRegistry::create("FeedbackViewController"));
    EXPECT_TRUE(screen);
    push(screen);
    EXPECT_EQ(topScreen(), screen) << screenText();
    return screen;
  }
  // Types `text`, taps "提交" and waits for the answer (the input emptied
  // or an alert).
  void send(const std::string& text) {
    ASSERT_TRUE(t::type(openScreen_->textView(), text)) << t::lastError();
    ASSERT_TRUE(t::tapText("提交")) << t::lastError();
    ASSERT_TRUE(waitFor(
        [&] { return openScreen_->textView()->text().empty() || t::topAlert() != nullptr; }));
    drain();
  }
  // Reduces the screen's entries to (type, content) pairs in their order on screen.
  std::vector<std::pair<long long, std::string>> shown() const {
    std::vector<std::pair<long long, std::string>> out;
    for (auto& e : openScreen_->entries())
      out.push_back({e["type"].get<long long>(), e["content"].get<std::string>()});
    return out;
  }
  // Must be set before `send` or `shown` is used, since both read it without checking.
  std::shared_ptr<haldren::FeedbackViewController> openScreen_;
};

TEST_F(FeedbackTest, MessagesAndAcknowledgementsPersistInOrderForTheirMemberOnly) {
  startLoggedIn();
  openScreen_ = openFeedback();
  EXPECT_TRUE(t::isShown(" 我想说..."));
  send("第一条");
  // Text made only of spaces is still sent and stored as typed; only an empty input sends nothing.
  send("  ");
  const std::string ack =
      "感谢您的反馈，我们已经记录了您的问题，并且尽快给您回复，请您注意查收新留言。";
  const std::vector<std::pair<long long, std::string>> expected{
      {2, "第一条"}, {1, ack}, {2, "  "}, {1, ack}};
  EXPECT_EQ(shown(), expected);
  auto sent = received("leaveMessage");
  ASSERT_EQ(sent.size(), 2u);
  // The question travels percent-escaped as UTF-8, with message type 49.
  EXPECT_EQ(sent[0].secondDic["question"], "%E7%AC%AC%E4%B8%80%E6%9D%A1");
  EXPECT_EQ(sent[0].secondDic["type"], 49);

  // After a restart the same member sees the same entries.
  restart();
  startLoggedIn();
  openScreen_ = openFeedback();
  EXPECT_EQ(shown(), expected);

  restart();
  // A different member on the same phone starts with an empty log.
  logIn("other-token", 10002, "13900000002");
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  drain();
  openScreen_ = openFeedback();
  EXPECT_TRUE(shown().empty());
}

TEST_F(FeedbackTest, ARefusedMessageKeepsItsTextAndIsOneEntryWhenSentAgain) {
  startLoggedIn();
  openScreen_ = openFeedback();
  server().setAnswer("leaveMessage", support::ScriptedAnswer::enciphered(answer(1)));
  send("打不开");
  // A refused message leaves its text in the input and adds no entry. Resending after the alert
  // gives just two entries, so the refused attempt left nothing behind.
  EXPECT_EQ(openScreen_->textView()->text(), "打不开");
  ASSERT_TRUE(t::topAlert());
  ASSERT_TRUE(t::tapAlertButton(t::topAlert()->buttonTitleAtIndex(0)));
  server().setAnswer("leaveMessage", support::ScriptedAnswer::enciphered(answer(0)));
  ASSERT_TRUE(t::tapText("提交"));
  ASSERT_TRUE(waitFor([&] { return openScreen_->entries().size() == 2; }));
  EXPECT_EQ(shown()[0], (std::pair<long long, std::string>{2, "打不开"}));
  EXPECT_EQ(shown()[1].first, 1);
  EXPECT_EQ(openScreen_->textView()->text(), "");
}

TEST_F(FeedbackTest, EntriesCarryTheirTimeAndTheCommandItsKeysInOrder) {
  startLoggedIn();
  openScreen_ = openFeedback();
  EXPECT_TRUE(openScreen_->entries().empty());
  for (const char* text : {"第一条", "third & last"}) send(text);
  ASSERT_EQ(openScreen_->entries().size(), 4u);
  // Local time of writing, "yyyy-MM-dd HH:mm".
  for (const auto& entry : openScreen_->entries()) {
    const std::string time = entry["time"].get<std::string>();
    // Each time is 16 characters long, with '-' at index 4, a space at 10 and ':' at 13, as in
    // "yyyy-MM-dd HH:mm".
    ASSERT_EQ(time.size(), 16u) << time;
    EXPECT_EQ(time[4], '-');
    EXPECT_EQ(time[10], ' ');
    EXPECT_EQ(time[13], ':');
  }
  auto sent = received("leaveMessage");
  ASSERT_EQ(sent.size(), 2u);
  // The command's keys come in the order token, userId, question, type, and the question is
  // percent-escaped.
  EXPECT_EQ(sent[1].secondDic.dump(), R"({"token":"test-token","userId":10001,"question":")" +
                                          sys::addingPercentEscapes("third & last") +
                                          R"(","type":49})");
  // The placeholder shows again once a send has emptied the input.
  EXPECT_FALSE(openScreen_->placeholderLabel()->isHidden());

  // An empty input sends nothing and writes nothing.
  ASSERT_TRUE(t::tapText("提交"));
  drain();
  EXPECT_EQ(received("leaveMessage").size(), 2u);
  EXPECT_EQ(openScreen_->entries().size(), 4u);
}

TEST_F(FeedbackTest, TheKeyboardLiftsTheViewAndReturnClosesIt) {
  startLoggedIn();
  openScreen_ = openFeedback();
  ASSERT_TRUE(t::tap(openScreen_->textView()));
  t::advance(1.0);
  // With the keyboard up, the view's origin moves from 64 up by the keyboard's height.
  EXPECT_EQ(openScreen_->view()->frame().y(), 64 - ui::Keyboard::height());
  // The return key inserts no line break: it closes the keyboard.
  EXPECT_FALSE(t::pressReturn(openScreen_->textView()));
  t::advance(1.0);
  EXPECT_EQ(openScreen_->view()->frame().y(), 64);
  EXPECT_EQ(openScreen_->textView()->text(), "");
  EXPECT_FALSE(openScreen_->textView()->isFirstResponder());
  // Typing hides the placeholder.
  ASSERT_TRUE(t::type(openScreen_->textView(), "a"));
  EXPECT_TRUE(openScreen_->placeholderLabel()->isHidden());
}

TEST(MessageCellTest, BubblesFollowTheTextAndItsType) {
  ui::Screen::main().reset();
  const double W = ui::Screen::main().bounds().width();
  const std::string shortText = "你好";
  const std::string longText(40, 'a');  // 40 x 17 points: wider than W - 100
  const double h = 30;
  haldren::MessageCell cell;
  cell.show({{"type", 1}, {"content", shortText}, {"time", "2026-01-02 03:04"}}, h);
  // The cell is h + 60 high; the bubble starts at y 40 and is h + 10 high.
  EXPECT_EQ(cell.frame().height(), h + 60);
  // Type 1 is the gray bubble on the left at x 5, 34 points wide for the short text, with its text
  // in `veltranaLabel` and `meLabel` hidden and empty.
  EXPECT_EQ(cell.bubble()->frame(), ui::Rect(5, 40, 34, h + 10));
  EXPECT_EQ(cell.bubble()->backgroundColor(), ui::Color::rgb255(223, 222, 229));
  EXPECT_EQ(cell.veltranaLabel()->text(), shortText);
  EXPECT_TRUE(cell.meLabel()->isHidden());
  EXPECT_EQ(cell.meLabel()->text(), "");
  EXPECT_EQ(cell.timeLabel()->text(), "2026-01-02 03:04");

  cell.show({{"type", 2}, {"content", shortText}, {"time", "t"}}, h);
  // Type 2 is blue and right-aligned at W - 34 - 10, and its bubble is 2 points wider than type
  // 1's: 36 against 34.
  EXPECT_EQ(cell.bubble()->frame(), ui::Rect(W - 34 - 10, 40, 36, h + 10));
  EXPECT_EQ(cell.bubble()->backgroundColor(), ui::Color::rgb255(17, 108, 253));
  EXPECT_EQ(cell.meLabel()->text(), shortText);
  EXPECT_TRUE(cell.veltranaLabel()->isHidden());
  EXPECT_EQ(cell.meLabel()->textAlignment(), ui::TextAlignment::Right);

  cell.show({{"type", 2}, {"content", longText}, {"time", "t"}}, h);
  // Long text caps the width at W - 90, plus the same 2 points for type 2. The member's long text
  // is then left-aligned instead of right-aligned.
  EXPECT_EQ(cell.bubble()->frame().width(), W - 90 + 2);
  EXPECT_EQ(cell.meLabel()->textAlignment(), ui::TextAlignment::Left);
  cell.show({{"type", 1}, {"content", longText}, {"time", "t"}}, h);
  EXPECT_EQ(cell.bubble()->frame().width(), W - 90);

  // Another type: the blue bubble on the right, no text.
  cell.show({{"type", 3}, {"content", shortText}, {"time", "t"}}, h);
  EXPECT_TRUE(cell.meLabel()->isHidden());
  EXPECT_TRUE(cell.veltranaLabel()->isHidden());
  EXPECT_EQ(cell.bubble()->frame().x(), W - 34 - 10);
  EXPECT_EQ(cell.bubble()->backgroundColor(), ui::Color::rgb255(17, 108, 253));
}

TEST(FeedbackLayoutTest, RowAndBubbleArithmetic) {
  ui::Screen::main().reset();
  const std::string longText(30, 'x');
  // On the reset screen, 375 points wide, a short text gives a 34-point bubble and a long one is
  // capped at 375 - 90 = 285. A label's row height is the text's box at 17 points within 375 - 80
  // = 295, plus 20.
  EXPECT_EQ(haldren::FeedbackViewController::bubbleWidth("好的"), 34);
  EXPECT_EQ(haldren::FeedbackViewController::bubbleWidth(longText), 375 - 90);
  EXPECT_EQ(haldren::FeedbackViewController::heightForLabel("好的"),
            ui::TextMeasurer::boundingBox("好的", ui::Font::system(17), 375 - 80).height + 20);
}

// --- contact, help and about pages -----------------------------------------------------

class InfoPagesTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // Page loads are held rather than answered: each records its address and keeps its completion,
    // which `finish` answers later, oldest first.
    ui::WebView::setLoader([this](const ui::URLRequest& r, std::function<void(net::Response)> d) {
      requests.push_back(r.url);
      pending.push_back(std::move(d));
    });
  }
  void TearDown() override {
    // Restores the normal loader so later tests load pages again.
    ui::WebView::resetLoader();
    SettingsTest::TearDown();
  }
  // Answers the oldest page load: a page, or no connection.
  void finish(bool ok) {
    ASSERT_FALSE(pending.empty());
    auto done = std::move(pending.front());
    pending.erase(pending.begin());
    net::Response response;
    if (ok) {
      response.status = 200;
      response.body = "<html></html>";
    } else {
      response.error = net::Error{net::Error::Code::cannotConnect, "Could not connect", 7};
    }
    // The answer is delivered on the main run loop, as a real load would be, and then drained.
    sys::RunLoop::main().turn([&] { done(response); });
    drain();
  }
  std::vector<std::string> requests;
  std::vector<std::function<void(net::Response)>> pending;
};

TEST_F(InfoPagesTest, HelpAndAboutLoadTheirPagesAndStopTheSpinnerOnFailure) {
  startLoggedIn();
  openSettings({{"isCheck", 48}});
  ASSERT_TRUE(t::tapText("帮助中心"));
  auto help = std::dynamic_pointer_cast<haldren::HelpCenterViewController>(topScreen());
  ASSERT_TRUE(help);
  EXPECT_EQ(help->title(), "帮助中心");
  ASSERT_EQ(requests.size(), 1u);
  // Help loads the web server's "/wap/help_rzd" and spins until the load is answered.
  EXPECT_EQ(requests[0], settings().webServer + "/wap/help_rzd");
  EXPECT_TRUE(help->activityView()->isAnimating());
  finish(false);
  EXPECT_FALSE(help->activityView()->isAnimating());
  // Nothing is shown to the member.
  EXPECT_TRUE(t::alerts().empty());
  ASSERT_TRUE(t::tapBack());

  ASSERT_TRUE(t::tapText("关于Haldren"));
  auto about = std::dynamic_pointer_cast<haldren::AboutViewController>(topScreen());
  ASSERT_TRUE(about);
  EXPECT_EQ(about->title(), "关于Haldren");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1], settings().webServer + "/wap/aboutUs");
  EXPECT_TRUE(about->webView()->scalesPageToFit());
  finish(true);
  EXPECT_FALSE(about->activityView()->isAnimating());
  // A link inside the page starts the spinner again.
  sys::RunLoop::main().turn([&] { about->webView()->loadRequest(ui::URLRequest("http://x/y")); });
  EXPECT_TRUE(about->activityView()->isAnimating());
}

TEST_F(SettingsTest, EveryContactValueCopiesOnEachLongPressAndOnlyTheValuesReact) {
  startLoggedIn();
  auto page = std::dynamic_pointer_cast<haldren::ContactController>(
      haldren::ScreenRegistry::create("ContactController"));
  push(page);
  const auto& table = *page->tableView();
  // Five titles and five values. Titles carry no gesture recognizers, and each value is
  // long-pressed twice, each press copying it and showing the alert.
  ASSERT_EQ(table.leftArray().size(), 5u);
  ASSERT_EQ(table.rightArray().size(), 5u);
  for (std::size_t row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    auto title = t::findText(table.leftArray()[row]);
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->gestureRecognizers().empty());
    for (int time = 0; time < 2; ++time) {
      // Emptying the pasteboard first proves that each press copies anew.
      ui::Pasteboard::general().setString("");
      ASSERT_TRUE(t::longPress(t::findText(table.rightArray()[row])));
      EXPECT_EQ(ui::Pasteboard::general().string(), table.rightArray()[row]);
      ASSERT_TRUE(t::topAlert());
      EXPECT_EQ(t::topAlert()->title(), "已复制至剪贴板");
      ASSERT_TRUE(t::tapAlertButton("确定"));
    }
  }
}

// --- contact page -----------------------------------------------------------------------

// The hotline is the service number of the settings, the one the transfer
// screen gives: shown dashed, dialled as its digits.
TEST_F(SettingsTest, TheContactPageDialsTheHotlineAndCopiesAValue) {
  sys::Settings numbered = settings();
  // The hotline is shown dashed as set, while dialling uses only its digits: "400-123-4567" opens
  // "tel:4001234567".
  numbered.servicePhone = "400-123-4567";
  applySettings(numbered);
  startLoggedIn();
  auto page = std::dynamic_pointer_cast<haldren::ContactController>(
      haldren::ScreenRegistry::create("ContactController"));
  push(page);
  // The title may show as a label or only as the page's title.
  EXPECT_TRUE(t::isShown("联系我们") || page->title() == "联系我们");
  EXPECT_TRUE(t::isShown("400-123-4567")) << screenText();
  ASSERT_TRUE(t::tapText("拨打"));
  // Tapping 拨打 creates the dialling web view, and the dial address is recorded as opened by the
  // app.
  ASSERT_TRUE(page->tableView()->phoneCallWebView());
  // The phone system takes the address over from the web view.
  const auto& opened = ui::Application::shared().openedURLs();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), "tel:4001234567");
  ASSERT_TRUE(t::longPress(t::findText("service@haldren.example")));
  EXPECT_EQ(ui::Pasteboard::general().string(), "service@haldren.example");
  ASSERT_TRUE(t::topAlert());
  EXPECT_EQ(t::topAlert()->title(), "已复制至剪贴板");
  ASSERT_TRUE(t::tapAlertButton("确定"));
  // A second press copies again and tells again.
  ui::Pasteboard::general().setString("");
  ASSERT_TRUE(t::longPress(t::findText("800086688")));
  EXPECT_EQ(ui::Pasteboard::general().string(), "800086688");
  EXPECT_TRUE(t::topAlert());
}

}  // namespace
