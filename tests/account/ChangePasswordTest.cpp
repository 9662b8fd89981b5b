// Changing the login or the payment password (ChangePasswordViewController,
// then NextViewController).
#include <gtest/gtest.h>

#include "account/AccountFormFixture.h"
#include "account/ChangePasswordViewController.h"
#include "account/NextViewController.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using accounttest::answer;
using haldren::ChangePasswordViewController;
using haldren::NextViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Every test starts logged in as 13800000001. reachStep2 takes a test past the first step.
class ChangePasswordTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    startLoggedIn();
  }

  // pswdType 1 and 2 select the login and the payment rules checked below. The helper types the
  // current password, taps next, and returns step 2, or null if it is not on top.
  std::shared_ptr<NextViewController> reachStep2(int pswdType, const std::string& current) {
    auto step1 = openFromOpener<ChangePasswordViewController>("ChangePasswordViewController",
                                                              {{"pswdType", pswdType}});
    if (!step1) return nullptr;
    retype(step1->oldPassword(), current);
    // EXPECT because the helper returns a value, where gtest's ASSERT cannot be used.
    EXPECT_TRUE(drive::tap(step1->nextBtn()));
    return std::dynamic_pointer_cast<NextViewController>(topScreen());
  }
};

// Only an empty current password is refused here: "x" goes on. The value is checked nowhere on
// this step.
TEST_F(ChangePasswordTest, Step1NeedsACurrentPasswordOfAnyKind) {
  auto step1 = openFromOpener<ChangePasswordViewController>("ChangePasswordViewController",
                                                            {{"pswdType", 1}});
  ASSERT_TRUE(step1);
  EXPECT_EQ(step1->title(), "修改登录密码");
  EXPECT_TRUE(step1->oldPassword()->isSecureTextEntry());
  ASSERT_TRUE(drive::tap(step1->nextBtn()));
  EXPECT_EQ(shownMessage(step1->alertLabel()), "请输入原始密码");
  EXPECT_EQ(topScreen(), step1);
  retype(step1->oldPassword(), "x");
  ASSERT_TRUE(drive::tap(step1->nextBtn()));
  auto step2 = std::dynamic_pointer_cast<NextViewController>(topScreen());
  ASSERT_TRUE(step2);
  EXPECT_EQ(step2->title(), "修改登录密码");
  // The login kind's hint on step 2; the payment hint is checked in the next test.
  EXPECT_EQ(step2->hintLabel()->text(), "*密码为6~20位，必须包含字母与数字");
}

TEST_F(ChangePasswordTest, Step2ChecksByPasswordKind) {
  struct Case {
    int pswdType;
    const char* first;
    const char* second;
    // The message expected; nullptr marks the cases that pass every check on the screen.
    const char* message;  // nullptr: passwordReset goes out
  };
  // Worked bounds: "abcde" has 5 characters, one under 6, and the 21-character string is one over
  // 20. The payment kind needs exactly six digits: 12345 has five, 1234567 seven, and ab12cd has
  // six characters but not all digits.
  const Case cases[] = {
      {1, "abcdef", "", "请输入新密码"},
      {1, "", "", "请输入新密码"},
      {1, "abcdef", "abcdeg", "两次密码输入的不一致，重新输入"},
      {1, "abcde", "abcde", "密码少于6位或者大于20位"},
      {1, "abcdefghijabcdefghijk", "abcdefghijabcdefghijk", "密码少于6位或者大于20位"},
      {1, "abcdef", "abcdef", nullptr},  // composition is the server's to judge
      {2, "12345", "12345", "密码须为6位数字"},
      {2, "1234567", "1234567", "密码须为6位数字"},
      {2, "ab12cd", "ab12cd", "密码须为6位数字"},  // six digits, as every payment
      {2, "abcdef", "abcdef", "密码须为6位数字"},
      {2, "654321", "654321", nullptr},
  };
  // Each reset that goes out is answered with return code 5, so it ends on the refusal alert and
  // step 2 stays, ready for the next case.
  server().setAnswer("passwordReset", ScriptedAnswer::enciphered(answer(5)));
  for (int type : {1, 2}) {
    auto step2 = reachStep2(type, "old-pw");
    ASSERT_TRUE(step2);
    if (type == 2) {
      EXPECT_EQ(step2->hintLabel()->text(), "*密码必须为6位数字");
      EXPECT_EQ(step2->fristPassword()->keyboardType(), ui::KeyboardType::NumberPad);
    }
    for (const auto& c : cases) {
      if (c.pswdType != type) continue;
      SCOPED_TRACE(std::to_string(type) + ":" + c.first + "/" + c.second);
      // Counted per case, so a refusal on the screen can be shown to send nothing.
      const std::size_t before = received("passwordReset").size();
      retype(step2->fristPassword(), c.first);
      retype(step2->repeatNewPassword(), c.second);
      if (c.message) {
        ASSERT_TRUE(drive::tap(step2->submitBtn()));
        EXPECT_EQ(shownMessage(step2->alertLabel()), c.message);
        EXPECT_EQ(received("passwordReset").size(), before);
      } else {
        tapUntil(step2->submitBtn(), [&] { return alertShown(); });
        EXPECT_EQ(received("passwordReset").size(), before + 1);
        EXPECT_EQ(topAlertText(), "密码错误，请重新填写或找回密码|");
        ASSERT_TRUE(drive::tapAlertButton("确定"));
        EXPECT_EQ(topScreen(), step2);
      }
    }
    // Pops inside a run-loop turn and drains before the other kind's step 1 is opened.
    sys::RunLoop::main().turn([&] { showingNavigation()->popToRootViewController(false); });
    drain();
  }
}

TEST_F(ChangePasswordTest, ChangeSendsBothDigestsAndEndsOnTheRootStillLoggedIn) {
  // A remembered login password, checked at the end to show that a payment change leaves it alone.
  sys::Keychain::standard().setString("pwdKey:13800000001", "abc123");
  auto step2 = reachStep2(2, "123456");
  ASSERT_TRUE(step2);
  server().setAnswer("passwordReset", ScriptedAnswer::enciphered(answer(0)));
  retype(step2->fristPassword(), "654321");
  retype(step2->repeatNewPassword(), "654321");
  // The start-up's bid limits are stored before the keys are compared.
  ASSERT_TRUE(waitFor([] { return sys::UserDefaults::standard().contains("controlLine"); }));
  // A snapshot of all defaults; the change must leave them all as they were.
  const sys::Value storedBefore = sys::UserDefaults::standard().all();
  tapUntil(step2->submitBtn(), [&] { return alertShown(); });
  // Screen kind 2 goes out as pswdType 50, where the forgotten-login reset sends 49.
  auto sent = received("passwordReset");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].firstDic.dump(), R"({"command":"passwordReset","alias":6006})");
  // md5("123456") and md5("654321") (openssl dgst -md5), upper case.
  EXPECT_EQ(sent[0].secondDic.dump(),
            R"({"token":"test-token","userId":10001,"mobileNbr":"13800000001","pswdType":50,)"
            R"("oldPswd":"E10ADC3949BA59ABBE56E057F20F883E",)"
            R"("newPswd":"C33367701511B4F6020EC61DED352059"})");
  // Empty title and a message; "OK" closes it and the stack returns to its root.
  EXPECT_EQ(topAlertText(), "|修改成功");
  ASSERT_TRUE(drive::tapAlertButton("OK"));
  advance(1);
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);
  // The change keeps the session.
  EXPECT_TRUE(app()->isLogin());
  EXPECT_EQ(sys::UserDefaults::standard().all(), storedBefore);
  // A payment password is never remembered.
  EXPECT_EQ(sys::Keychain::standard().stringForKey("pwdKey:13800000001"), "abc123");
}

// After a change of the login password the login screen offers the new one:
// the old one would fail every login from then on.
TEST_F(ChangePasswordTest, ChangedLoginPasswordIsTheOneRemembered) {
  auto step2 = reachStep2(1, "abc123");
  ASSERT_TRUE(step2);
  server().setAnswer("passwordReset", ScriptedAnswer::enciphered(answer(0)));
  retype(step2->fristPassword(), "newpass1");
  retype(step2->repeatNewPassword(), "newpass1");
  tapUntil(step2->submitBtn(), [&] { return alertShown(); });
  ASSERT_EQ(topAlertText(), "|修改成功");
  ASSERT_TRUE(drive::tapAlertButton("OK"));
  // The new login password is now remembered under the member's number.
  EXPECT_EQ(sys::Keychain::standard().stringForKey("pwdKey:13800000001"), "newpass1");

  // A refused change keeps the password remembered.
  step2 = reachStep2(1, "newpass1");
  ASSERT_TRUE(step2);
  // Return code 5 refuses the change; the remembered password stays the accepted one.
  server().setAnswer("passwordReset", ScriptedAnswer::enciphered(answer(5)));
  retype(step2->fristPassword(), "other22");
  retype(step2->repeatNewPassword(), "other22");
  tapUntil(step2->submitBtn(), [&] { return alertShown(); });
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(sys::Keychain::standard().stringForKey("pwdKey:13800000001"), "newpass1");
  // Lets the dismissal finish before the test ends.
  advance(1);
}

// A change that never reaches the server says so, and the form stays.
TEST_F(ChangePasswordTest, AChangeWithoutAConnectionSaysSo) {
  auto step2 = reachStep2(1, "abc123");
  ASSERT_TRUE(step2);
  retype(step2->fristPassword(), "abc456");
  retype(step2->repeatNewPassword(), "abc456");
  // Set before the tap, so the reset itself cannot connect.
  unreachable();
  ASSERT_TRUE(drive::tap(step2->submitBtn()));
  // The failure message arrives asynchronously, so the test waits for the label text before
  // checking that it is shown.
  ASSERT_TRUE(waitFor([&] { return step2->alertLabel()->text() == "网络出现问题"; }));
  EXPECT_EQ(shownMessage(step2->alertLabel()), "网络出现问题");
  EXPECT_EQ(topScreen(), step2);
}

}  // namespace
