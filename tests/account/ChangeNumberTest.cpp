// Changing the mobile number: the bound number (MobileViewController) and
// the new number with its code (ConfirmViewController).
#include <gtest/gtest.h>

#include "account/AccountFormFixture.h"
#include "account/ConfirmViewController.h"
#include "account/MobileViewController.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using accounttest::answer;
using accounttest::codeAnswer;
using haldren::ConfirmViewController;
using haldren::MobileViewController;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Builds the answer that parameterCheck is scripted to give: return code 0 with a record whose
// isavailable flag is the given int. The cases below read 0 as a number already taken and 1 as a
// free one.
sys::Value numberAvailability(int isavailable) {
  return answer(0, sys::Value{{"isavailable", isavailable}});
}

// Every test here starts logged in, bound to 13800000001. The helpers build on one another:
// withCode calls openConfirm and typeNumber, so a test can start from a confirm screen that
// already holds a number and its code.
class ChangeNumberTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    // Both screens read the bound number and the session from this login, which the first test
    // checks against 13800000001.
    startLoggedIn();
  }

  // Opens the bound-number screen the way its opener does, then taps change. Returns the screen
  // now on top only if it is a ConfirmViewController; dynamic_pointer_cast yields null otherwise,
  // and so does a failed open.
  std::shared_ptr<ConfirmViewController> openConfirm() {
    auto first = openFromOpener<MobileViewController>("MobileViewController", {});
    if (!first) return nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
    // return void.
    EXPECT_TRUE(drive::tap(first->changeBtn()));
    return std::dynamic_pointer_cast<ConfirmViewController>(topScreen());
  }

  // Leaves the phone field holding exactly `number`. It waits after each edit until the indicator
  // stops, so whatever the edit set going has finished before the caller reads the screen.
  void typeNumber(const ConfirmViewController& screen, const std::string& number) {
    // Clearing first matters when the same number is typed again: the field then goes through
    // empty and the full number is entered afresh.
    retype(screen.phoneNumberView()->textField(), "");
    // An ASSERT failure in this void helper returns from the helper only; the calling test carries
    // on, and its own checks then fail.
    ASSERT_TRUE(waitFor([&] { return !screen.indicator()->isAnimating(); }));
    retype(screen.phoneNumberView()->textField(), number);
    ASSERT_TRUE(waitFor([&] { return !screen.indicator()->isAnimating(); }));
  }

  // A free number typed and its code "909090" asked for and typed.
  std::shared_ptr<ConfirmViewController> withCode(const std::string& number) {
    auto screen = openConfirm();
    if (!screen) return nullptr;
    // Both answers are set before anything is typed, so each request the steps below send meets a
    // scripted reply.
    server().setAnswer("parameterCheck", ScriptedAnswer::enciphered(numberAvailability(1)));
    server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("909090")));
    typeNumber(*screen, number);
    // Taps until verifyCode() holds a value, meaning the code answer has been handled, rather than
    // relying on a single tap.
    tapUntil(screen->getVerifyBtn(), [&] { return screen->verifyCode().has_value(); });
    // The same code the server sent, so the code check on confirm passes unless a test changes it.
    retype(screen->verifyView()->textField(), "909090");
    return screen;
  }
};

// The bound number comes from the SetUp login. Tapping change pushes the confirm screen, which has
// its own title and the navigation bar's back title.
TEST_F(ChangeNumberTest, FirstScreenShowsTheBoundNumber) {
  auto first = openFromOpener<MobileViewController>("MobileViewController", {});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->title(), "手机认证");
  EXPECT_EQ(first->numberRow()->leftLabel()->text(), "认证号码");
  EXPECT_EQ(first->numberRow()->rightLabel()->text(), "13800000001");
  ASSERT_TRUE(drive::tap(first->changeBtn()));
  // A null here means the screen on top is not a ConfirmViewController, and the ASSERT below stops
  // the test.
  auto confirm = std::dynamic_pointer_cast<ConfirmViewController>(topScreen());
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title(), "绑定手机");
  EXPECT_EQ(showingNavigation()->navigationBar()->backButtonTitle(), "返回");
}

// A number to correct: the alert closes onto the form, which keeps it.
TEST_F(ChangeNumberTest, ANumberToCorrectReturnsToTheForm) {
  // Each case gives the availability answer, the characters erased after that answer, and the
  // alert title expected.
  struct Case {
    int isavailable;
    int backspaces;  // after the answer
    const char* title;
  };
  // Worked cases: {0,0} leaves the taken number as typed. {0,1} and {1,1} erase one digit, leaving
  // the ten digits 1370000000. These two differ only in the availability answer, yet expect
  // different titles.
  const Case cases[] = {
      {0, 0, "该手机号码已存在"}, {0, 1, "请输入正确的手机号码"}, {1, 1, "请输入手机号码"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto screen = openConfirm();
    ASSERT_TRUE(screen);
    server().setAnswer("parameterCheck",
                       ScriptedAnswer::enciphered(numberAvailability(c.isavailable)));
    typeNumber(*screen, "13700000009");
    // Erasing happens after typeNumber has waited for the availability answer, so the answer
    // refers to the full eleven-digit number.
    if (c.backspaces) {
      ASSERT_TRUE(drive::backspace(screen->phoneNumberView()->textField(), c.backspaces));
    }
    ASSERT_TRUE(drive::tap(screen->getVerifyBtn()));
    // The alert text is compared as title, bar, message; these alerts have an empty message.
    EXPECT_EQ(topAlertText(), std::string(c.title) + "|");
    // Captured before the alert is dismissed, so the check below shows that dismissing leaves the
    // field as it was.
    const std::string typed = screen->phoneNumberView()->textField()->text();
    ASSERT_TRUE(drive::tapAlertButton("确定"));
    // Lets the dismissal finish before the screen on top is read.
    advance(1);
    EXPECT_EQ(topScreen(), screen);
    EXPECT_EQ(screen->phoneNumberView()->textField()->text(), typed);
    // Pops without animation and drains, so the next case opens a fresh confirm screen from the
    // same stack.
    showingNavigation()->popToRootViewController(false);
    drain();
  }
  // Every case stopped at its alert, so no code was ever requested.
  EXPECT_TRUE(received("phoneVerifyCode").empty());

  // A code request that cannot connect ends there too.
  auto screen = openConfirm();
  ASSERT_TRUE(screen);
  server().setAnswer("parameterCheck", ScriptedAnswer::enciphered(numberAvailability(1)));
  typeNumber(*screen, "13700000009");
  // From here on requests do not connect. The availability answer already arrived in typeNumber,
  // so only the code request fails.
  unreachable();
  tapUntil(screen->getVerifyBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "验证码获取失败|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  advance(1);
  // A single screen remains on the stack, so unlike the alerts above, this failure does not return
  // to the form.
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);
  // Runs the clock past the 60-second lock, so nothing is left counting when the test ends.
  advance(60);
}

TEST_F(ChangeNumberTest, ConfirmChecksTheNumberAndTheCode) {
  auto screen = withCode("13700000009");
  ASSERT_TRUE(screen);
  // The code request carries the typed number and type 3; the forgotten-login flow sends 2 and the
  // SMS step 40.
  EXPECT_EQ(received("phoneVerifyCode")[0].secondDic.dump(),
            R"({"mobileNbr":"13700000009","type":3})");
  // The lock title shows the count-down started when the code arrived.
  EXPECT_EQ(screen->getVerifyBtn()->currentTitle(), "60秒");
  struct Case {
    const char* number;
    const char* code;
    const char* message;
  };
  // Worked: ten digits, then a number starting 12, both with the right code; then the right number
  // with a code one digit off, and with no code at all.
  const Case cases[] = {{"1370000000", "909090", "手机号码不正确"},
                        {"12700000009", "909090", "手机号码不正确"},
                        {"13700000009", "909091", "验证码不正确"},
                        {"13700000009", "", "验证码不正确"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.number) + "/" + c.code);
    // Both fields are retyped in each case, so one case's edits do not carry into the next.
    retype(screen->phoneNumberView()->textField(), c.number);
    retype(screen->verifyView()->textField(), c.code);
    ASSERT_TRUE(drive::tap(screen->confirmBtn()));
    EXPECT_EQ(shownMessage(screen->alertLabel()), c.message);
  }
  // Every case was refused on the screen, before any reset went out.
  EXPECT_TRUE(received("phoneNumberReset").empty());
  advance(60);
}

TEST_F(ChangeNumberTest, ChangeMovesTheNumberAndTheAvatarButNotThePassword) {
  auto& defaults = sys::UserDefaults::standard();
  // An avatar key and a remembered password, both under the old number, so the test can see which
  // of them follow the number.
  defaults.setString("myheadId13800000001", "http://pictures/head_image/10001.png");
  sys::Keychain::standard().setString("pwdKey:13800000001", "abc123");
  auto screen = withCode("13700000009");
  ASSERT_TRUE(screen);
  // Edited after the code came: the account moves to the number the code went to.
  retype(screen->phoneNumberView()->textField(), "13700000008");
  // Return code 0: the change is accepted.
  server().setAnswer("phoneNumberReset", ScriptedAnswer::enciphered(answer(0)));
  tapUntil(screen->confirmBtn(), [&] { return alertShown(); });
  auto sent = received("phoneNumberReset");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].firstDic.dump(), R"({"command":"phoneNumberReset","alias":6007})");
  // newMobileNbr is 13700000009, the number the code was sent to, not 13700000008 now in the
  // field.
  EXPECT_EQ(sent[0].secondDic.dump(),
            R"({"newMobileNbr":"13700000009","token":"test-token","userId":10001,)"
            R"("phoneVerifyCode":"909090"})");
  // The success alert has an empty title and only a message.
  EXPECT_EQ(topAlertText(), "|换绑成功");
  EXPECT_EQ(defaults.stringForKey("username"), "13700000009");
  // The avatar entry moves: its value is now under the key built from the new number, and the old
  // key is gone.
  EXPECT_EQ(defaults.stringForKey("myheadId13700000009"), "http://pictures/head_image/10001.png");
  EXPECT_FALSE(defaults.contains("myheadId13800000001"));
  // The remembered password stays under the old number's key, unchanged.
  EXPECT_EQ(sys::Keychain::standard().stringForKey("pwdKey:13800000001"), "abc123");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  advance(1);
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);
  // A screen built later shows the new number.
  auto again = std::dynamic_pointer_cast<MobileViewController>(
      haldren::ScreenRegistry::create("MobileViewController"));
  // A new screen from the registry reads the stored number, so it shows the new one.
  push(again);
  EXPECT_EQ(again->numberRow()->rightLabel()->text(), "13700000009");
  advance(60);
}

TEST_F(ChangeNumberTest, RefusedOrFailedChangeKeepsTheOldNumber) {
  auto screen = withCode("13700000009");
  ASSERT_TRUE(screen);
  // Return code 6 refuses the change with the alert checked below.
  server().setAnswer("phoneNumberReset", ScriptedAnswer::enciphered(answer(6)));
  tapUntil(screen->confirmBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "验证码错误|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  // A return-code alert leaves the member on the screen.
  EXPECT_EQ(topScreen(), screen);
  // The refusal stops the spinner, and the stored number stays the old one.
  EXPECT_FALSE(screen->spinner()->isAnimating());
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("username"), "13800000001");
  // The second attempt cannot connect. tapUntil waits until the screen is no longer sending; no
  // alert is shown, and the number again stays the old one.
  unreachable();
  tapUntil(screen->confirmBtn(), [&] { return !screen->isSending(); });
  EXPECT_FALSE(alertShown());
  EXPECT_FALSE(screen->spinner()->isAnimating());
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("username"), "13800000001");
  advance(60);
}

// A code answer that brings no code (the code went to the phone alone): the
// screen lets the typed code go on and sends it, in the same keys; the
// server's refusal leaves the member on the screen to type it again.
TEST_F(ChangeNumberTest, AnAnswerWithoutTheCodeSendsTheTypedOne) {
  // Two answers with return code 0 and no code: one whose record is empty, and one without element
  // 1 at all.
  const struct {
    const char* what;
    sys::Value answer;
  } cases[] = {
      {"an empty record", answer(0, sys::Value::object())},
      {"no element 1", answer(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases' resets are counted first, so this case's requests start at index `before`.
    const std::size_t before = received("phoneNumberReset").size();
    auto screen = openConfirm();
    ASSERT_TRUE(screen);
    server().setAnswer("parameterCheck", ScriptedAnswer::enciphered(numberAvailability(1)));
    server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(c.answer));
    typeNumber(*screen, "13700000009");
    // Before the answer nothing goes on.
    retype(screen->verifyView()->textField(), "135246");
    // Before the code answer arrives, any typed code is refused on the screen.
    ASSERT_TRUE(drive::tap(screen->confirmBtn()));
    EXPECT_EQ(shownMessage(screen->alertLabel()), "验证码不正确");
    // Once the answer without a code is handled, expectedCode() reports that the server checks the
    // code, while verifyCode() stays empty.
    tapUntil(screen->getVerifyBtn(), [&] { return screen->expectedCode().checkedByServer(); });
    EXPECT_FALSE(screen->verifyCode());

    // script() is called twice, queueing a refusal and then an acceptance, one for each
    // confirmation below in that order.
    server().script("phoneNumberReset", ScriptedAnswer::enciphered(answer(6)));
    server().script("phoneNumberReset", ScriptedAnswer::enciphered(answer(0)));
    tapUntil(screen->confirmBtn(), [&] { return alertShown(); });
    EXPECT_EQ(topAlertText(), "验证码错误|");
    ASSERT_TRUE(drive::tapAlertButton("确定"));
    EXPECT_EQ(topScreen(), screen);
    // The refused reset leaves the old number stored.
    EXPECT_EQ(sys::UserDefaults::standard().stringForKey("username"), "13800000001");

    retype(screen->verifyView()->textField(), "642531");
    tapUntil(screen->confirmBtn(), [&] { return alertShown(); });
    EXPECT_EQ(topAlertText(), "|换绑成功");
    auto sent = received("phoneNumberReset");
    // Two resets in this case: the refused one and the accepted one.
    ASSERT_EQ(sent.size(), before + 2);
    // The first reset carries 135246, the code typed before the answer came, under the same keys
    // as a reset with a known code.
    EXPECT_EQ(sent[before].secondDic.dump(),
              R"({"newMobileNbr":"13700000009","token":"test-token","userId":10001,)"
              R"("phoneVerifyCode":"135246"})");
    EXPECT_EQ(sent[before + 1].secondDic["phoneVerifyCode"], "642531");
    EXPECT_EQ(sys::UserDefaults::standard().stringForKey("username"), "13700000009");
    ASSERT_TRUE(drive::tapAlertButton("确认"));
    // Ends the lock; the stored number is then set back so the next case starts from the old
    // number.
    advance(60);
    // The next case starts from the old number again.
    sys::UserDefaults::standard().setString("username", "13800000001");
  }
}

}  // namespace
