/*
 * Runs step 1 of the forgotten login password road. viewDidLoad builds the number and code rows,
 * ties the get-code button to a countdown and adds "下一步". getVerifyAction checks the number,
 * starts the countdown and requests a kLoginPassword code, and its answer reaches codeAnswered,
 * which records it in expected_ and keeps the number it was requested for in codeNumber_.
 * nextAction checks the typed code against expected_, stores what toSend gives under
 * SessionKeys::kCode and pushes SubmitViewController with codeNumber_ and the opener. Until an
 * answer arrives codeNumber_ is empty, so step 2 would get "".
 */
#include "account/ForgetPasswordViewController.h"

#include "account/AccountText.h"
#include "account/PhoneVerifyCode.h"
#include "account/SessionKeys.h"
#include "account/SubmitViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/views/Screen.h"
#include "shell/utilities/GetDeviceIPAdress.h"

namespace haldren {

ForgetPasswordViewController::ForgetPasswordViewController()
    : countDown_(CodeCountDown::TitleForm::seconds, CodeCountDown::Looks::switched) {}

void ForgetPasswordViewController::viewDidLoad() {
  AccountFormController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle("忘记登录密码");

  rows_ = addCodeRows("输入注册手机号", "确定验证码");
  rows_.codeButton->addTarget(this, &ForgetPasswordViewController::getVerifyAction,
                              ui::ControlEvent::TouchUpInside);
  countDown_.attach(rows_.codeButton);

  nextBtn_ = std::make_shared<BaseButton>(ui::Rect((W - 180) / 2, 224, 180, 40), "u15add_card.png",
                                          "下一步", 17);
  nextBtn_->addTarget(this, &ForgetPasswordViewController::nextAction,
                      ui::ControlEvent::TouchUpInside);
  view()->addSubview(nextBtn_);

  addAlertLabel();
  useBackTitle();
}

void ForgetPasswordViewController::viewWillAppear(bool animated) {
  AccountFormController::viewWillAppear(animated);
  // The road returns to the login screen it was opened from.
  rememberOpener();
}

void ForgetPasswordViewController::getVerifyAction() {
  closeKeyboard();
  const std::string number = rows_.numberRow->textField()->text();
  if (number.empty()) {
    showMessage(kNumberEmpty);
    return;
  }
  if (!GetDeviceIPAdress::isValidatePhone(number)) {
    showMessage(kBadNumber);
    return;
  }
  // The countdown starts before the request goes out, and the failure callback is empty, so a
  // failed request leaves expected_ and codeNumber_ as they were.
  countDown_.start();
  // The callback holds `screen` rather than `this` and captures `number` by value, so the answer
  // is paired with the number it was requested for even if the field has changed since.
  auto screen = self<ForgetPasswordViewController>();
  PhoneVerifyCode::request(
      number, PhoneVerifyCode::kLoginPassword,
      [screen, number](const std::optional<std::string>& code) {
        screen->codeAnswered(number, code);
      },
      [] {});
}

void ForgetPasswordViewController::codeAnswered(const std::string& number,
                                                const std::optional<std::string>& code) {
  // Step 2 resets the password of the number the code was sent to, whatever
  // the field holds by then. The stored login number is a login's to write.
  expected_.answered(code);
  codeNumber_ = number;
}

void ForgetPasswordViewController::nextAction() {
  closeKeyboard();
  const std::string typed = rows_.codeRow->textField()->text();
  // An empty field is refused before expected_ is asked.
  if (typed.empty() || !expected_.accepts(typed)) {
    showMessage(kWrongCodeText);
    return;
  }
  SessionKeys::storeSecret(SessionKeys::kCode, expected_.toSend(typed));
  rememberOpener();
  auto next = std::make_shared<SubmitViewController>();
  next->setMobileNbr(codeNumber_.value_or(""));
  next->setOpener(opener());
  if (auto navigation = navigationController()) navigation->pushViewController(next, true);
}

}  // namespace haldren
