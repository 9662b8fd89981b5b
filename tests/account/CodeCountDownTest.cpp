// The get-code button's count-down and the code request, on the SMS step of
// the payment-password road (short titles, one look) and on the forgotten
// payment password's first step (long titles, idle and counting looks).
#include <gtest/gtest.h>

#include "account/AccountFormFixture.h"
#include "account/CodeCountDown.h"
#include "account/DrawingPswdViewController.h"
#include "account/ForgetPasswordController.h"
#include "account/PayViewController.h"
#include "account/SessionKeys.h"

namespace {

using accounttest::answer;
using accounttest::codeAnswer;
using haldren::BaseButton;
using haldren::CodeCountDown;
using haldren::DrawingPswdViewController;
using haldren::ForgetPasswordController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Gives the name of the current background image, or an empty string when there is none, so looks
// can be compared as strings.
std::string background(const BaseButton& button) {
  auto image = button.currentBackgroundImage();
  return image ? image->name() : std::string();
}

class CodeCountDownTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    startLoggedIn();
  }

  // The SMS step: DrawingPswdViewController opened with isSetDrawPswd false.
  std::shared_ptr<DrawingPswdViewController> openSmsStep() {
    return openFromOpener<DrawingPswdViewController>("DrawingPswdViewController",
                                                     {{"isSetDrawPswd", false}});
  }

  // Taps the get-code button and waits until `handled` holds.
  void askForCode(const std::shared_ptr<DrawingPswdViewController>& step,
                  const std::function<bool()>& handled) {
    tapUntil(step->verificationCodeBtn(), handled);
  }
};

// The seconds form gives "60秒". The remaining form zero-pads to two digits, so 9 gives "剩余09秒".
TEST_F(CodeCountDownTest, TitlesCountFromSixtyToOneThenTheButtonIsIdle) {
  EXPECT_EQ(CodeCountDown::title(CodeCountDown::TitleForm::seconds, 60), "60秒");
  EXPECT_EQ(CodeCountDown::title(CodeCountDown::TitleForm::remaining, 9), "剩余09秒");

  auto step = openSmsStep();
  ASSERT_TRUE(step);
  server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("123456")));
  auto button = step->verificationCodeBtn();
  const std::string idleBackground = background(*button);
  askForCode(step, [&] { return step->verifyCode().has_value(); });

  struct Moment {
    double after;  // seconds since the previous moment
    const char* title;
    bool takesTaps;
  };
  // Worked: the moments add up to 0, 1, 59 and 60 seconds after the code. The title runs 60秒, 59秒,
  // then 01秒, and at 60 the button takes its idle title and takes taps again.
  const Moment moments[] = {
      {0, "60秒", false}, {1, "59秒", false}, {58, "01秒", false}, {1, "获取验证码", true}};
  for (const auto& moment : moments) {
    SCOPED_TRACE(moment.title);
    advance(moment.after);
    EXPECT_EQ(button->currentTitle(), moment.title);
    EXPECT_EQ(button->isUserInteractionEnabled(), moment.takesTaps);
    // This screen keeps its look throughout.
    EXPECT_EQ(background(*button), idleBackground);
    EXPECT_EQ(button->currentTitleColor(), ui::Color::whiteColor());
  }
  // Having reached zero, the count-down is no longer running.
  EXPECT_FALSE(step->countDown().isRunning());
  // The request itself.
  auto sent = received("phoneVerifyCode");
  ASSERT_EQ(sent.size(), 1u);
  // Alias 6008, with the bound number and type 40 for this step.
  EXPECT_EQ(sent[0].firstDic.dump(), R"({"command":"phoneVerifyCode","alias":6008})");
  EXPECT_EQ(sent[0].secondDic.dump(), R"({"mobileNbr":"13800000001","type":40})");
}

TEST_F(CodeCountDownTest, LongFormSwitchesBetweenTheIdleAndTheCountingLook) {
  // The forgotten payment password's first step, opened with type 2. It uses the long titles and
  // changes its look.
  auto screen = openFromOpener<ForgetPasswordController>("ForgetPasswordController", {{"type", 2}});
  ASSERT_TRUE(screen);
  auto view = screen->forgetView();
  auto button = view->getVerifyBtn();
  EXPECT_EQ(background(*button), "w_u14.png");
  server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("654321")));
  tapUntil(button, [&] { return view->verifyStr() == "654321"; });
  EXPECT_EQ(button->currentTitle(), "剩余60秒");
  EXPECT_EQ(background(*button), "w_u14_selected.png");
  // While counting, the button shows the selected image and a grey 0x666666 title; when idle, the
  // plain image and white.
  EXPECT_EQ(button->currentTitleColor(), ui::Color::rgb255(0x66, 0x66, 0x66));
  // 59 seconds in, the title reads 01 remaining.
  advance(59);
  EXPECT_EQ(button->currentTitle(), "剩余01秒");
  advance(1);
  EXPECT_EQ(button->currentTitle(), "获取验证码");
  EXPECT_EQ(background(*button), "w_u14.png");
  EXPECT_EQ(button->currentTitleColor(), ui::Color::whiteColor());
  EXPECT_TRUE(button->isUserInteractionEnabled());
}

TEST_F(CodeCountDownTest, RefusedRequestKeepsTheLockAndTheEarlierCode) {
  auto step = openSmsStep();
  ASSERT_TRUE(step);
  // The two answers are queued in order: the first request gets the code 111111, the second is
  // refused with return code 3.
  server().script("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("111111")));
  server().script("phoneVerifyCode", ScriptedAnswer::enciphered(answer(3)));
  askForCode(step, [&] { return step->verifyCode().has_value(); });
  EXPECT_EQ(step->verifyCode(), "111111");
  // The code received is also kept under SessionKeys "code".
  EXPECT_EQ(haldren::SessionKeys::secret("code"), "111111");
  // Ends the first lock so the button can send a second request.
  advance(60);

  askForCode(step, [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "该用户不存在 请重试|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  // Refused: the lock runs its full 60 seconds all the same.
  advance(30);
  // 30 seconds after the refusal the button is still locked.
  EXPECT_FALSE(step->verificationCodeBtn()->isUserInteractionEnabled());
  // Tapping the locked button sends nothing; after waiting for answers, the count is still the
  // first request and the refused one.
  drive::tap(step->verificationCodeBtn());
  ASSERT_TRUE(waitForAnswers());
  EXPECT_EQ(received("phoneVerifyCode").size(), 2u);
  // 30 + 29 = 59 seconds, so one second remains.
  advance(29);
  EXPECT_EQ(step->verificationCodeBtn()->currentTitle(), "01秒");
  advance(1);
  EXPECT_TRUE(step->verificationCodeBtn()->isUserInteractionEnabled());
  // The earlier code stays in force, on the screen and in the keychain.
  EXPECT_EQ(step->verifyCode(), "111111");
  EXPECT_EQ(haldren::SessionKeys::secret("code"), "111111");
}

TEST_F(CodeCountDownTest, CountDownGoesOnUnderAPushedScreenAndANewStepStartsIdle) {
  auto step = openSmsStep();
  ASSERT_TRUE(step);
  server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("222222")));
  askForCode(step, [&] { return step->verifyCode().has_value(); });
  // Typing the code and going on pushes the payment screen above the step.
  ASSERT_TRUE(drive::type(step->textField(), "222222"));
  ASSERT_TRUE(drive::tap(step->nextBtn()));
  ASSERT_TRUE(std::dynamic_pointer_cast<haldren::PayViewController>(topScreen()));
  advance(20);
  ASSERT_TRUE(drive::tapBack());
  // Lets the pop finish before the step is checked.
  advance(0.5);
  EXPECT_EQ(topScreen(), step);
  // 60 − 20 = 40: the count-down ran on while the step was covered.
  EXPECT_EQ(step->verificationCodeBtn()->currentTitle(), "40秒");

  // Leaving the step ends its count-down with it; a new step is idle.
  std::weak_ptr<DrawingPswdViewController> weakStep = step;
  // Popping the step and dropping the local pointer must leave no other owner. weakStep expiring
  // shows that nothing, the count-down included, keeps the step alive.
  ASSERT_TRUE(drive::tapBack());
  step.reset();
  drain();
  EXPECT_TRUE(weakStep.expired());
  // A new step built from the registry starts idle and takes taps.
  auto fresh = std::dynamic_pointer_cast<DrawingPswdViewController>(
      haldren::ScreenRegistry::create("DrawingPswdViewController"));
  push(fresh);
  EXPECT_EQ(fresh->verificationCodeBtn()->currentTitle(), "获取验证码");
  EXPECT_TRUE(fresh->verificationCodeBtn()->isUserInteractionEnabled());
  advance(60);
}

}  // namespace
