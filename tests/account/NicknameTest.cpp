// The nickname change: the availability check, then userInfoReset carrying
// the stored profile values, then the session key and the IM nickname.
#include <gtest/gtest.h>

#include "AccountFormFixture.h"
#include "account/NicknameViewController.h"
#include "platform/foundation/PercentEscape.h"

namespace {

using accounttest::answer;
using haldren::NicknameViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Every test starts logged in with a stored nickname. The screen prefills it, and every failed
// save has to leave it unchanged.
class NicknameTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    startLoggedIn();
    sys::UserDefaults::standard().setString("nickName", "小明");
  }
  std::shared_ptr<NicknameViewController> open() {
    return openFromOpener<NicknameViewController>("NicknameViewController", sys::Value::object());
  }
  // The "保存" button at the right of the navigation bar.
  static ui::ViewPtr saveButton(const std::shared_ptr<NicknameViewController>& screen) {
    auto item = screen->navigationItem()->rightBarButtonItem();
    // Yields null when the navigation bar has no right item.
    return item ? item->customView() : nullptr;
  }
  // commands is the number of requests the save must produce: the check, then userInfo if needed,
  // then userInfoReset. Waiting for that count first keeps the indicator wait from passing before
  // the requests have started.
  void save(const std::shared_ptr<NicknameViewController>& screen, std::size_t commands) {
    const std::size_t before = server().receivedCount();
    ASSERT_TRUE(drive::tap(saveButton(screen)));
    ASSERT_TRUE(waitFor([&] { return server().receivedCount() >= before + commands; }));
    ASSERT_TRUE(waitFor([&] { return !screen->indicator()->isAnimating(); })) << screenText();
    drain();
  }
};

TEST_F(NicknameTest, FreeNicknameIsStoredEverywhereWithTheProfileValues) {
  // Nulls in the stored profile go back as null, in the stored order.
  const sys::Value nickDic = {{"marital", "已婚"},  {"address", nullptr},    {"educate", "本科"},
                              {"industry", "金融"}, {"occupation", nullptr}, {"income", "10万"}};
  sys::UserDefaults::standard().setObject("nickDic", nickDic);
  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->title(), "昵称");
  EXPECT_EQ(screen->textField()->text(), "小明");
  server().setAnswer("parameterCheck",
                     ScriptedAnswer::enciphered(answer(0, sys::Value{{"isavailable", 1}})));
  // The space in the name shows that the requests and the IM change carry the percent-escaped
  // name, while the defaults keep the plain text.
  retype(screen->textField(), "小 刚");
  save(screen, 2);

  const std::string escaped = sys::addingPercentEscapes("小 刚");
  auto check = received("parameterCheck");
  ASSERT_EQ(check.size(), 1u);
  EXPECT_EQ(check[0].secondDic, (sys::Value{{"parameter", escaped}, {"type", 1}}));
  auto reset = received("userInfoReset");
  ASSERT_EQ(reset.size(), 1u);
  // The stored profile keys come first, in their stored order and nulls included, followed by
  // token, userId and the escaped name.
  EXPECT_EQ(reset[0].secondDic.dump(),
            R"({"marital":"已婚","address":null,"educate":"本科","industry":"金融",)"
            R"("occupation":null,"income":"10万","token":"test-token","userId":10001,)"
            R"("userName":")" +
                escaped + R"("})");
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("nickName"), "小 刚");
  ASSERT_TRUE(waitFor([&] { return !imCalls().calls().empty(); }));
  const auto& call = imCalls().calls().back();
  ASSERT_TRUE(call.change);
  EXPECT_EQ(call.change->text, escaped);
  // A completed save leaves the nickname screen.
  EXPECT_NE(topScreen(), screen);
}

TEST_F(NicknameTest, OnlyAFreeAnswerGoesOnAndEveryOutcomeStopsTheIndicator) {
  struct Case {
    const char* name;
    ScriptedAnswer check;
    const char* message;
    const char* alert;  // nullptr: none
  };
  // Only isavailable 1 goes on. 0 and 2 both show the taken message, a missing element shows no
  // message, a refusing code shows an alert even when isavailable is 1, and an empty answer shows
  // the timeout alert.
  const Case cases[] = {
      {"taken", ScriptedAnswer::enciphered(answer(0, sys::Value{{"isavailable", 0}})),
       "该昵称已存在", nullptr},
      {"other value", ScriptedAnswer::enciphered(answer(0, sys::Value{{"isavailable", 2}})),
       "该昵称已存在", nullptr},
      {"no element 1", ScriptedAnswer::enciphered(answer(0)), "", nullptr},
      {"refused", ScriptedAnswer::enciphered(answer(16, sys::Value{{"isavailable", 1}})), "", "x"},
      {"unreadable", ScriptedAnswer::empty(), "", "请求超时|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open();
    ASSERT_TRUE(screen);
    server().setAnswer("parameterCheck", c.check);
    retype(screen->textField(), "新名字");
    save(screen, 1);
    EXPECT_EQ(screen->alertLabel()->text(), c.message);
    EXPECT_EQ(alertShown(), c.alert != nullptr);
    // "x" marks an alert whose text this test does not fix, so the text check is skipped for it.
    if (c.alert && std::string(c.alert) != "x") {
      EXPECT_EQ(topAlertText(), c.alert);
    }
    if (alertShown()) {
      ASSERT_TRUE(drive::tapAlertButton("确定"));
    }
    EXPECT_TRUE(received("userInfoReset").empty());
    EXPECT_EQ(topScreen(), screen);
    // The next edit empties the message.
    ASSERT_TRUE(drive::type(screen->textField(), "x"));
    EXPECT_EQ(screen->alertLabel()->text(), "");
    // Popping to the root between cases makes each case open a fresh screen.
    sys::RunLoop::main().turn([&] { showingNavigation()->popToRootViewController(false); });
    drain();
  }
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("nickName"), "小明");
}

TEST_F(NicknameTest, RefusedUpdateKeepsTheNicknameAndEmptyFieldSendsNothing) {
  sys::UserDefaults::standard().setObject("nickDic", sys::Value::object());
  auto screen = open();
  ASSERT_TRUE(screen);
  server().setAnswer("parameterCheck",
                     ScriptedAnswer::enciphered(answer(0, sys::Value{{"isavailable", 1}})));
  // A refusing answer to userInfoReset shows an alert, keeps the old nickname and leaves the
  // screen open.
  server().setAnswer("userInfoReset", ScriptedAnswer::enciphered(answer(1)));
  retype(screen->textField(), "新名字");
  save(screen, 2);
  EXPECT_TRUE(alertShown());
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("nickName"), "小明");
  EXPECT_EQ(topScreen(), screen);
  // An empty stored profile: only the session and the nickname go.
  EXPECT_EQ(received("userInfoReset")[0].secondDic.dump(),
            R"({"token":"test-token","userId":10001,"userName":")" +
                sys::addingPercentEscapes("新名字") + R"("})");

  const std::size_t before = server().receivedCount();
  // An empty field sends no request but still leaves the screen.
  retype(screen->textField(), "");
  ASSERT_TRUE(drive::tap(saveButton(screen)));
  drain();
  EXPECT_NE(topScreen(), screen);
  EXPECT_EQ(server().receivedCount(), before);
}

// Until the member's own record has come (after a login, before the Mine
// tab's load, or when it failed), no profile is stored: the rename loads the
// record first and sends back what it holds, never another member's values.
TEST_F(NicknameTest, WithoutTheMembersRecordTheRenameLoadsItFirst) {
  // educate is null and industry and occupation are absent; all three go back as empty strings in
  // the reset.
  const sys::Value record = {{"userId", 10001},   {"userName", "小明"}, {"marital", "未婚"},
                             {"address", "上海"}, {"educate", nullptr}, {"income", "20万"}};
  struct Case {
    const char* name;
    ScriptedAnswer userInfo;
    const char* sent;  // the profile part of userInfoReset; nullptr: not sent
  };
  const Case cases[] = {
      {"record", ScriptedAnswer::enciphered(answer(0, record)),
       R"({"marital":"未婚","address":"上海","educate":"","industry":"","occupation":"",)"
       R"("income":"20万",)"},
      {"refused", ScriptedAnswer::enciphered(answer(1)), nullptr},
      {"no record", ScriptedAnswer::enciphered(answer(0)), nullptr},
      {"unreadable", ScriptedAnswer::empty(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting the server clears the received commands, so that each case counts from zero.
    server().reset();
    // Without a stored profile, the rename has to fetch the member's record first.
    sys::UserDefaults::standard().removeObjectForKey("nickDic");
    auto screen = open();
    ASSERT_TRUE(screen);
    server().setAnswer("parameterCheck",
                       ScriptedAnswer::enciphered(answer(0, sys::Value{{"isavailable", 1}})));
    server().setAnswer("userInfo", c.userInfo);
    server().setAnswer("userInfoReset", ScriptedAnswer::enciphered(answer(0)));
    retype(screen->textField(), "新名字");
    // With a record, three requests go out (check, userInfo, reset); without one, the save stops
    // after userInfo.
    save(screen, c.sent ? 3 : 2);
    auto info = received("userInfo");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].secondDic, (sys::Value{{"token", "test-token"}, {"userId", 10001}}));
    auto reset = received("userInfoReset");
    if (!c.sent) {
      EXPECT_TRUE(reset.empty());
      // A failed fetch stores no profile, so no values from another member can be sent.
      EXPECT_FALSE(sys::UserDefaults::standard().contains("nickDic"));
      EXPECT_EQ(topScreen(), screen);
      if (alertShown()) {
        ASSERT_TRUE(drive::tapAlertButton("确定"));
      }
    } else {
      ASSERT_EQ(reset.size(), 1u);
      EXPECT_EQ(reset[0].secondDic.dump(),
                std::string(c.sent) + R"("token":"test-token","userId":10001,"userName":")" +
                    sys::addingPercentEscapes("新名字") + R"("})");
      EXPECT_EQ(sys::UserDefaults::standard().stringForKey("nickName"), "新名字");
    }
    sys::RunLoop::main().turn([&] { showingNavigation()->popToRootViewController(false); });
    drain();
  }
}

}  // namespace
