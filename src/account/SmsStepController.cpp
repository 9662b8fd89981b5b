/*
 * Builds the shared view of the SMS step and handles its two buttons; subclasses supply the title,
 * code type, keychain key and form. The get-code button starts the count-down and requests a code,
 * and the answer feeds ExpectedCode and the keychain. "下一步" asks ExpectedCode whether the typed
 * text passes, stores the code to be sent and pushes the subclass's form with the remembered
 * opener.
 */
#include "account/SmsStepController.h"

#include "account/AccountText.h"
#include "account/PhoneVerifyCode.h"
#include "account/SessionKeys.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

SmsStepController::SmsStepController()
    : countDown_(CodeCountDown::TitleForm::seconds, CodeCountDown::Looks::unchanged) {}

void SmsStepController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle(screenTitle());

  numberRow_ = addNumberLabelRow();

  codeRow_ = std::make_shared<SettingImageView>(ui::Rect(0, 124, W, 50), std::nullopt, std::nullopt,
                                                true, 0);
  textField_ = codeRow_->textField();
  textField_->setPlaceholder("确定验证码");
  view()->addSubview(codeRow_);

  verificationCodeBtn_ = std::make_shared<BaseButton>(ui::Rect(W - 95, 131, 90, 36), "w_u14.png",
                                                      CodeCountDown::kIdleTitle, 13);
  verificationCodeBtn_->addTarget(this, &SmsStepController::verificationCodeAction,
                                  ui::ControlEvent::TouchUpInside);
  countDown_.attach(verificationCodeBtn_);
  view()->addSubview(verificationCodeBtn_);

  nextBtn_ = std::make_shared<BaseButton>(ui::Rect((W - 180) / 2, 224, 180, 40), "u15add_card.png",
                                          "下一步", 17);
  nextBtn_->addTarget(this, &SmsStepController::nextWithdrawalAction,
                      ui::ControlEvent::TouchUpInside);
  view()->addSubview(nextBtn_);

  addAlertLabel();
  useBackTitle();
}

void SmsStepController::viewWillAppear(bool animated) {
  // A subclass that opts out of push routing skips BaseViewController's viewWillAppear and calls
  // the platform one directly.
  if (routesPushMessages()) {
    BaseViewController::viewWillAppear(animated);
  } else {
    ui::ViewController::viewWillAppear(animated);
  }
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
  // The road starts here: the screen under this one is where it returns.
  rememberOpener();
}

void SmsStepController::verificationCodeAction() {
  // Started before the request; a failed request does nothing else, so the count-down keeps
  // running.
  countDown_.start();
  // The answer keeps the screen alive until it has run.
  auto screen = self<SmsStepController>();
  PhoneVerifyCode::request(
      SessionKeys::username(), codeType(),
      [screen](const std::optional<std::string>& code) { screen->codeAnswered(code); }, [] {});
}

void SmsStepController::codeAnswered(const std::optional<std::string>& code) {
  expected_.answered(code);
  // A returned code is stored at once under the road's key; an answer without a code changes only
  // ExpectedCode.
  if (code) SessionKeys::storeSecret(codeKey(), *code);
}

void SmsStepController::nextWithdrawalAction() {
  closeKeyboard();
  const std::string typed = textField_->text();
  if (!expected_.accepts(typed)) {
    showMessage(kWrongCodeText);
    return;
  }
  // Overwrites the stored code with what ExpectedCode says to send, so the form reads the accepted
  // code.
  SessionKeys::storeSecret(codeKey(), expected_.toSend(typed));
  // Refreshed here too, before this screen is covered, so makeForm gets the current opener.
  rememberOpener();
  if (auto navigation = navigationController()) {
    navigation->pushViewController(makeForm(opener()), true);
  }
}

}  // namespace haldren
