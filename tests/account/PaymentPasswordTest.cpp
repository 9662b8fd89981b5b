// Setting the payment password: the SMS step (DrawingPswdViewController) and
// the form (PayViewController), opened by class name as the settings page and
// the withdraw screen open them.
#include <gtest/gtest.h>

#include "account/AccountFormFixture.h"
#include "account/DrawingPswdViewController.h"
#include "account/PayViewController.h"
#include "account/SessionKeys.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using accounttest::answer;
using accounttest::codeAnswer;
using haldren::DrawingPswdViewController;
using haldren::PayViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

class PaymentPasswordTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    // Every test here starts logged in: the form's request later carries the session's token and
    // userId, and the SMS step shows the stored login number.
    startLoggedIn();
  }

  // Opens the SMS step the way its openers do, by class name with a parameter dictionary;
  // isSetDrawPswd is passed as false, and isFinancing decides where the road ends after success,
  // on the opener or on the navigation root.
  std::shared_ptr<DrawingPswdViewController> openStep(bool isFinancing) {
    return openFromOpener<DrawingPswdViewController>(
        "DrawingPswdViewController", {{"isSetDrawPswd", false}, {"isFinancing", isFinancing}});
  }

  // The SMS step with the code "246810" answered and typed, then the form.
  std::shared_ptr<PayViewController> reachForm(bool isFinancing) {
    auto step = openStep(isFinancing);
    // A step that could not be opened gives null, so the caller's ASSERT_TRUE(form) stops the test
    // instead of dereferencing it.
    if (!step) return nullptr;
    // The answer is set before the tap, so the phoneVerifyCode reply carries 246810 as the code
    // the step will expect.
    server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("246810")));
    // The reply arrives asynchronously; tapUntil repeats the tap until the step has stored a code.
    tapUntil(step->verificationCodeBtn(), [&] { return step->verifyCode().has_value(); });
    // The typed code equals the answered one, so "next" passes and pushes the form.
    EXPECT_TRUE(drive::type(step->textField(), "246810"));
    EXPECT_TRUE(drive::tap(step->nextBtn()));
    // dynamic_pointer_cast gives null if anything other than a PayViewController ended on top,
    // which fails the caller's ASSERT.
    return std::dynamic_pointer_cast<PayViewController>(topScreen());
  }

  // retype sets a field's whole text, and an empty string empties it, so one form can be refilled
  // case after case.
  void fill(const PayViewController& form, const std::string& password, const std::string& repeat) {
    retype(form.payPswdView()->textField(), password);
    retype(form.repeatPswdView()->textField(), repeat);
  }
};

TEST_F(PaymentPasswordTest, SmsStepShowsTheNumberAndRefusesEveryCodeBeforeAnAnswer) {
  auto step = openStep(false);
  ASSERT_TRUE(step);
  EXPECT_EQ(step->title(), "设置支付密码");
  EXPECT_EQ(step->numberRow()->leftLabel()->text(), "认证号码");
  EXPECT_EQ(step->numberRow()->rightLabel()->text(), "13800000001");
  EXPECT_EQ(step->textField()->placeholder(), "确定验证码");
  // Neither an empty code nor a six-digit code typed before any code was answered gets past
  // "next".
  for (const char* typed : {"", "123456"}) {
    SCOPED_TRACE(typed);
    retype(step->textField(), typed);
    ASSERT_TRUE(drive::tap(step->nextBtn()));
    EXPECT_EQ(shownMessage(step->alertLabel()), "验证码不正确");
    // The refusal pushes nothing: the step is still on top.
    EXPECT_EQ(topScreen(), step);
  }
  // The code that arrives is the expected code; the number stays as it was.
  server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("135790")));
  // Text already in the field does not stop the code from being asked for.
  retype(step->textField(), "99");
  tapUntil(step->verificationCodeBtn(), [&] { return step->verifyCode().has_value(); });
  EXPECT_EQ(step->verifyCode(), "135790");
  // Asking for a code leaves the stored login number as it was.
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("username"), "13800000001");
  EXPECT_EQ(step->numberRow()->rightLabel()->text(), "13800000001");
  // The code is a secret: in the keychain, not in the user defaults.
  EXPECT_EQ(sys::Keychain::standard().stringForKey("code"), "135790");
  EXPECT_FALSE(sys::UserDefaults::standard().contains("code"));
  // One digit away from the answered code is still refused, so the match is exact.
  retype(step->textField(), "135791");
  ASSERT_TRUE(drive::tap(step->nextBtn()));
  EXPECT_EQ(shownMessage(step->alertLabel()), "验证码不正确");
  // Moves the clock 60 seconds on, so any timer the code request started runs out within the test.
  advance(60);
}

TEST_F(PaymentPasswordTest, FormChecksItsFieldsInOrder) {
  auto form = reachForm(false);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->title(), "设置支付密码");
  // The member tells the two fields apart by their placeholders alone.
  EXPECT_EQ(drive::findPlaceholder("请输入支付密码"), form->payPswdView()->textField());
  EXPECT_EQ(drive::findPlaceholder("请重复支付密码"), form->repeatPswdView()->textField());
  // Both fields hide what is typed and bring up the number pad.
  for (const auto& row : {form->payPswdView(), form->repeatPswdView()}) {
    EXPECT_TRUE(row->textField()->isSecureTextEntry());
    EXPECT_EQ(row->textField()->keyboardType(), ui::KeyboardType::NumberPad);
  }
  struct Case {
    const char* password;
    const char* repeat;
    const char* message;  // nullptr: initDrawPswd goes out
  };
  // The cases run in order on one form and show the order of its checks: both empty gives 请输入密码,
  // one empty field gives the mismatch, and the six-digit rule is met only by matching pairs, so
  // full-width digits and five ASCII digits are refused there.
  const Case cases[] = {
      {"", "", "请输入密码"},
      {"", "123456", "两次输入的密码不一致"},
      {"123456", "", "两次输入的密码不一致"},
      {"123456", "123457", "两次输入的密码不一致"},
      // The one rule of payment passwords: six digits.
      {"abc", "abc", "支付密码须为6位数字"},
      {"12345", "12345", "支付密码须为6位数字"},
      {"ab12cd", "ab12cd", "支付密码须为6位数字"},
      {"１２３４５６", "１２３４５６", "支付密码须为6位数字"},
      {"135790", "135790", nullptr},
  };
  // Only the last case sends a request, so one answer serves the whole loop.
  server().setAnswer("initDrawPswd", ScriptedAnswer::enciphered(answer(6)));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + "/" + c.repeat);
    // The count before each case lets a refused case prove that it sent nothing.
    const std::size_t before = received("initDrawPswd").size();
    fill(*form, c.password, c.repeat);
    if (c.message) {
      ASSERT_TRUE(drive::tap(form->confirmBtn()));
      EXPECT_EQ(shownMessage(form->alertLabel()), c.message);
      // Waiting for answers first means a request that went out anyway would already be counted.
      ASSERT_TRUE(waitForAnswers());
      EXPECT_EQ(received("initDrawPswd").size(), before);
    } else {
      tapUntil(form->confirmBtn(), [&] { return alertShown(); });
      EXPECT_EQ(received("initDrawPswd").size(), before + 1);
      // The alert is tapped away so the next case, if any, finds the form on top.
      ASSERT_TRUE(drive::tapAlertButton("确定"));
    }
  }
  advance(60);
}

// The flag starts at 0 so the test can see success write 1.
TEST_F(PaymentPasswordTest, FinancingRoadEndsOnItsOpenerWithTheFlagSet) {
  sys::UserDefaults::standard().setInteger("isSetDrawPswd", 0);
  auto form = reachForm(true);
  ASSERT_TRUE(form);
  server().setAnswer("initDrawPswd", ScriptedAnswer::enciphered(answer(0)));
  fill(*form, "654321", "654321");
  tapUntil(form->confirmBtn(), [&] { return alertShown(); });

  // Exactly one request went out; its second dictionary carries the session, the lower-case md5 of
  // the password, the number and the code from the SMS step.
  auto sent = received("initDrawPswd");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].firstDic.dump(), R"({"command":"initDrawPswd","alias":6009})");
  // md5("654321") = c33367701511b4f6020ec61ded352059 (openssl dgst -md5): lower case.
  EXPECT_EQ(sent[0].secondDic.dump(),
            R"({"token":"test-token","userId":10001,)"
            R"("drawPswd":"c33367701511b4f6020ec61ded352059","mobileNbr":"13800000001",)"
            R"("phoneVerifyCode":"246810"})");
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("isSetDrawPswd"), sys::Value(1));
  // The spinner stops once the answer has come.
  EXPECT_FALSE(form->spinner()->isAnimating());
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->title(), "交易密码设置成功");
  EXPECT_EQ(alerts()[0]->message(), "");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  // Gives the navigation change that follows the alert button a second to run.
  advance(1);
  // The financing road pops back to its opener, which leaves the root and the opener on the stack.
  EXPECT_EQ(topScreen(), opener_);
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 2u);
}

// Opened with isFinancing false, the road returns to the navigation root.
TEST_F(PaymentPasswordTest, SettingsRoadEndsOnTheRoot) {
  auto form = reachForm(false);
  ASSERT_TRUE(form);
  server().setAnswer("initDrawPswd", ScriptedAnswer::enciphered(answer(0)));
  fill(*form, "111222", "111222");
  tapUntil(form->confirmBtn(), [&] { return alertShown(); });
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  advance(1);
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);
}

TEST_F(PaymentPasswordTest, AnOpenerThatIsGoneEndsTheRoadOnTheRoot) {
  auto form = reachForm(true);
  ASSERT_TRUE(form);
  // The opener leaves the stack while the road runs.
  auto navigation = showingNavigation();
  auto stack = navigation->viewControllers();
  // Index 1 is the opener, just above the root.
  stack.erase(stack.begin() + 1);
  navigation->setViewControllers(stack);
  // The test's own reference to the opener is dropped too, so nothing keeps it alive for the form
  // to return to.
  opener_.reset();
  // Runs pending work so the removal has taken effect before the form sends anything.
  drain();
  server().setAnswer("initDrawPswd", ScriptedAnswer::enciphered(answer(0)));
  fill(*form, "111222", "111222");
  tapUntil(form->confirmBtn(), [&] { return alertShown(); });
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  advance(1);
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);
}

TEST_F(PaymentPasswordTest, RefusalOrFailedConnectionLeavesTheFormUsable) {
  sys::UserDefaults::standard().setInteger("isSetDrawPswd", 0);
  auto form = reachForm(true);
  ASSERT_TRUE(form);
  // Scripted answers go out in arrival order: the first request that reaches the server is refused
  // and the next one succeeds; the unreachable try in between never arrives.
  server().script("initDrawPswd", ScriptedAnswer::enciphered(answer(6)));
  server().script("initDrawPswd", ScriptedAnswer::enciphered(answer(0)));
  fill(*form, "654321", "654321");
  tapUntil(form->confirmBtn(), [&] { return alertShown(); });
  EXPECT_EQ(alerts()[0]->title(), "验证码错误");
  EXPECT_FALSE(form->spinner()->isAnimating());
  // A refusal leaves the flag at 0.
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("isSetDrawPswd"), sys::Value(0));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(topScreen(), form);
  // The typed password survives the refusal, so the next taps resend it as it is.
  EXPECT_EQ(form->payPswdView()->textField()->text(), "654321");

  // "确认" takes taps again: a second try meets a failed connection ...
  unreachable();
  // Waits for sending to end rather than for an alert, since a failed connection shows none.
  tapUntil(form->confirmBtn(), [&] { return !form->isSending(); });
  EXPECT_FALSE(alertShown());
  EXPECT_FALSE(form->spinner()->isAnimating());
  // ... and a third one succeeds with the same code.
  reachable();
  tapUntil(form->confirmBtn(), [&] { return alertShown(); });
  EXPECT_EQ(alerts()[0]->title(), "交易密码设置成功");
  auto sent = received("initDrawPswd");
  // Only the refused and the successful tries reached the server; the later one carries the same
  // SMS code.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].secondDic["phoneVerifyCode"], "246810");
}

}  // namespace
