// The forgotten login password: number and code (ForgetPasswordViewController),
// then the new password (SubmitViewController), opened from the login screen.
#include <gtest/gtest.h>

#include "account/AccountFormFixture.h"
#include "account/ForgetPasswordViewController.h"
#include "account/LoginViewController.h"
#include "account/SubmitViewController.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using accounttest::answer;
using accounttest::codeAnswer;
using haldren::ForgetPasswordViewController;
using haldren::LoginViewController;
using haldren::SubmitViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

class ForgetLoginPasswordTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    startLoggedOut();
  }

  std::shared_ptr<ForgetPasswordViewController> openStep1() {
    login_ = openLoginScreen();
    EXPECT_TRUE(drive::tap(login_->forgetPasswordBtn()));
    return std::dynamic_pointer_cast<ForgetPasswordViewController>(topScreen());
  }

  std::shared_ptr<SubmitViewController> reachStep2() {
    auto step1 = openStep1();
    if (!step1) return nullptr;
    server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("808080")));
    retype(step1->phoneNumberView()->textField(), "13800000001");
    tapUntil(step1->getVerifyBtn(), [&] { return step1->verifyCode().has_value(); });
    retype(step1->verifyView()->textField(), "808080");
    EXPECT_TRUE(drive::tap(step1->nextBtn()));
    return std::dynamic_pointer_cast<SubmitViewController>(topScreen());
  }

  std::shared_ptr<LoginViewController> login_;
};

TEST_F(ForgetLoginPasswordTest, Step1ChecksTheNumberAndTheCode) {
  auto step1 = openStep1();
  ASSERT_TRUE(step1);
  EXPECT_EQ(step1->title(), "忘记登录密码");
  EXPECT_EQ(step1->phoneNumberView()->textField()->placeholder(), "输入注册手机号");
  struct Case {
    const char* number;
    const char* message;
  };
  for (const Case& c : {Case{"", "请输入手机号码"}, Case{"12800000001", "手机号码不正确"},
                        Case{"1380000000", "手机号码不正确"}}) {
    SCOPED_TRACE(c.number);
    retype(step1->phoneNumberView()->textField(), c.number);
    ASSERT_TRUE(drive::tap(step1->getVerifyBtn()));
    EXPECT_EQ(shownMessage(step1->alertLabel()), c.message);
  }
  EXPECT_TRUE(received("phoneVerifyCode").empty());
  // Before any code, every entry is wrong, the empty one too.
  for (const char* typed : {"", "123456"}) {
    retype(step1->verifyView()->textField(), typed);
    ASSERT_TRUE(drive::tap(step1->nextBtn()));
    EXPECT_EQ(shownMessage(step1->alertLabel()), "验证码不正确");
  }

  server().script("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("808080")));
  server().script("phoneVerifyCode", ScriptedAnswer::enciphered(answer(3)));
  retype(step1->phoneNumberView()->textField(), "13800000001");
  tapUntil(step1->getVerifyBtn(), [&] { return step1->verifyCode().has_value(); });
  EXPECT_EQ(received("phoneVerifyCode")[0].secondDic.dump(),
            R"({"mobileNbr":"13800000001","type":2})");
  EXPECT_EQ(step1->getVerifyBtn()->currentTitle(), "60秒");
  EXPECT_EQ(step1->getVerifyBtn()->currentBackgroundImage()->name(), "w_u14_selected.png");
  // The number is the code's; the stored login number is a login's to write.
  EXPECT_EQ(step1->codeNumber(), "13800000001");
  EXPECT_FALSE(sys::UserDefaults::standard().contains("username"));
  // The code is kept only when the member goes on with it.
  EXPECT_FALSE(sys::Keychain::standard().stringForKey("code"));
  // A refused request later leaves the code in force.
  advance(60);
  tapUntil(step1->getVerifyBtn(), [&] { return alertShown(); });
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(step1->verifyCode(), "808080");
  retype(step1->verifyView()->textField(), "808080");
  ASSERT_TRUE(drive::tap(step1->nextBtn()));
  EXPECT_TRUE(std::dynamic_pointer_cast<SubmitViewController>(topScreen()));
  EXPECT_EQ(sys::Keychain::standard().stringForKey("code"), "808080");
  advance(60);
}

TEST_F(ForgetLoginPasswordTest, Step2ChecksItsFields) {
  auto step2 = reachStep2();
  ASSERT_TRUE(step2);
  EXPECT_EQ(step2->title(), "更改登录密码");
  struct Case {
    const char* password;
    const char* repeat;
    const char* message;
  };
  const Case cases[] = {
      {"", "", "请输入密码"},
      {"abc123", "", "两次输入的密码不一致"},
      {"", "abc123", "两次输入的密码不一致"},
      {"abc123", "abc124", "两次输入的密码不一致"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + "/" + c.repeat);
    retype(step2->loginPassword1()->textField(), c.password);
    retype(step2->loginPassword2()->textField(), c.repeat);
    ASSERT_TRUE(drive::tap(step2->submitBtn()));
    EXPECT_EQ(shownMessage(step2->alertLabel()), c.message);
  }
  EXPECT_TRUE(received("findPassword").empty());
  // A one-character password goes to the server, which decides.
  server().setAnswer("findPassword", ScriptedAnswer::enciphered(answer(16)));
  retype(step2->loginPassword1()->textField(), "a");
  retype(step2->loginPassword2()->textField(), "a");
  tapUntil(step2->submitBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "输入参数错误|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(topScreen(), step2);
  // A failed connection says so.
  unreachable();
  tapUntil(step2->submitBtn(), [&] { return !step2->isSending(); });
  EXPECT_EQ(shownMessage(step2->alertLabel()), "网络出现问题");
  advance(60);
}

TEST_F(ForgetLoginPasswordTest, ResetSendsTheLowerCaseDigestAndEndsOnTheLoginScreen) {
  // The last login's number stays stored; the reset is for the code's number.
  sys::UserDefaults::standard().setString("username", "13900000002");
  auto step2 = reachStep2();
  ASSERT_TRUE(step2);
  // Whatever element 0 carries, no session is installed.
  server().setAnswer("findPassword",
                     ScriptedAnswer::enciphered(sys::Value::array(
                         {{{"returnCode", 0}, {"token", "stray-token"}, {"userId", 99}}})));
  retype(step2->loginPassword1()->textField(), "fresh99");
  retype(step2->loginPassword2()->textField(), "fresh99");
  tapUntil(step2->submitBtn(), [&] { return topScreen() == login_; });
  auto sent = received("findPassword");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].firstDic.dump(), R"({"command":"findPassword","alias":6005})");
  // md5("fresh99") = 9deb80ae4648ec811c5818b2b9ebc657 (openssl dgst -md5): lower case.
  EXPECT_EQ(sent[0].secondDic.dump(),
            R"({"mobileNbr":"13800000001","pswdType":49,)"
            R"("newPswd":"9deb80ae4648ec811c5818b2b9ebc657","phoneVerifyCode":"808080"})");
  auto& defaults = sys::UserDefaults::standard();
  EXPECT_FALSE(defaults.contains("token"));
  EXPECT_FALSE(defaults.contains("userId"));
  EXPECT_EQ(defaults.stringForKey("username"), "13900000002");
  EXPECT_FALSE(app()->isLogin());
  // The login screen will offer the new password for the number, not the
  // spent one; the code is spent too.
  EXPECT_EQ(sys::Keychain::standard().stringForKey("pwdKey:13800000001"), "fresh99");
  EXPECT_FALSE(sys::Keychain::standard().stringForKey("old_password"));
  EXPECT_FALSE(sys::Keychain::standard().stringForKey("code"));
  // The login screen keeps its fields as they were.
  EXPECT_EQ(login_->passWordView()->textField()->text(), "");
  advance(60);
}

// The member's own number, its old password remembered: after the reset the
// login screen offers the new password, and a tap of "登录" logs in with it.
TEST_F(ForgetLoginPasswordTest, TheLoginScreenOffersTheNewPasswordAfterAReset) {
  sys::UserDefaults::standard().setString("username", "13800000001");
  sys::Keychain::standard().setString("pwdKey:13800000001", "spent11");
  auto step2 = reachStep2();
  ASSERT_TRUE(step2);
  EXPECT_EQ(login_->passWordView()->textField()->text(), "spent11");
  server().setAnswer("findPassword",
                     ScriptedAnswer::enciphered(sys::Value::array({{{"returnCode", 0}}})));
  retype(step2->loginPassword1()->textField(), "fresh99");
  retype(step2->loginPassword2()->textField(), "fresh99");
  tapUntil(step2->submitBtn(), [&] { return topScreen() == login_; });
  EXPECT_EQ(login_->phoneNumberView()->textField()->text(), "13800000001");
  EXPECT_EQ(login_->passWordView()->textField()->text(), "fresh99");
  ASSERT_TRUE(drive::tap(login_->loginBtn()));
  ASSERT_TRUE(waitFor([&] { return !received("login").empty(); }));
  // md5("fresh99") = 9deb80ae4648ec811c5818b2b9ebc657 (openssl dgst -md5), upper case.
  EXPECT_EQ(received("login")[0].secondDic["password"], "9DEB80AE4648EC811C5818B2B9EBC657");
  ASSERT_TRUE(waitForAnswers());
  advance(60);
}

}  // namespace
