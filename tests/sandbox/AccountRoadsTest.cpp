// The account roads end to end: the client's screens against the sandbox.
#include <gtest/gtest.h>

#include "AccountRoadsFixture.h"
#include "account/ChangePasswordViewController.h"
#include "account/ChangePayPswdViewController.h"
#include "account/ConfirmViewController.h"
#include "account/DrawingPswdViewController.h"
#include "account/FinishRegisterViewController.h"
#include "account/ForgetPasswordController.h"
#include "account/ForgetPasswordViewController.h"
#include "account/GetVerifyCodeController.h"
#include "account/MobileViewController.h"
#include "account/NextPasswordController.h"
#include "account/NextViewController.h"
#include "account/PayViewController.h"
#include "account/RealNameViewController.h"
#include "account/RegisterViewController.h"
#include "account/SubmitViewController.h"
#include "funds/AddCardViewController.h"
#include "funds/BankCardViewController.h"
#include "funds/WithdrawViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/im/LocalImClient.h"
#include "projects/MyInvestmentViewController.h"
#include "projects/MyProjectViewController.h"
#include "projects/TransferViewController.h"
#include "support/ui/TableDriver.h"

namespace {

using haldren::SmsStepController;
namespace drive = ui::testing;

using sandboxtest::upperMd5;

class AccountRoadsTest : public sandboxtest::AccountRoadsFixture {
 protected:
  // The code the sandbox texted to `number`, as the member reads it on his
  // phone; with `right` false, one that differs from it in its last digit.
  std::string codeFromPhone(const std::string& number, bool right = true) {
    std::string code = sandbox.textedCode(number);
    EXPECT_EQ(code.size(), 6u) << number;
    if (!right && !code.empty()) code.back() = code.back() == '9' ? '0' : code.back() + 1;
    return code;
  }

  // The forgotten login password's first step, opened from the logged-out
  // login screen, with `number` typed.
  std::shared_ptr<haldren::ForgetPasswordViewController> openForgottenPassword(
      const std::string& number) {
    startLoggedOut();
    auto login = openLoginScreen();
    EXPECT_TRUE(login);
    if (!login) return nullptr;
    EXPECT_TRUE(drive::tap(login->forgetPasswordBtn()));
    auto step1 = std::dynamic_pointer_cast<haldren::ForgetPasswordViewController>(topScreen());
    EXPECT_TRUE(step1) << screenText();
    if (step1) {
      EXPECT_TRUE(drive::type(step1->phoneNumberView()->textField(), number));
    }
    return step1;
  }

  // Asks for the code on an SMS step (the answer brings none: the server
  // checks it) and types the one that came to the member's phone, or a wrong
  // one; then "下一步".
  void passSmsStep(const std::shared_ptr<SmsStepController>& step, bool rightCode = true) {
    tapUntil(step->verificationCodeBtn(), [&] { return step->expectedCode().checkedByServer(); });
    EXPECT_FALSE(step->verifyCode());
    retype(step->textField(), codeFromPhone(haldren::SessionKeys::username(), rightCode));
    ASSERT_TRUE(drive::tap(step->nextBtn()));
  }

  // The payment-password road from its SMS step on top: the code, the new
  // password twice, "交易密码设置成功" answered.
  void setPaymentPassword(const std::shared_ptr<haldren::DrawingPswdViewController>& step,
                          const std::string& password) {
    passSmsStep(step);
    auto form = std::dynamic_pointer_cast<haldren::PayViewController>(topScreen());
    ASSERT_TRUE(form) << screenText();
    retype(form->payPswdView()->textField(), password);
    retype(form->repeatPswdView()->textField(), password);
    tapUntil(form->confirmBtn(), [&] { return alertShown(); });
    ASSERT_EQ(topAlertText(), "交易密码设置成功|");
    ASSERT_TRUE(drive::tapAlertButton("确定"));
    advance(1);
  }

  // The change road from its first step on top: the current password, the
  // new one twice, "修改成功", and the member on the tab's root.
  void changePassword(int pswdType, const std::string& oldPassword,
                      const std::string& newPassword) {
    auto step1 = std::dynamic_pointer_cast<haldren::ChangePasswordViewController>(topScreen());
    ASSERT_TRUE(step1) << screenText();
    EXPECT_EQ(step1->pswdType(), pswdType);
    retype(step1->oldPassword(), oldPassword);
    ASSERT_TRUE(drive::tap(step1->nextBtn()));
    auto step2 = std::dynamic_pointer_cast<haldren::NextViewController>(topScreen());
    ASSERT_TRUE(step2) << screenText();
    retype(step2->fristPassword(), newPassword);
    retype(step2->repeatNewPassword(), newPassword);
    tapUntil(step2->submitBtn(), [&] { return alertShown(); });
    ASSERT_EQ(topAlertText(), "|修改成功");
    ASSERT_TRUE(drive::tapAlertButton("OK"));
    advance(1);
    EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u) << screenText();
  }

  // The forgotten-payment-password road from the settings, the code asked for
  // `number` (the member's own when empty) and typed as it came to that phone
  // (or a wrong one), then the new password twice and "下一步": the step-2
  // screen, its answer shown.
  std::shared_ptr<haldren::NextPasswordController> resetPaymentPassword(const std::string& number,
                                                                        const std::string& password,
                                                                        bool rightCode = true) {
    if (!openSettings() || !drive::tapText("支付密码")) return nullptr;
    auto page = std::dynamic_pointer_cast<haldren::ChangePayPswdViewController>(topScreen());
    if (!page || !drive::tap(page->forgetBtn())) return nullptr;
    auto step1 = std::dynamic_pointer_cast<haldren::ForgetPasswordController>(topScreen());
    if (!step1) return nullptr;
    auto view = step1->forgetView();
    if (!number.empty()) retype(view->usrField(), number);
    const std::string phone = view->usrField()->text();
    tapUntil(view->getVerifyBtn(), [&] { return view->expectedCode().checkedByServer(); });
    if (!drive::type(view->identifyField(), codeFromPhone(phone, rightCode)) ||
        !drive::tap(view->nextBtn())) {
      return nullptr;
    }
    auto step2 = std::dynamic_pointer_cast<haldren::NextPasswordController>(topScreen());
    if (!step2 || !drive::type(step2->nextView()->pwdField1(), password) ||
        !drive::type(step2->nextView()->pwdField2(), password)) {
      return nullptr;
    }
    tapUntil(step2->nextView()->nextBtn(), [&] { return alertShown(); });
    return step2;
  }

  int passwordReset(const std::string& mobile, int pswdType, const std::string& oldPassword,
                    const std::string& newPassword) {
    auto& defaults = sys::UserDefaults::standard();
    auto exchange = sandbox.command("passwordReset", 6006,
                                    {{"token", *defaults.objectForKey("token")},
                                     {"userId", *defaults.objectForKey("userId")},
                                     {"mobileNbr", mobile},
                                     {"pswdType", pswdType},
                                     {"oldPswd", upperMd5(oldPassword)},
                                     {"newPswd", upperMd5(newPassword)}});
    return exchange.answer ? (*exchange.answer)[0].value("returnCode", -1) : -1;
  }
};

TEST_F(AccountRoadsTest, PaymentPasswordSetOnTheFinancingRoadThenChanged) {
  logInThroughSandbox("13900000002", "test2016");
  auto step = openFromOpener<haldren::DrawingPswdViewController>(
      "DrawingPswdViewController", {{"isSetDrawPswd", false}, {"isFinancing", true}});
  ASSERT_TRUE(step);
  setPaymentPassword(step, "135790");
  EXPECT_EQ(topScreen(), opener_);
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("isSetDrawPswd"), sys::Value(1));

  // Set with a lower-case digest, changed with upper-case ones.
  auto page = std::dynamic_pointer_cast<haldren::ChangePayPswdViewController>(
      haldren::ScreenRegistry::create("ChangePayPswdViewController", {{"isSetDrawPswd", true}}));
  push(page);
  ASSERT_TRUE(drive::tap(page->changeBtn()));
  auto step1 = std::dynamic_pointer_cast<haldren::ChangePasswordViewController>(topScreen());
  ASSERT_TRUE(step1);
  retype(step1->oldPassword(), "135790");
  ASSERT_TRUE(drive::tap(step1->nextBtn()));
  auto step2 = std::dynamic_pointer_cast<haldren::NextViewController>(topScreen());
  ASSERT_TRUE(step2);
  retype(step2->fristPassword(), "246802");
  retype(step2->repeatNewPassword(), "246802");
  tapUntil(step2->submitBtn(), [&] { return alertShown(); });
  ASSERT_EQ(topAlertText(), "|修改成功");
  ASSERT_TRUE(drive::tapAlertButton("OK"));
  advance(1);
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);
  // The sandbox holds the new payment password.
  EXPECT_EQ(passwordReset("13900000002", 50, "135790", "000000"), 1012);
  EXPECT_EQ(passwordReset("13900000002", 50, "246802", "000000"), 0);
  advance(60);
}

// The settings' two password rows, walked as a member walks them: a payment
// password set (the member has none), then changed on the page the same row
// opens once the Mine tab has reloaded the record; the login password changed.
TEST_F(AccountRoadsTest, SettingsSetAndChangeThePaymentPasswordAndChangeTheLoginPassword) {
  logInOnTheLoginScreen("13900000002", "test2016");
  ASSERT_TRUE(openSettings());
  ASSERT_TRUE(drive::tapText("支付密码")) << screenText();
  auto step = std::dynamic_pointer_cast<haldren::DrawingPswdViewController>(topScreen());
  ASSERT_TRUE(step) << screenText();
  EXPECT_FALSE(step->isFinancing());
  setPaymentPassword(step, "135790");
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::MineViewController>(topScreen())) << screenText();

  // The record now says a payment password is set: the row opens its page.
  ASSERT_TRUE(openSettings());
  ASSERT_TRUE(drive::tapText("支付密码")) << screenText();
  auto page = std::dynamic_pointer_cast<haldren::ChangePayPswdViewController>(topScreen());
  ASSERT_TRUE(page) << screenText();
  ASSERT_TRUE(drive::tap(page->changeBtn()));
  changePassword(2, "135790", "246802");
  EXPECT_EQ(passwordReset("13900000002", 50, "135790", "000000"), 1012);

  ASSERT_TRUE(openSettings());
  ASSERT_TRUE(drive::tapText("登录密码")) << screenText();
  changePassword(1, "test2016", "fresh2016");
  EXPECT_TRUE(app()->isLogin());
  EXPECT_FALSE(sandbox.login("13900000002", "test2016"));
  EXPECT_TRUE(sandbox.login("13900000002", "fresh2016"));
  EXPECT_EQ(passwordReset("13900000002", 50, "246802", "000000"), 0);
  advance(60);
}

TEST_F(AccountRoadsTest, RealNameApplicationGoesUnderReview) {
  logInThroughSandbox("13900000002", "test2016");
  auto step = openFromOpener<haldren::GetVerifyCodeController>("GetVerifyCodeController", {});
  ASSERT_TRUE(step);
  passSmsStep(step);
  auto form = std::dynamic_pointer_cast<haldren::RealNameViewController>(topScreen());
  ASSERT_TRUE(form);
  ASSERT_TRUE(drive::type(form->nameText(), "赵六"));
  ASSERT_TRUE(drive::type(form->IDcardText(), "110101199001010033"));
  tapUntil(form->submitBtn(), [&] { return alertShown(); });
  ASSERT_EQ(topAlertText(), "|提交成功，正在审核");
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("isCheck"), sys::Value(50));
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  advance(1);
  EXPECT_EQ(showingNavigation()->viewControllers().size(), 1u);

  auto& defaults = sys::UserDefaults::standard();
  auto info = sandbox.command(
      "userInfo", 6030,
      {{"token", *defaults.objectForKey("token")}, {"userId", *defaults.objectForKey("userId")}});
  ASSERT_TRUE(info.answer);
  EXPECT_EQ((*info.answer)[1]["isCheck"], 50);
  EXPECT_EQ((*info.answer)[1]["realName"], "赵六");
  advance(60);
}

// The transfer screen sends a member whose application was refused to the
// real-name road, which ends back on the transfer screen; the screen then
// finds the application under review.
TEST_F(AccountRoadsTest, RealNameRoadFromTheTransferScreenEndsOnIt) {
  logInThroughSandbox("18600000004", "qwe456");
  sys::RunLoop::main().turn([&] { app()->sendNotification({{"type", 5}}); });
  drain();
  auto investments = std::dynamic_pointer_cast<haldren::MyInvestmentViewController>(topScreen());
  ASSERT_TRUE(investments) << screenText();
  auto running = investments->pages()[0];
  ASSERT_TRUE(waitFor([&] { return !running->data().empty(); })) << screenText();
  ASSERT_EQ(running->data()[0]->projectId(), 2002);
  ASSERT_TRUE(drive::tapRow(running->tableView(), {0, 0})) << drive::listError();
  auto page = std::dynamic_pointer_cast<haldren::MyProjectViewController>(topScreen());
  ASSERT_TRUE(page) << screenText();
  ASSERT_TRUE(waitFor([&] { return page->isCanTransfer(); })) << screenText();
  ASSERT_TRUE(drive::tap(page->transferButton()));
  auto transfer = std::dynamic_pointer_cast<haldren::TransferViewController>(topScreen());
  ASSERT_TRUE(transfer) << screenText();
  ASSERT_TRUE(drive::type(transfer->textField1(), "100"));
  ASSERT_TRUE(drive::type(transfer->textField2(), "10"));
  ASSERT_TRUE(drive::tap(transfer->checkmark()));
  ASSERT_TRUE(drive::tap(transfer->transferBtn())) << drive::lastError();
  ASSERT_EQ(topAlertText(), "实名认证失败|");
  ASSERT_TRUE(drive::tapAlertButton("去认证"));
  drain();
  auto step = std::dynamic_pointer_cast<haldren::GetVerifyCodeController>(topScreen());
  ASSERT_TRUE(step) << screenText();
  EXPECT_TRUE(step->isFinancing());
  passSmsStep(step);
  auto form = std::dynamic_pointer_cast<haldren::RealNameViewController>(topScreen());
  ASSERT_TRUE(form) << screenText();
  ASSERT_TRUE(drive::type(form->nameText(), "张建国"));
  ASSERT_TRUE(drive::type(form->IDcardText(), "440101197503030033"));
  tapUntil(form->submitBtn(), [&] { return alertShown(); });
  ASSERT_EQ(topAlertText(), "|提交成功，正在审核");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  advance(1);
  EXPECT_EQ(topScreen(), transfer) << screenText();
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("isCheck"), sys::Value(50));
  ASSERT_TRUE(drive::tap(transfer->transferBtn())) << drive::lastError();
  EXPECT_EQ(topAlertText(), "实名认证审核中|");
  advance(60);
}

TEST_F(AccountRoadsTest, ForgottenPaymentPasswordIsResetAndTheShellRebuilt) {
  logInOnTheLoginScreen("13800000001", "abc123");
  auto oldShell = root();
  ASSERT_TRUE(resetPaymentPassword("", "777777")) << screenText();
  ASSERT_EQ(topAlertText(), "|修改成功，请记住您的新密码");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  drain();
  EXPECT_NE(root(), oldShell);
  EXPECT_EQ(passwordReset("13800000001", 50, "123456", "000000"), 1012);
  EXPECT_EQ(passwordReset("13800000001", 50, "777777", "000000"), 0);
  advance(60);
}

// The number on the reset road can be edited: even with the code that came
// to that number's phone, the server refuses to reset another member's
// payment password, as the session names whose it is.
TEST_F(AccountRoadsTest, AnotherMembersPaymentPasswordCannotBeReset) {
  logInOnTheLoginScreen("15800000003", "haldren88");
  auto step2 = resetPaymentPassword("13800000001", "777777");
  ASSERT_TRUE(step2) << screenText();
  EXPECT_EQ(topAlertText(), "用户没有权限|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(topScreen(), step2);
  // 13800000001's payment password is still his own.
  auto owner = sandbox.login("13800000001", "abc123");
  ASSERT_TRUE(owner);
  auto check = sandbox.command("passwordReset", 6006,
                               {{"token", owner->first},
                                {"userId", owner->second},
                                {"mobileNbr", "13800000001"},
                                {"pswdType", 50},
                                {"oldPswd", upperMd5("777777")},
                                {"newPswd", upperMd5("000000")}});
  ASSERT_TRUE(check.answer);
  EXPECT_EQ((*check.answer)[0].value("returnCode", -1), 1012);
  advance(60);
}

TEST_F(AccountRoadsTest, RegistrationThenARestartLogsTheNewMemberIn) {
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  const auto shell = root();
  ASSERT_TRUE(drive::tapText("更多"));
  ASSERT_TRUE(drive::tapText("登录"));
  auto login = std::dynamic_pointer_cast<haldren::LoginViewController>(topScreen());
  ASSERT_TRUE(login);
  ASSERT_TRUE(drive::tapBarButton("注册"));
  auto step1 = std::dynamic_pointer_cast<haldren::RegisterViewController>(topScreen());
  ASSERT_TRUE(step1);

  // A taken number first, then a free one.
  auto numberField = step1->phoneNumberView()->textField();
  ASSERT_TRUE(drive::type(numberField, "13800000001"));
  ASSERT_TRUE(waitFor([&] { return step1->availability().answeredNumber().has_value(); }));
  EXPECT_FALSE(step1->availability().isAvailble());
  retype(numberField, "13700000009");
  ASSERT_TRUE(waitFor([&] { return step1->availability().answeredNumber() == "13700000009"; }));
  EXPECT_TRUE(step1->availability().isAvailble());
  tapUntil(step1->getVerifyBtn(), [&] { return step1->expectedCode().checkedByServer(); });
  ASSERT_TRUE(drive::type(step1->verifyView()->textField(), codeFromPhone("13700000009")));
  ASSERT_TRUE(drive::tap(step1->nextBtn()));
  auto step2 = std::dynamic_pointer_cast<haldren::FinishRegisterViewController>(topScreen());
  ASSERT_TRUE(step2);
  ASSERT_TRUE(drive::type(step2->nickName()->textField(), "小红"));
  ASSERT_TRUE(drive::type(step2->loginPassword1()->textField(), "newbie1"));
  ASSERT_TRUE(drive::type(step2->loginPassword2()->textField(), "newbie1"));
  ASSERT_TRUE(drive::tap(step2->checkBox()));
  tapUntil(step2->finishBtn(), [&] { return topScreen() == login; });
  // Logged out in this run: the same tab shell.
  EXPECT_FALSE(app()->isLogin());
  EXPECT_EQ(root(), shell);
  ASSERT_TRUE(waitFor([&] { return imClient().isLoggedIn(); }));
  EXPECT_EQ(imCalls().calls()[0].userName, "HDQ10005");

  // The next start checks the stored token with the sandbox and logs in.
  login.reset();
  step1.reset();
  step2.reset();
  restart();
  launchReturning();
  ASSERT_TRUE(waitFor([&] { return app()->isLogin(); }, 10));
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  drain();
  EXPECT_TRUE(drive::isShown("我的")) << screenText();
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("userId"), sys::Value(10005));
  advance(60);
}

TEST_F(AccountRoadsTest, ForgottenLoginPasswordThenALoginWithTheNewOne) {
  launchReturning();
  ASSERT_TRUE(waitForRoot<haldren::MainViewController>());
  ASSERT_TRUE(drive::tapText("更多"));
  ASSERT_TRUE(drive::tapText("登录"));
  auto login = std::dynamic_pointer_cast<haldren::LoginViewController>(topScreen());
  ASSERT_TRUE(login);
  ASSERT_TRUE(drive::tap(login->forgetPasswordBtn()));
  auto step1 = std::dynamic_pointer_cast<haldren::ForgetPasswordViewController>(topScreen());
  ASSERT_TRUE(step1);
  ASSERT_TRUE(drive::type(step1->phoneNumberView()->textField(), "13900000002"));
  tapUntil(step1->getVerifyBtn(), [&] { return step1->expectedCode().checkedByServer(); });
  ASSERT_TRUE(drive::type(step1->verifyView()->textField(), codeFromPhone("13900000002")));
  ASSERT_TRUE(drive::tap(step1->nextBtn()));
  auto step2 = std::dynamic_pointer_cast<haldren::SubmitViewController>(topScreen());
  ASSERT_TRUE(step2);
  ASSERT_TRUE(drive::type(step2->loginPassword1()->textField(), "fresh99"));
  ASSERT_TRUE(drive::type(step2->loginPassword2()->textField(), "fresh99"));
  tapUntil(step2->submitBtn(), [&] { return topScreen() == login; });

  // Set with a lower-case digest, used with the upper-case one of the login.
  retype(login->phoneNumberView()->textField(), "13900000002");
  retype(login->passWordView()->textField(), "fresh99");
  tapUntil(login->loginBtn(), [&] { return app()->isLogin(); });
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("userId"), sys::Value(10002));
  advance(60);
}

TEST_F(AccountRoadsTest, NumberChangeMovesTheAccountAndKeepsTheAvatar) {
  logInOnTheLoginScreen("13800000001", "abc123");
  auto& defaults = sys::UserDefaults::standard();
  ASSERT_TRUE(openAccountPage());
  // The Mine tab stored the avatar's address under the number.
  const auto avatar = defaults.stringForKey("myheadId13800000001");
  ASSERT_TRUE(avatar && !avatar->empty());
  ASSERT_TRUE(drive::tapText("手机认证")) << screenText();
  auto first = std::dynamic_pointer_cast<haldren::MobileViewController>(topScreen());
  ASSERT_TRUE(first) << screenText();
  EXPECT_TRUE(drive::isShown("13800000001"));
  ASSERT_TRUE(drive::tap(first->changeBtn()));
  auto confirm = std::dynamic_pointer_cast<haldren::ConfirmViewController>(topScreen());
  ASSERT_TRUE(confirm);
  ASSERT_TRUE(drive::type(confirm->phoneNumberView()->textField(), "13700000008"));
  ASSERT_TRUE(waitFor([&] { return confirm->availability().answeredNumber().has_value(); }));
  tapUntil(confirm->getVerifyBtn(), [&] { return confirm->expectedCode().checkedByServer(); });
  ASSERT_TRUE(drive::type(confirm->verifyView()->textField(), codeFromPhone("13700000008")));
  tapUntil(confirm->confirmBtn(), [&] { return alertShown(); });
  ASSERT_EQ(topAlertText(), "|换绑成功");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  advance(1);
  EXPECT_EQ(defaults.stringForKey("username"), "13700000008");
  EXPECT_EQ(defaults.stringForKey("myheadId13700000008"), avatar);
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::MineViewController>(topScreen())) << screenText();

  auto info = sandbox.command(
      "userInfo", 6030,
      {{"token", *defaults.objectForKey("token")}, {"userId", *defaults.objectForKey("userId")}});
  ASSERT_TRUE(info.answer);
  EXPECT_EQ((*info.answer)[1]["mobileNbr"], "13700000008");
  EXPECT_FALSE(sandbox.login("13800000001", "abc123"));
  EXPECT_TRUE(sandbox.login("13700000008", "abc123"));
  // The account page shows the number the record now carries.
  ASSERT_TRUE(openAccountPage());
  EXPECT_TRUE(drive::isShown("13700000008")) << screenText();
  advance(60);
}

// A wrong code: the code screen lets it go on (the answer brought no code to
// compare with), and the road's last command is refused with 6: its alert
// "验证码错误", the member still on that screen with what he typed, and
// nothing changed on the server. Where the member then types the code that
// came, the road goes through.

TEST_F(AccountRoadsTest, WrongCodeOnTheRegistrationIsRefusedOnItsLastStep) {
  startLoggedOut();
  auto login = openLoginScreen();
  ASSERT_TRUE(login);
  ASSERT_TRUE(drive::tapBarButton("注册"));
  auto step1 = std::dynamic_pointer_cast<haldren::RegisterViewController>(topScreen());
  ASSERT_TRUE(step1);
  ASSERT_TRUE(drive::type(step1->phoneNumberView()->textField(), "13700000009"));
  ASSERT_TRUE(waitFor([&] { return step1->availability().answeredNumber().has_value(); }));
  tapUntil(step1->getVerifyBtn(), [&] { return step1->expectedCode().checkedByServer(); });
  ASSERT_TRUE(drive::type(step1->verifyView()->textField(), codeFromPhone("13700000009", false)));
  ASSERT_TRUE(drive::tap(step1->nextBtn()));
  auto step2 = std::dynamic_pointer_cast<haldren::FinishRegisterViewController>(topScreen());
  ASSERT_TRUE(step2) << screenText();
  ASSERT_TRUE(drive::type(step2->nickName()->textField(), "小红"));
  ASSERT_TRUE(drive::type(step2->loginPassword1()->textField(), "newbie1"));
  ASSERT_TRUE(drive::type(step2->loginPassword2()->textField(), "newbie1"));
  ASSERT_TRUE(drive::tap(step2->checkBox()));
  tapUntil(step2->finishBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "验证码错误|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(topScreen(), step2);
  EXPECT_EQ(step2->nickName()->textField()->text(), "小红");
  EXPECT_TRUE(step2->finishBtn()->isUserInteractionEnabled());
  EXPECT_FALSE(sandbox.login("13700000009", "newbie1"));
  advance(60);
}

// A code asked for again sooner than the sandbox sends one for the number
// and road: the member sees "帐户功能受限制" and no second text comes; once
// the sandbox's clock has moved on, the next request brings one.
TEST_F(AccountRoadsTest, ACodeAskedForTooSoonIsRefusedWithItsAlert) {
  auto step1 = openForgottenPassword("13900000002");
  ASSERT_TRUE(step1);
  auto texts = [&] { return sandbox.inbox("13900000002")["messages"].size(); };
  tapUntil(step1->getVerifyBtn(), [&] { return texts() == 1; });
  ASSERT_TRUE(waitForAnswers());
  drain();
  // The count-down has run out on the client; the sandbox's minute has not.
  advance(60);
  tapUntil(step1->getVerifyBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "帐户功能受限制|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(texts(), 1u);
  advance(60);
  sandbox.passCodeTime(60);
  tapUntil(step1->getVerifyBtn(), [&] { return texts() == 2; });
  ASSERT_TRUE(waitForAnswers());
  drain();
  EXPECT_FALSE(alertShown());
  advance(60);
}

// Wrong passwords in a row make a number's logins from their address wait:
// the login screen there shows that refusal as any other, with its alert
// "帐户功能受限制", and the member stays logged out on it with what he typed;
// once the wait is over the same tap logs him in.
TEST_F(AccountRoadsTest, ALoginDuringTheWaitOfWrongPasswordsShowsItsAlert) {
  startLoggedOut();
  auto login = openLoginScreen();
  ASSERT_TRUE(login);
  retype(login->phoneNumberView()->textField(), "13900000002");
  retype(login->passWordView()->textField(), "test2016");
  for (int k = 1; k <= 5; ++k) {
    EXPECT_FALSE(sandbox.login("13900000002", "guess" + std::to_string(k))) << k;
  }
  tapUntil(login->loginBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "帐户功能受限制|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_FALSE(app()->isLogin());
  EXPECT_EQ(topScreen(), login);
  EXPECT_EQ(login->passWordView()->textField()->text(), "test2016");

  sandbox.passCodeTime(60);
  tapUntil(login->loginBtn(), [&] { return app()->isLogin(); });
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("userId"), sys::Value(10002));
  advance(60);
}

// A stranger at another address who has made his own logins of the number
// wait leaves the member's login screen as it was: its first tap logs him in,
// with no alert.
TEST_F(AccountRoadsTest, AStrangersWrongPasswordsFromAnotherAddressLeaveTheLoginScreenWorking) {
  startLoggedOut();
  auto login = openLoginScreen();
  ASSERT_TRUE(login);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_FALSE(sandbox.login("13900000002", "guess" + std::to_string(k), "127.0.0.2")) << k;
  }
  EXPECT_FALSE(sandbox.login("13900000002", "test2016", "127.0.0.2")) << "his own address waits";
  retype(login->phoneNumberView()->textField(), "13900000002");
  retype(login->passWordView()->textField(), "test2016");
  tapUntil(login->loginBtn(), [&] { return app()->isLogin() || alertShown(); });
  EXPECT_FALSE(alertShown()) << topAlertText();
  EXPECT_TRUE(app()->isLogin());
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("userId"), sys::Value(10002));
  advance(60);
}

TEST_F(AccountRoadsTest, WrongCodeForTheForgottenLoginPasswordIsRefusedOnItsLastStep) {
  auto step1 = openForgottenPassword("13900000002");
  ASSERT_TRUE(step1);
  tapUntil(step1->getVerifyBtn(), [&] { return step1->expectedCode().checkedByServer(); });
  ASSERT_TRUE(drive::type(step1->verifyView()->textField(), codeFromPhone("13900000002", false)));
  ASSERT_TRUE(drive::tap(step1->nextBtn()));
  auto step2 = std::dynamic_pointer_cast<haldren::SubmitViewController>(topScreen());
  ASSERT_TRUE(step2) << screenText();
  ASSERT_TRUE(drive::type(step2->loginPassword1()->textField(), "fresh99"));
  ASSERT_TRUE(drive::type(step2->loginPassword2()->textField(), "fresh99"));
  tapUntil(step2->submitBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "验证码错误|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(topScreen(), step2);
  EXPECT_EQ(step2->loginPassword1()->textField()->text(), "fresh99");
  EXPECT_FALSE(sandbox.login("13900000002", "fresh99"));
  EXPECT_TRUE(sandbox.login("13900000002", "test2016"));

  // Back on step 1 the member types the code that came; the reset goes through.
  ASSERT_TRUE(drive::tapBack());
  advance(1);
  ASSERT_EQ(topScreen(), step1) << screenText();
  retype(step1->verifyView()->textField(), codeFromPhone("13900000002"));
  ASSERT_TRUE(drive::tap(step1->nextBtn()));
  auto again = std::dynamic_pointer_cast<haldren::SubmitViewController>(topScreen());
  ASSERT_TRUE(again) << screenText();
  ASSERT_TRUE(drive::type(again->loginPassword1()->textField(), "fresh99"));
  ASSERT_TRUE(drive::type(again->loginPassword2()->textField(), "fresh99"));
  tapUntil(again->submitBtn(), [&] {
    return std::dynamic_pointer_cast<haldren::LoginViewController>(topScreen()) != nullptr;
  });
  EXPECT_TRUE(sandbox.login("13900000002", "fresh99"));
  advance(60);
}

TEST_F(AccountRoadsTest, WrongCodeForTheForgottenPaymentPasswordIsRefusedOnItsLastStep) {
  logInOnTheLoginScreen("13800000001", "abc123");
  auto step2 = resetPaymentPassword("", "777777", false);
  ASSERT_TRUE(step2) << screenText();
  EXPECT_EQ(topAlertText(), "验证码错误|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(topScreen(), step2);
  EXPECT_EQ(step2->nextView()->pwdField1()->text(), "777777");
  EXPECT_EQ(passwordReset("13800000001", 50, "777777", "000000"), 1012);
  advance(60);
}

TEST_F(AccountRoadsTest, WrongCodeForThePaymentPasswordIsRefusedOnTheForm) {
  logInThroughSandbox("13900000002", "test2016");
  auto step = openFromOpener<haldren::DrawingPswdViewController>(
      "DrawingPswdViewController", {{"isSetDrawPswd", false}, {"isFinancing", true}});
  ASSERT_TRUE(step);
  passSmsStep(step, false);
  auto form = std::dynamic_pointer_cast<haldren::PayViewController>(topScreen());
  ASSERT_TRUE(form) << screenText();
  retype(form->payPswdView()->textField(), "135790");
  retype(form->repeatPswdView()->textField(), "135790");
  tapUntil(form->confirmBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "验证码错误|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(topScreen(), form);
  EXPECT_EQ(form->payPswdView()->textField()->text(), "135790");
  EXPECT_NE(sys::UserDefaults::standard().objectForKey("isSetDrawPswd"), sys::Value(1));

  // Back on the SMS step the member types the code that came to his phone.
  ASSERT_TRUE(drive::tapBack());
  advance(1);
  ASSERT_EQ(topScreen(), step) << screenText();
  retype(step->textField(), codeFromPhone("13900000002"));
  ASSERT_TRUE(drive::tap(step->nextBtn()));
  auto again = std::dynamic_pointer_cast<haldren::PayViewController>(topScreen());
  ASSERT_TRUE(again) << screenText();
  retype(again->payPswdView()->textField(), "135790");
  retype(again->repeatPswdView()->textField(), "135790");
  tapUntil(again->confirmBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "交易密码设置成功|");
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("isSetDrawPswd"), sys::Value(1));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  advance(1);
  EXPECT_EQ(topScreen(), opener_) << screenText();
  advance(60);
}

TEST_F(AccountRoadsTest, WrongCodeForTheRealNameIsRefusedOnTheForm) {
  logInThroughSandbox("13900000002", "test2016");
  auto step = openFromOpener<haldren::GetVerifyCodeController>("GetVerifyCodeController", {});
  ASSERT_TRUE(step);
  passSmsStep(step, false);
  auto form = std::dynamic_pointer_cast<haldren::RealNameViewController>(topScreen());
  ASSERT_TRUE(form) << screenText();
  ASSERT_TRUE(drive::type(form->nameText(), "赵六"));
  ASSERT_TRUE(drive::type(form->IDcardText(), "110101199001010033"));
  tapUntil(form->submitBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "验证码错误|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(topScreen(), form);
  EXPECT_EQ(form->nameText()->text(), "赵六");
  EXPECT_NE(sys::UserDefaults::standard().objectForKey("isCheck"), sys::Value(50));
  auto& defaults = sys::UserDefaults::standard();
  auto info = sandbox.command(
      "userInfo", 6030,
      {{"token", *defaults.objectForKey("token")}, {"userId", *defaults.objectForKey("userId")}});
  ASSERT_TRUE(info.answer);
  EXPECT_EQ((*info.answer)[1]["isCheck"], 48);
  advance(60);
}

TEST_F(AccountRoadsTest, WrongCodeForANewNumberIsRefusedAndTheRightOneTypedNext) {
  logInOnTheLoginScreen("13800000001", "abc123");
  ASSERT_TRUE(openAccountPage());
  ASSERT_TRUE(drive::tapText("手机认证")) << screenText();
  auto first = std::dynamic_pointer_cast<haldren::MobileViewController>(topScreen());
  ASSERT_TRUE(first) << screenText();
  ASSERT_TRUE(drive::tap(first->changeBtn()));
  auto confirm = std::dynamic_pointer_cast<haldren::ConfirmViewController>(topScreen());
  ASSERT_TRUE(confirm);
  ASSERT_TRUE(drive::type(confirm->phoneNumberView()->textField(), "13700000008"));
  ASSERT_TRUE(waitFor([&] { return confirm->availability().answeredNumber().has_value(); }));
  tapUntil(confirm->getVerifyBtn(), [&] { return confirm->expectedCode().checkedByServer(); });
  ASSERT_TRUE(drive::type(confirm->verifyView()->textField(), codeFromPhone("13700000008", false)));
  tapUntil(confirm->confirmBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "验证码错误|");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(topScreen(), confirm);
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("username"), "13800000001");
  EXPECT_TRUE(sandbox.login("13800000001", "abc123"));

  // On the same screen the member types the code that came; the number moves.
  retype(confirm->verifyView()->textField(), codeFromPhone("13700000008"));
  tapUntil(confirm->confirmBtn(), [&] { return alertShown(); });
  EXPECT_EQ(topAlertText(), "|换绑成功");
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("username"), "13700000008");
  EXPECT_TRUE(sandbox.login("13700000008", "abc123"));
  advance(60);
}

// A sandbox that approves real-name applications (--approve-real-names).
class ApprovingAccountRoadsTest : public AccountRoadsTest {
 protected:
  std::vector<std::string> sandboxFlags() const override { return {"--approve-real-names"}; }

  // From the Mine tab: the account page's real-name row ("未认证"), its SMS
  // step and the form; "提交成功，正在审核" leads back to the Mine tab.
  void applyForRealName(const std::string& name, const std::string& idCard) {
    ASSERT_TRUE(openAccountPage());
    EXPECT_TRUE(drive::isShown("未认证")) << screenText();
    ASSERT_TRUE(drive::tapText("实名认证"));
    auto step = std::dynamic_pointer_cast<haldren::GetVerifyCodeController>(topScreen());
    ASSERT_TRUE(step) << screenText();
    passSmsStep(step);
    auto form = std::dynamic_pointer_cast<haldren::RealNameViewController>(topScreen());
    ASSERT_TRUE(form) << screenText();
    ASSERT_TRUE(drive::type(form->nameText(), name));
    ASSERT_TRUE(drive::type(form->IDcardText(), idCard));
    tapUntil(form->submitBtn(), [&] { return alertShown(); });
    ASSERT_EQ(topAlertText(), "|提交成功，正在审核");
    ASSERT_TRUE(drive::tapAlertButton("确认"));
    advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<haldren::MineViewController>(topScreen()))
        << screenText();
  }
};

// The account page's real-name row: the application goes under review, and
// the Mine tab's next load of the record, approved by the sandbox, makes the
// row read "已认证" and open the name and number read-only.
TEST_F(ApprovingAccountRoadsTest, RealNameFromTheAccountPageIsApprovedOnTheNextRecordLoad) {
  logInOnTheLoginScreen("13900000002", "test2016");
  applyForRealName("赵六", "11010119900101003X");

  ASSERT_TRUE(openAccountPage());
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("isCheck"), sys::Value(49));
  EXPECT_TRUE(drive::isShown("已认证")) << screenText();
  ASSERT_TRUE(drive::tapText("实名认证"));
  auto shown = std::dynamic_pointer_cast<haldren::RealNameViewController>(topScreen());
  ASSERT_TRUE(shown) << screenText();
  EXPECT_TRUE(shown->isCheck());
  EXPECT_TRUE(drive::isShown("赵六")) << screenText();
  EXPECT_TRUE(drive::isShown("1*****************")) << "the number masked";
  EXPECT_FALSE(drive::isShown("11010119900101003X"));
  advance(60);
}

// The withdraw screen's road to a payment password, as a member without one
// walks it: verified through the account page, a card bound in his real
// name, "提现" of part of his balance stops at "未设置交易密码"; "去设置" sets
// one (SMS step, then the form) and ends back on the withdraw screen with the
// card and the amount kept, where the new password takes the money out.
TEST_F(ApprovingAccountRoadsTest, WithdrawalWithoutAPaymentPasswordSetsOneAndReturnsToIt) {
  logInOnTheLoginScreen("13900000002", "test2016");
  applyForRealName("赵六", "11010119900101003X");
  auto mine = mineTab();
  ASSERT_TRUE(mine);
  ASSERT_EQ(sys::UserDefaults::standard().objectForKey("isCheck"), sys::Value(49));
  ASSERT_EQ(sys::UserDefaults::standard().objectForKey("isSetDrawPswd"), sys::Value(0));
  ASSERT_TRUE(waitFor([&] { return mine->mineTableView()->currentAssetsText() == "5000.00"; }))
      << screenText();

  // "银行卡" → "+": the holder is the approved real name.
  ASSERT_TRUE(drive::tapText("银行卡")) << drive::lastError();
  advance(1);
  auto cards = std::dynamic_pointer_cast<haldren::BankCardViewController>(topScreen());
  ASSERT_TRUE(cards) << screenText();
  ASSERT_TRUE(waitFor([&] { return !cards->indicator()->isAnimating(); }, 10));
  EXPECT_TRUE(cards->bankCardDatas().empty());
  ASSERT_TRUE(drive::tap(cards->navigationItem()->rightBarButtonItem()->customView()));
  advance(1);
  auto add = std::dynamic_pointer_cast<haldren::AddCardViewController>(topScreen());
  ASSERT_TRUE(add) << screenText();
  EXPECT_TRUE(drive::isShown("赵六")) << screenText();
  ASSERT_TRUE(drive::tapText("选择开户银行"));
  advance(1);
  ASSERT_TRUE(drive::tapText("中国建设银行")) << screenText();
  advance(1);
  ASSERT_EQ(topScreen(), add);
  ASSERT_TRUE(drive::type(add->textField(), "6217000123456789019"));
  tapUntil(add->sureBtn(), [&] { return alertShown(); });
  ASSERT_EQ(topAlertText(), "|绑定成功");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  advance(1);
  ASSERT_EQ(topScreen(), mine) << screenText();

  // "提现": the card, 100.50 of the 5000.00, "确认".
  ASSERT_TRUE(waitFor([&] { return !mine->indicator()->isAnimating(); }, 10));
  ASSERT_TRUE(drive::tapText("提现")) << drive::lastError();
  advance(1);
  auto withdraw = std::dynamic_pointer_cast<haldren::WithdrawViewController>(topScreen());
  ASSERT_TRUE(withdraw) << screenText();
  EXPECT_TRUE(drive::isShown("5000.00元")) << screenText();
  ASSERT_TRUE(drive::tapText("请选择银行卡")) << drive::lastError();
  advance(1);
  auto picker = std::dynamic_pointer_cast<haldren::ChooseViewController>(topScreen());
  ASSERT_TRUE(picker) << screenText();
  ASSERT_TRUE(waitFor([&] { return picker->bankCardDatas().size() == 1; }, 10));
  drive::settle();
  ASSERT_TRUE(drive::tapRow(picker->tableView(), {0, 0})) << drive::listError();
  advance(1);
  ASSERT_EQ(topScreen(), withdraw);
  ASSERT_TRUE(drive::type(withdraw->textField(), "100.50"));
  ASSERT_TRUE(drive::tap(withdraw->sureButton()));
  ASSERT_EQ(topAlertText(), "未设置交易密码|");
  EXPECT_FALSE(withdraw->payView());

  // "去设置": the SMS step and the form, then back on the withdraw screen.
  ASSERT_TRUE(drive::tapAlertButton("去设置"));
  advance(1);
  auto step = std::dynamic_pointer_cast<haldren::DrawingPswdViewController>(topScreen());
  ASSERT_TRUE(step) << screenText();
  EXPECT_TRUE(step->isFinancing());
  setPaymentPassword(step, "135790");
  ASSERT_EQ(topScreen(), withdraw) << screenText();
  EXPECT_EQ(withdraw->isSetDrawPswd(), 1);
  ASSERT_TRUE(withdraw->model());
  EXPECT_EQ(withdraw->model()->accountText(), "6217000123456789019");
  EXPECT_EQ(withdraw->textField()->text(), "100.50");

  // "确认" again: the pop-up takes the new password; the balance falls.
  ASSERT_TRUE(drive::tap(withdraw->sureButton()));
  ASSERT_TRUE(withdraw->payView()) << topAlertText();
  ASSERT_TRUE(drive::type(withdraw->payView()->field(), "135790"));
  ASSERT_TRUE(waitFor([&] { return alertShown(); }, 10)) << screenText();
  ASSERT_EQ(topAlertText(), "|提现成功");
  ASSERT_TRUE(drive::tapAlertButton("确认"));
  advance(1);
  ASSERT_EQ(topScreen(), mine) << screenText();
  ASSERT_TRUE(waitFor([&] { return mine->mineTableView()->currentAssetsText() == "4899.50"; }, 10))
      << screenText();
  advance(60);
}

}  // namespace
