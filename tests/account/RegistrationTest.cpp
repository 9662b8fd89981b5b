// Registration: the number, its availability and the code
// (RegisterViewController), then nickname, password and agreement
// (FinishRegisterViewController), opened from the login screen.
#include <gtest/gtest.h>

#include "account/AccountFormFixture.h"
#include "account/FinishRegisterViewController.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imcore/ImService.h"
#include "shell/utilities/GetDeviceIPAdress.h"
#include "shell/web/InfoDetailController.h"

namespace {

using accounttest::answer;
using accounttest::codeAnswer;
using haldren::FinishRegisterViewController;
using haldren::LoginViewController;
using haldren::RegisterViewController;
using services::ImCall;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Builds a parameterCheck success answer (code 0) whose payload holds isavailable; in these tests
// 1 makes the number free and 0 taken.
sys::Value availability(int isavailable) {
  return answer(0, sys::Value{{"isavailable", isavailable}});
}

class RegistrationTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    // These tests start logged out, as the login screen that opens registration needs.
    startLoggedOut();
  }

  // The login screen on the Mine tab, then its "注册".
  std::shared_ptr<RegisterViewController> openRegistration() {
    // Kept in login_ so tests can see the road end back on this login screen.
    login_ = openLoginScreen();
    // drive::lastError tells why the bar-button tap failed, if it did.
    EXPECT_TRUE(drive::tapBarButton("注册")) << drive::lastError();
    return std::dynamic_pointer_cast<RegisterViewController>(topScreen());
  }

  // Types the number and waits for its availability answer.
  void typeNumber(const RegisterViewController& screen, const std::string& number) {
    // Emptying a longer number passes eleven characters: its check comes back first.
    retype(screen.phoneNumberView()->textField(), "");
    // Both waits let the check started by each edit come back, so no answer for an older text
    // lands after this step.
    ASSERT_TRUE(waitFor([&] { return !screen.indicator()->isAnimating(); }));
    retype(screen.phoneNumberView()->textField(), number);
    ASSERT_TRUE(waitFor([&] { return !screen.indicator()->isAnimating(); }));
  }

  // Step 1 passed with the code "112233" for `number`; step 2 on top.
  std::shared_ptr<FinishRegisterViewController> reachStep2(const std::string& number) {
    auto screen = openRegistration();
    if (!screen) return nullptr;
    // Every check on this road answers that the number is free.
    server().setAnswer("parameterCheck", ScriptedAnswer::enciphered(availability(1)));
    server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("112233")));
    typeNumber(*screen, number);
    // The code reply arrives asynchronously; the tap repeats until the screen has stored it.
    tapUntil(screen->getVerifyBtn(), [&] { return screen->verifyCode().has_value(); });
    retype(screen->verifyView()->textField(), "112233");
    EXPECT_TRUE(drive::tap(screen->nextBtn()));
    return std::dynamic_pointer_cast<FinishRegisterViewController>(topScreen());
  }

  std::shared_ptr<LoginViewController> login_;
};

TEST_F(RegistrationTest, AvailabilityIsAskedOnTheEleventhCharacterOnly) {
  auto screen = openRegistration();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->title(), "注册");
  EXPECT_EQ(screen->phoneNumberView()->textField()->tag(), 100);
  // The first check gets a 0.3-second delayed answer from the script; any later check gets the
  // standing answer set next.
  server().script("parameterCheck", ScriptedAnswer::enciphered(availability(1)).after(0.3));
  server().setAnswer("parameterCheck", ScriptedAnswer::enciphered(availability(1)));
  // Ten characters send no check.
  ASSERT_TRUE(drive::type(screen->phoneNumberView()->textField(), "1370000000"));
  EXPECT_TRUE(received("parameterCheck").empty());
  ASSERT_TRUE(drive::type(screen->phoneNumberView()->textField(), "9"));
  // While the check is out the spinner runs and the availability icon is hidden.
  EXPECT_TRUE(screen->indicator()->isAnimating());
  EXPECT_TRUE(screen->isAvailableImgView()->isHidden());
  ASSERT_TRUE(waitFor([&] { return !screen->indicator()->isAnimating(); }));
  auto sent = received("parameterCheck");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].firstDic.dump(), R"({"command":"parameterCheck","alias":6079})");
  // The check carries the number as parameter with type 2.
  EXPECT_EQ(sent[0].secondDic.dump(), R"({"parameter":"13700000009","type":2})");
  EXPECT_FALSE(screen->isAvailableImgView()->isHidden());
  // A free number shows g.png.
  EXPECT_EQ(screen->isAvailableImgView()->image()->name(), "g.png");

  // A twelfth character hides the icon and asks nothing; back to eleven asks again.
  ASSERT_TRUE(drive::type(screen->phoneNumberView()->textField(), "1"));
  EXPECT_TRUE(screen->isAvailableImgView()->isHidden());
  ASSERT_TRUE(drive::backspace(screen->phoneNumberView()->textField()));
  // Backspacing to eleven characters sends a second check.
  ASSERT_TRUE(waitFor([&] { return received("parameterCheck").size() == 2; }));
  ASSERT_TRUE(waitFor([&] { return !screen->indicator()->isAnimating(); }));
  // The second free answer is applied.
  EXPECT_TRUE(screen->availability().isAvailble());
}

TEST_F(RegistrationTest, GetCodeDecidesByTheAnswerForTheNumberAndItsLength) {
  auto screen = openRegistration();
  ASSERT_TRUE(screen);
  struct Case {
    const char* number;
    int isavailable;      // the answer for the 11-digit number typed first
    const char* edited;   // then the field holds this
    const char* message;  // nullptr: the code is asked for
  };
  // Each case types an 11-digit number and gets its answer, then edits the field without a new
  // check; the message depends on both the last answer and the current length, e.g. free but
  // shortened gives 请输入手机号码 while taken and shortened gives 请输入正确的手机号码.
  const Case cases[] = {
      {"13700000009", 1, "1370000000", "请输入手机号码"},
      {"13700000009", 0, "137000000091", "该手机号码已存在"},
      {"13700000009", 0, "1370000000", "请输入正确的手机号码"},
      {"13700000009", 0, "13700000009", "该手机号码已存在"},
      {"13700000009", 1, "13700000009", nullptr},
  };
  server().setAnswer("phoneVerifyCode", ScriptedAnswer::enciphered(codeAnswer("445566")));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.edited) + " after " + std::to_string(c.isavailable));
    // Each case sets its own answer before typing.
    server().setAnswer("parameterCheck", ScriptedAnswer::enciphered(availability(c.isavailable)));
    // typeNumber empties the field first, so every case starts from an empty field.
    typeNumber(*screen, c.number);
    // The number is shortened or lengthened: nothing more is asked.
    const std::string edited = c.edited;
    const std::size_t checks = received("parameterCheck").size();
    auto field = screen->phoneNumberView()->textField();
    if (edited.size() > 11) {
      // Lengthening types only what goes past the eleventh character, so for 137000000091 that is
      // 1.
      ASSERT_TRUE(drive::type(field, edited.substr(11)));
    }
    if (edited.size() < 11) {
      // Shortening removes 11 minus the target length, so 1370000000 takes one backspace.
      ASSERT_TRUE(drive::backspace(field, 11 - static_cast<int>(edited.size())));
    }
    // Lets any check land so the count compare means no check was sent.
    ASSERT_TRUE(waitForAnswers());
    EXPECT_EQ(received("parameterCheck").size(), checks);
    if (c.message) {
      ASSERT_TRUE(drive::tap(screen->getVerifyBtn()));
      EXPECT_EQ(shownMessage(screen->alertLabel()), c.message);
      EXPECT_TRUE(received("phoneVerifyCode").empty());
    } else {
      tapUntil(screen->getVerifyBtn(), [&] { return screen->verifyCode().has_value(); });
      // The button's title shows the countdown starting at 60 seconds.
      EXPECT_EQ(screen->getVerifyBtn()->currentTitle(), "剩余60秒");
      auto sent = received("phoneVerifyCode");
      ASSERT_EQ(sent.size(), 1u);
      // A registration code request sends the number with type 1.
      EXPECT_EQ(sent[0].secondDic.dump(), R"({"mobileNbr":"13700000009","type":1})");
      // The number the code went to and the code are kept for step 2; the
      // stored login number is a login's to write.
      EXPECT_EQ(screen->codeNumber(), "13700000009");
      EXPECT_FALSE(sys::UserDefaults::standard().contains("username"));
      EXPECT_EQ(sys::Keychain::standard().stringForKey("code"), "445566");
      EXPECT_FALSE(sys::UserDefaults::standard().contains("code"));
    }
  }
  // Lets the 60-second countdown run out within the test.
  advance(60);
}

TEST_F(RegistrationTest, ALateAnswerForAnOlderNumberIsNotApplied) {
  auto screen = openRegistration();
  ASSERT_TRUE(screen);
  // The first number's answer (free) comes late; the second's (taken) at once.
  server().script("parameterCheck", ScriptedAnswer::enciphered(availability(1)).untilReleased());
  server().script("parameterCheck", ScriptedAnswer::enciphered(availability(0)));
  ASSERT_TRUE(drive::type(screen->phoneNumberView()->textField(), "13700000009"));
  // The scripts go by arrival: the first check must reach the server (where
  // its answer waits) before the second is sent.
  ASSERT_TRUE(waitFor([&] { return received("parameterCheck").size() == 1; }));
  // Before any answer the number is still being checked.
  ASSERT_TRUE(drive::tap(screen->getVerifyBtn()));
  // With no answer in yet, get-code tells the member the number is still being checked.
  EXPECT_EQ(shownMessage(screen->alertLabel()), "正在检查该手机号码，请稍候");
  ASSERT_TRUE(drive::backspace(screen->phoneNumberView()->textField()));
  // The field now holds 13700000008, whose check gets the taken answer at once.
  ASSERT_TRUE(drive::type(screen->phoneNumberView()->textField(), "8"));
  ASSERT_TRUE(waitFor([&] { return screen->availability().answeredNumber().has_value(); }));
  EXPECT_EQ(screen->availability().answeredNumber(), "13700000008");
  // The late answer for 13700000009 arrives and changes nothing.
  server().releaseHeld();
  ASSERT_TRUE(waitForAnswers());
  drain();
  // The released free answer was for 13700000009, no longer the field's number, so the answered
  // number and the taken state stay.
  EXPECT_EQ(screen->availability().answeredNumber(), "13700000008");
  EXPECT_FALSE(screen->availability().isAvailble());
  // A taken number shows x.png.
  EXPECT_EQ(screen->isAvailableImgView()->image()->name(), "x.png");
  ASSERT_TRUE(drive::tap(screen->getVerifyBtn()));
  EXPECT_EQ(shownMessage(screen->alertLabel()), "该手机号码已存在");
  EXPECT_TRUE(received("phoneVerifyCode").empty());
}

TEST_F(RegistrationTest, NextNeedsTheCodeAndLoginOpensASecondLoginScreen) {
  auto screen = openRegistration();
  ASSERT_TRUE(screen);
  struct Case {
    const char* number;
    const char* message;
  };
  // With no code typed, a number is refused with 验证码不正确, while a number starting 12 or an empty
  // field gets 手机号码不正确.
  for (const Case& c : {Case{"13800000001", "验证码不正确"}, Case{"12800000001", "手机号码不正确"},
                        Case{"", "手机号码不正确"}}) {
    SCOPED_TRACE(c.number);
    retype(screen->phoneNumberView()->textField(), c.number);
    ASSERT_TRUE(drive::tap(screen->nextBtn()));
    EXPECT_EQ(shownMessage(screen->alertLabel()), c.message);
  }
  // The bar button pushes a new login screen instead of popping, giving root, login, registration,
  // login.
  ASSERT_TRUE(drive::tapBarButton("登录"));
  auto stack = showingNavigation()->viewControllers();
  ASSERT_EQ(stack.size(), 4u);
  EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(stack[1]));
  EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(stack[3]));
}

TEST_F(RegistrationTest, Step2ChecksItsFieldsAndTheAgreementGatesFinishing) {
  auto step2 = reachStep2("13700000009");
  ASSERT_TRUE(step2);
  // Step 2's title is Tessaro.
  EXPECT_EQ(step2->title(), "Tessaro");
  // Unticked, "完成" takes no taps.
  EXPECT_FALSE(step2->finishBtn()->isUserInteractionEnabled());
  // Unticked, the button is drawn in grey; ticked, in the red given below.
  EXPECT_EQ(step2->finishBtn()->backgroundColor(), ui::Color::white(0.87));
  ASSERT_TRUE(drive::tap(step2->checkBox()));
  EXPECT_TRUE(step2->checkBox()->isSelected());
  EXPECT_TRUE(step2->finishBtn()->isUserInteractionEnabled());
  EXPECT_EQ(step2->finishBtn()->backgroundColor(), ui::Color::rgb(0.9843, 0.3019, 0.3255));

  struct Case {
    const char* nickname;
    const char* password;
    const char* repeat;
    const char* message;
  };
  // The cases show the check order: nickname first, then the match of the two passwords, so only
  // both empty reach 请输入密码, then the format; letters only, digits only, five characters, 21
  // characters and an underscore are all refused.
  const Case cases[] = {
      {"", "abc123", "abc123", "请输入昵称"},
      {"小红", "abc123", "", "两次输入的密码不一致"},
      {"小红", "", "", "请输入密码"},
      {"小红", "abcdef", "abcdef", "密码格式不正确"},
      {"小红", "123456", "123456", "密码格式不正确"},
      {"小红", "abc12", "abc12", "密码格式不正确"},
      {"小红", "abc123abc123abc123abc", "abc123abc123abc123abc", "密码格式不正确"},
      {"小红", "abc_123", "abc_123", "密码格式不正确"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.nickname) + "/" + c.password + "/" + c.repeat);
    retype(step2->nickName()->textField(), c.nickname);
    retype(step2->loginPassword1()->textField(), c.password);
    retype(step2->loginPassword2()->textField(), c.repeat);
    ASSERT_TRUE(drive::tap(step2->finishBtn()));
    EXPECT_EQ(shownMessage(step2->alertLabel()), c.message);
  }
  // No case sent a registration.
  EXPECT_TRUE(received("register").empty());

  // Unticked again: nothing goes out even with good fields.
  ASSERT_TRUE(drive::tap(step2->checkBox()));
  retype(step2->loginPassword1()->textField(), "abc123");
  retype(step2->loginPassword2()->textField(), "abc123");
  // The tap's result is not asserted, since the unticked button refuses taps.
  drive::tap(step2->finishBtn());
  ASSERT_TRUE(waitForAnswers());
  EXPECT_TRUE(received("register").empty());

  // The agreement text opens the agreement page.
  ASSERT_TRUE(drive::tap(step2->agreementLabel()));
  auto page = std::dynamic_pointer_cast<haldren::InfoDetailController>(topScreen());
  ASSERT_TRUE(page);
  // The agreement page's address is built from the settings' web server.
  EXPECT_EQ(page->url(), settings().webServer + "/wap/agreement/zcdl");
  advance(60);
}

TEST_F(RegistrationTest, RegisterSendsItsKeysThenRegistersTheImAccountAndReturns) {
  // The interface and the model are set so loginIp and machineType in the request are known
  // values.
  haldren::GetDeviceIPAdress::setInterfaceName("lo");
  ui::Device::current().setModel("iPhone");
  auto step2 = reachStep2("13700000009");
  ASSERT_TRUE(step2);
  // The field is edited after the code came: the stored number is registered.
  server().setAnswer("register", ScriptedAnswer::enciphered(answer(
                                     0, sys::Value{{"token", "tok-new"}, {"userId", 10005}})));
  retype(step2->nickName()->textField(), "小红");
  retype(step2->loginPassword1()->textField(), "abc123");
  retype(step2->loginPassword2()->textField(), "abc123");
  ASSERT_TRUE(drive::tap(step2->checkBox()));
  // Success pops back to the login screen that opened registration.
  tapUntil(step2->finishBtn(), [&] { return topScreen() == login_; });

  auto sent = received("register");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].firstDic.dump(), R"({"command":"register","alias":6003})");
  // md5("abc123") = e99a18c428cb38d5f260853678922e03 (openssl dgst -md5), upper case.
  EXPECT_EQ(sent[0].secondDic.dump(),
            R"({"mobileNbr":"13700000009","password":"E99A18C428CB38D5F260853678922E03",)"
            R"("userName":"%E5%B0%8F%E7%BA%A2","loginIp":"127.0.0.1",)"
            R"("loginMac":"02:00:00:00:00:00","registerType":51,"machineType":"iPhone",)"
            R"("phoneVerifyCode":"112233","referenceId":0})");
  auto& defaults = sys::UserDefaults::standard();
  // The token and userId from the answer are stored.
  EXPECT_EQ(defaults.objectForKey("token"), sys::Value("tok-new"));
  EXPECT_EQ(defaults.objectForKey("userId"), sys::Value(10005));
  // The stored session is the new member's, and so is the login number.
  EXPECT_EQ(defaults.stringForKey("username"), "13700000009");
  // The password is kept in the keychain under a key built from the number, and no stored default
  // holds it.
  EXPECT_EQ(sys::Keychain::standard().stringForKey("pwdKey:13700000009"), "abc123");
  EXPECT_FALSE(sys::Keychain::standard().stringForKey("old_password"));
  // The code from step 1 is gone from the keychain after registering.
  EXPECT_FALSE(sys::Keychain::standard().stringForKey("code"));
  EXPECT_EQ(defaults.all().dump().find("abc123"), std::string::npos);
  // Still logged out in this run, the tab shell as it was.
  EXPECT_FALSE(app()->isLogin());
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 2u);

  // The IM calls run asynchronously; the wait lasts until at least three have been made.
  ASSERT_TRUE(waitFor([&] { return imCalls().callKinds().size() >= 3; }));
  EXPECT_EQ(imCalls().callKinds(),
            (std::vector<ImCall>{ImCall::Register, ImCall::Login, ImCall::UpdateMyInfo}));
  // The IM account name is built from the new userId 10005.
  EXPECT_EQ(imCalls().calls()[0].userName, "HDQ10005");
  advance(60);
}

// Asking for a code while logged out leaves the login number of the last
// login as it was.
TEST_F(RegistrationTest, AskingForACodeKeepsTheStoredLoginNumber) {
  // A login number from an earlier login is stored first.
  sys::UserDefaults::standard().setString("username", "13800000001");
  auto step2 = reachStep2("13700000009");
  ASSERT_TRUE(step2);
  // Step 2 carries the number step 1 got the code for.
  EXPECT_EQ(step2->mobileNbr(), "13700000009");
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("username"), "13800000001");
  advance(60);
}

// A nickname another member holds is told as the nickname screen tells it,
// and nothing is registered.
TEST_F(RegistrationTest, ATakenNicknameIsToldBeforeRegistering) {
  auto step2 = reachStep2("13700000009");
  ASSERT_TRUE(step2);
  // The taken answer now serves the nickname check made on finish.
  server().setAnswer("parameterCheck", ScriptedAnswer::enciphered(availability(0)));
  retype(step2->nickName()->textField(), "投资达人");
  retype(step2->loginPassword1()->textField(), "abc123");
  retype(step2->loginPassword2()->textField(), "abc123");
  ASSERT_TRUE(drive::tap(step2->checkBox()));
  const std::size_t before = received("parameterCheck").size();
  // Waits until the check has gone out and sending has ended.
  tapUntil(step2->finishBtn(),
           [&] { return received("parameterCheck").size() > before && !step2->isSending(); });
  EXPECT_EQ(shownMessage(step2->alertLabel()), "该昵称已存在");
  const auto checked = received("parameterCheck").back().secondDic;
  // A nickname check has type 1 and sends the nickname percent-escaped.
  EXPECT_EQ(checked["type"], 1);
  EXPECT_EQ(checked["parameter"], "%E6%8A%95%E8%B5%84%E8%BE%BE%E4%BA%BA");
  EXPECT_TRUE(received("register").empty());
  // After the refusal the button takes taps again.
  EXPECT_TRUE(step2->finishBtn()->isUserInteractionEnabled());
  advance(60);
}

// A number the server refuses to check has its answer: one alert, then the
// get-code button says the number is not right, without asking again.
TEST_F(RegistrationTest, ARefusedCheckIsTheNumbersAnswer) {
  auto screen = openRegistration();
  ASSERT_TRUE(screen);
  // Answer 16 is a refusal, which shows an alert.
  server().setAnswer("parameterCheck", ScriptedAnswer::enciphered(answer(16)));
  typeNumber(*screen, "1370000000x");
  ASSERT_TRUE(alertShown());
  // Taps the alert's first button, whatever its title.
  ASSERT_TRUE(drive::tapAlertButton(drive::topAlert()->buttonTitleAtIndex(0)));
  const std::size_t checks = received("parameterCheck").size();
  // Both taps give the same message with no alert and no new check.
  for (int tap = 0; tap < 2; ++tap) {
    ASSERT_TRUE(drive::tap(screen->getVerifyBtn()));
    EXPECT_EQ(shownMessage(screen->alertLabel()), "请输入正确的手机号码");
    EXPECT_FALSE(alertShown());
  }
  EXPECT_EQ(received("parameterCheck").size(), checks);
  EXPECT_EQ(screen->isAvailableImgView()->image()->name(), "x.png");
  EXPECT_TRUE(received("phoneVerifyCode").empty());
}

TEST_F(RegistrationTest, RefusedOrFailedRegistrationKeepsTheScreenUsable) {
  auto step2 = reachStep2("13700000009");
  ASSERT_TRUE(step2);
  server().setAnswer("register", ScriptedAnswer::enciphered(answer(6)));
  retype(step2->nickName()->textField(), "小红");
  retype(step2->loginPassword1()->textField(), "abc123");
  retype(step2->loginPassword2()->textField(), "abc123");
  ASSERT_TRUE(drive::tap(step2->checkBox()));
  tapUntil(step2->finishBtn(), [&] { return alertShown(); });
  // topAlertText joins title and message with |; here the message is empty.
  EXPECT_EQ(topAlertText(), "验证码错误|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_FALSE(step2->spinner()->isAnimating());
  EXPECT_TRUE(step2->finishBtn()->isUserInteractionEnabled());
  EXPECT_EQ(step2->nickName()->textField()->text(), "小红");
  // A refused registration stores no session.
  EXPECT_FALSE(sys::UserDefaults::standard().contains("token"));

  // From here the connection fails.
  unreachable();
  tapUntil(step2->finishBtn(), [&] { return !step2->isSending(); });
  // The failed connection is told in the screen's alert label.
  EXPECT_EQ(shownMessage(step2->alertLabel()), "网络出现问题");
  EXPECT_TRUE(step2->finishBtn()->isUserInteractionEnabled());
  // Neither failure reached the IM service.
  EXPECT_TRUE(imCalls().calls().empty());
  advance(60);
}

}  // namespace
