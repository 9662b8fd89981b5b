// The payment-password page and the reset of a forgotten payment password
// (ForgetPasswordController/View, then NextPasswordController/View).
#include <gtest/gtest.h>

#include "account/AccountFormFixture.h"
#include "account/ChangePasswordViewController.h"
#include "account/ChangePayPswdViewController.h"
#include "account/ForgetPasswordController.h"
#include "account/NextPasswordController.h"

namespace {

using accounttest::answer;
using accounttest::codeAnswer;
using haldren::ChangePayPswdViewController;
using haldren::ForgetPasswordController;
using haldren::ForgetPasswordView;
using haldren::NextPasswordController;
using haldren::NextPasswordView;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Fixture for the payment-password reset, reached through the real screens: the payment-password
// page, its forget button, then step 1 (number and code) and step 2 (new password).
class ForgetPayPasswordTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    // The reset starts from a logged-in member's page, and step 1 fills its number field from the
    // stored member (13800000001 in the tests below).
    startLoggedIn();
  }

  // Returns step 1's view, or null if a screen did not open. It uses EXPECT, not ASSERT, because
  // gtest's ASSERT macros only work in void functions; the caller's ASSERT_TRUE on the result
  // stops the test.
  std::shared_ptr<ForgetPasswordView> openStep1() {
    // isSetDrawPswd true opens the page in its already-set state, which is the state that offers
    // the forget button.
    auto page = openFromOpener<ChangePayPswdViewController>("ChangePayPswdViewController",
                                                            {{"isSetDrawPswd", true}});
    if (!page) return nullptr;
    EXPECT_TRUE(drive::tap(page->forgetBtn()));
    auto step = std::dynamic_pointer_cast<ForgetPasswordController>(topScreen());
    EXPECT_TRUE(step);
    return step ? step->forgetView() : nullptr;
  }

  // Walks step 1 with a scripted code, 314159, and returns step 2's view. It returns null if any
  // screen is missing, so callers must ASSERT on the result.
  std::shared_ptr<NextPasswordView> reachStep2() {
    auto view = openStep1();
    if (!view) return nullptr;
    server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("314159")));
    // verifyStr holds the code from the server's answer. Typing anything else is refused with the
    // wrong-code alert, so the loop waits until the answer has landed.
    tapUntil(view->getVerifyBtn(), [&] { return view->verifyStr() == "314159"; });
    retype(view->identifyField(), "314159");
    EXPECT_TRUE(drive::tap(view->nextBtn()));
    auto step = std::dynamic_pointer_cast<NextPasswordController>(topScreen());
    return step ? step->nextView() : nullptr;
  }
};

// The page shows the set state. Its change button opens the change screen for payment passwords.
// Its forget text opens the reset with type 2.
TEST_F(ForgetPayPasswordTest, PageOpensTheResetAndTheChangeRoads) {
  auto page = openFromOpener<ChangePayPswdViewController>("ChangePayPswdViewController",
                                                          {{"isSetDrawPswd", true}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), "支付密码");
  EXPECT_EQ(page->row()->rightLabel()->text(), "已设置");
  ASSERT_TRUE(drive::tap(page->changeBtn()));
  auto change = std::dynamic_pointer_cast<haldren::ChangePasswordViewController>(topScreen());
  ASSERT_TRUE(change);
  // pswdType 2 is the payment password here; TypeOneResetsTheLoginPassword shows type 1 for the
  // login one.
  EXPECT_EQ(change->pswdType(), 2);
  EXPECT_EQ(change->title(), "修改支付密码");
  ASSERT_TRUE(drive::tapBack());
  // Lets the pop animation finish before the next tap, so the tap finds the page again.
  advance(1);
  // Found by its visible text rather than forgetBtn, so the label is checked too.
  ASSERT_TRUE(drive::tapText("忘记密码？"));
  auto reset = std::dynamic_pointer_cast<ForgetPasswordController>(topScreen());
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->type(), 2);
  EXPECT_TRUE(reset->hidesBottomBarWhenPushed());
  // The number starts as the stored one.
  EXPECT_EQ(reset->forgetView()->usrField()->text(), "13800000001");
}

// Accepted and refused numbers on step 1. Prefixes 14 and 16 are refused, and so are lengths 10
// and 12. 12800000001 and 17800000001 are accepted, so the check is not a plain 11-digit test.
TEST_F(ForgetPayPasswordTest, NumberRuleOfThisScreen) {
  auto view = openStep1();
  ASSERT_TRUE(view);
  struct Case {
    const char* number;
    bool accepted;
  };
  const Case cases[] = {{"14800000001", false},  {"16800000001", false}, {"1380000000", false},
                        {"138000000011", false}, {"12800000001", true},  {"17800000001", true}};
  server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(answer(3)));
  // Counts accepted numbers only. After 12800000001 the log holds one request, after 17800000001
  // two, which proves refused numbers sent nothing in between.
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    retype(view->usrField(), c.number);
    if (c.accepted) {
      tapUntil(view->getVerifyBtn(), [&] { return alertShown(); });
      ++sent;
      EXPECT_EQ(received("phoneVerifyCode").size(), sent);
      // The code request carries the typed number and type 4 for a payment reset; the login reset
      // below sends type 2.
      EXPECT_EQ(received("phoneVerifyCode").back().secondDic.dump(),
                std::string(R"({"mobileNbr":")") + c.number + R"(","type":4})");
      ASSERT_TRUE(drive::tapAlertButton("确定"));
      // Runs the countdown started by the accepted request to its end, so the next case starts
      // with the button free.
      advance(60);
    } else {
      ASSERT_TRUE(drive::tap(view->getVerifyBtn()));
      EXPECT_EQ(topAlertText(), "|请输入正确的号码");
      ASSERT_TRUE(drive::tapAlertButton("确定"));
      // A refused number must not start the countdown, or the member would wait for a code that
      // was never requested.
      EXPECT_FALSE(view->countDown().isRunning());
    }
  }
  // Before any code answer no code matches, the placeholder neither.
  retype(view->identifyField(), ForgetPasswordView::kNoCode);
  EXPECT_EQ(std::string(ForgetPasswordView::kNoCode).size(), 31u);
  // No code answer has arrived in this test's step 1 view, so even the placeholder value is
  // refused.
  ASSERT_TRUE(drive::tap(view->nextBtn()));
  EXPECT_EQ(topAlertText(), "|请输入正确的验证码");
}

// Step 2 sends the number the code went to, not the field's later text. A successful reset
// rebuilds the root shell and keeps the member logged in.
TEST_F(ForgetPayPasswordTest, ResetSendsTheNumberTheCodeWentToAndRebuildsTheShell) {
  auto view = openStep1();
  ASSERT_TRUE(view);
  ASSERT_TRUE(drive::tap(view->nextBtn()));
  EXPECT_EQ(topAlertText(), "|请输入正确的验证码");
  ASSERT_TRUE(drive::tapAlertButton("确定"));

  server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("314159")));
  tapUntil(view->getVerifyBtn(), [&] { return view->verifyStr() == "314159"; });
  // The number edited after the request: step 2 sends the one the code went to.
  retype(view->usrField(), "13900000002");
  retype(view->identifyField(), "314159");
  ASSERT_TRUE(drive::tap(view->nextBtn()));
  auto step2 = std::dynamic_pointer_cast<NextPasswordController>(topScreen());
  ASSERT_TRUE(step2);
  // 13800000001 is the prefilled number the code went to; the field's edit to 13900000002 is
  // ignored.
  EXPECT_EQ(step2->mobileNbr(), "13800000001");
  auto next = step2->nextView();
  for (const auto& field : {next->pwdField1(), next->pwdField2()}) {
    EXPECT_TRUE(field->isSecureTextEntry());
    EXPECT_EQ(field->keyboardType(), ui::KeyboardType::NumberPad);
  }

  server().setAnswer("findPassword", ScriptedAnswer::enciphered(answer(0)));
  retype(next->pwdField1(), "123456");
  retype(next->pwdField2(), "123456");
  // Kept to prove the success alert replaces the whole root, not just pops the reset screens.
  auto oldShell = root();
  tapUntil(next->nextBtn(), [&] { return alertShown(); });
  auto sent = received("findPassword");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].firstDic.dump(), R"({"command":"findPassword","alias":6005})");
  // md5("123456") = e10adc3949ba59abbe56e057f20f883e (openssl dgst -md5), upper case here.
  EXPECT_EQ(sent[0].secondDic.dump(),
            R"({"token":"test-token","userId":10001,"mobileNbr":"13800000001","pswdType":50,)"
            R"("newPswd":"E10ADC3949BA59ABBE56E057F20F883E","phoneVerifyCode":"314159"})");
  EXPECT_EQ(topAlertText(), "|修改成功，请记住您的新密码");
  // The success alert is told apart by its tag; its confirm button is what rebuilds the shell.
  EXPECT_EQ(alerts()[0]->tag(), NextPasswordView::kSuccessTag);
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  // Runs the queued rebuild so root() reflects it.
  drain();
  EXPECT_NE(root(), oldShell);
  EXPECT_TRUE(rootAs<haldren::MainViewController>());
  EXPECT_TRUE(app()->isLogin());
  advance(60);
}

// Step 2's local checks come before any request. Equality is tested before the six-digit rule:
// "123"/"" gets the mismatch text although neither is six digits. "12345"/"12345" matches, so it
// gets the length text.
TEST_F(ForgetPayPasswordTest, Step2ChecksAndRefusals) {
  auto next = reachStep2();
  ASSERT_TRUE(next);
  struct Case {
    const char* first;
    const char* second;
    const char* message;
  };
  const Case cases[] = {
      {"", "", "支付密码须为6位数字"},
      {"12345", "12345", "支付密码须为6位数字"},
      {"123", "", "两次密码输入不一致，请重新输入"},
      {"1234567", "7654321", "两次密码输入不一致，请重新输入"},
      // Six digits, as every payment password.
      {"ab12cd", "ab12cd", "支付密码须为6位数字"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "/" + c.second);
    retype(next->pwdField1(), c.first);
    retype(next->pwdField2(), c.second);
    ASSERT_TRUE(drive::tap(next->nextBtn()));
    EXPECT_EQ(topAlertText(), std::string("|") + c.message);
    ASSERT_TRUE(drive::tapAlertButton("确定"));
  }
  // None of the local refusals reached the server.
  EXPECT_TRUE(received("findPassword").empty());
  // Six digits pass; a refusal keeps the member on step 2.
  server().setAnswer("findPassword", ScriptedAnswer::enciphered(answer(6)));
  retype(next->pwdField1(), "246810");
  retype(next->pwdField2(), "246810");
  tapUntil(next->nextBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "验证码错误|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  // The refusal stops the spinner the request started and keeps both typed passwords, so the
  // member can retry on the same screen.
  EXPECT_FALSE(next->indicator()->isAnimating());
  EXPECT_EQ(next->pwdField1()->text(), "246810");
  EXPECT_TRUE(std::dynamic_pointer_cast<NextPasswordController>(topScreen()));
  advance(60);
}

}  // namespace

namespace {

using accounttest::answer;
using accounttest::codeAnswer;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// No SetUp override, so the test logs in itself and opens step 1 directly.
class ForgetLoginPasswordViewTest : public accounttest::AccountFormFixture {};

// The same road for the login password (type 1): code type 2, pswdType 49,
// and no length rule on the new password.
TEST_F(ForgetLoginPasswordViewTest, TypeOneResetsTheLoginPassword) {
  startLoggedIn();
  auto step1 =
      openFromOpener<haldren::ForgetPasswordController>("ForgetPasswordController", {{"type", 1}});
  ASSERT_TRUE(step1);
  auto view = step1->forgetView();
  server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("271828")));
  tapUntil(view->getVerifyBtn(), [&] { return view->verifyStr() == "271828"; });
  // A login reset asks for code type 2; the payment reset asks for 4.
  EXPECT_EQ(received("phoneVerifyCode")[0].secondDic["type"], 2);
  retype(view->identifyField(), "271828");
  ASSERT_TRUE(drive::tap(view->nextBtn()));
  auto step2 = std::dynamic_pointer_cast<haldren::NextPasswordController>(topScreen());
  ASSERT_TRUE(step2);
  auto next = step2->nextView();
  // Default keyboard rather than NumberPad, since login passwords are not digits-only.
  EXPECT_EQ(next->pwdField1()->keyboardType(), ui::KeyboardType::Default);
  server().setAnswer("findPassword", ScriptedAnswer::enciphered(answer(0)));
  // A single letter passes: the six-digit rule applies only to payment passwords.
  retype(next->pwdField1(), "a");
  retype(next->pwdField2(), "a");
  tapUntil(next->nextBtn(), [&] { return alertShown(); });
  auto sent = received("findPassword");
  ASSERT_EQ(sent.size(), 1u);
  // 49 marks the login password in findPassword; the payment reset sends 50.
  EXPECT_EQ(sent[0].secondDic["pswdType"], 49);
  advance(60);
}

}  // namespace
