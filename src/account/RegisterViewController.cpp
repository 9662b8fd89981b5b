/*
 * Runs registration step 1. Each edit of the number field feeds MobileAvailability. The code
 * button asks it for a decision before starting the countdown and requesting a type-1 code. The
 * answer fills ExpectedCode and records the number the code went to. The next button pushes step 2
 * only when ExpectedCode accepts the typed code.
 */
#include "account/RegisterViewController.h"

#include "account/AccountText.h"
#include "account/FinishRegisterViewController.h"
#include "account/LoginViewController.h"
#include "account/PhoneVerifyCode.h"
#include "account/SessionKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Screen.h"
#include "shell/utilities/GetDeviceIPAdress.h"

namespace haldren {

RegisterViewController::RegisterViewController()
    : countDown_(CodeCountDown::TitleForm::remaining, CodeCountDown::Looks::switched) {}

void RegisterViewController::viewDidLoad() {
  AccountFormController::viewDidLoad();
  const ui::Rect screen = ui::Screen::main().bounds();
  const double W = screen.width();
  const double H = screen.height();
  setTitle("注册");

  auto login = std::make_shared<ui::Button>(ui::Rect(0, 0, 40, 40));
  login->setTitle("登录");
  login->setTitleColor(ui::Color::rgb(0.99, 0.17, 0.03));
  login->addTarget(this, &RegisterViewController::navLoginAction, ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(login));

  rows_ = addCodeRows("请输入手机号", "请输入验证码");
  rows_.numberRow->textField()->addTarget(this, &RegisterViewController::textFieldChange,
                                          ui::ControlEvent::EditingChanged);
  rows_.codeButton->addTarget(this, &RegisterViewController::getVerifyAction,
                              ui::ControlEvent::TouchUpInside);
  countDown_.attach(rows_.codeButton);
  addAvailabilityViews(*rows_.numberRow, isAvailableImgView_, indicator_);
  // Created after addAvailabilityViews, so it receives the image view and indicator as that call
  // left them.
  availability_ = std::make_unique<MobileAvailability>(indicator_, isAvailableImgView_);

  nextBtn_ = std::make_shared<BaseButton>(ui::Rect((W - 180) / 2, 224, 180, 40), "u15add_card.png",
                                          "下一步", 17);
  nextBtn_->addTarget(this, &RegisterViewController::nextRegAction,
                      ui::ControlEvent::TouchUpInside);
  view()->addSubview(nextBtn_);

  addAlertLabel();
  // The label is scaled from a 375 by 667 layout: on a 375 by 667 screen it sits at y 515, 20
  // high, in bold 17.
  alertLabel()->setFrame(ui::Rect(0, 515 * H / 667, W, 20 * H / 667));
  alertLabel()->setFont(ui::Font::boldSystem(17 * W / 375));
  useBackTitle();
}

void RegisterViewController::viewWillAppear(bool animated) {
  AccountFormController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
  // Registration returns to the screen it was opened from.
  rememberOpener();
}

void RegisterViewController::navLoginAction() {
  if (auto navigation = navigationController())
    navigation->pushViewController(std::make_shared<LoginViewController>(), true);
}

void RegisterViewController::textFieldChange(ui::Control& field) {
  // Edits of any control not tagged 100 are ignored.
  if (field.tag() != 100) return;
  availability_->textChanged(rows_.numberRow->textField()->text());
}

void RegisterViewController::getVerifyAction() {
  const std::string number = rows_.numberRow->textField()->text();
  const auto decision = availability_->decide(number);
  // Any decision other than `request` shows its message and neither starts the countdown nor sends
  // anything.
  if (decision != MobileAvailability::Decision::request) {
    showMessage(MobileAvailability::message(decision));
    return;
  }
  // The countdown starts before the request is sent; the failure callback passed below does
  // nothing.
  countDown_.start();
  auto screen = self<RegisterViewController>();
  PhoneVerifyCode::request(
      number, PhoneVerifyCode::kRegistration,
      [screen, number](const std::optional<std::string>& code) {
        screen->codeAnswered(number, code);
      },
      [] {});
}

void RegisterViewController::codeAnswered(const std::string& number,
                                          const std::optional<std::string>& code) {
  expected_.answered(code);
  // Step 2 registers the number the code was sent to, whatever the field
  // holds by then. The stored login number is a login's to write.
  codeNumber_ = number;
  // An absent code stores nothing here; nextRegAction writes whatever ExpectedCode accepts.
  if (code) SessionKeys::storeSecret(SessionKeys::kCode, *code);
}

void RegisterViewController::nextRegAction() {
  closeKeyboard();
  const std::string typed = rows_.codeRow->textField()->text();
  // Before any code-0 answer nothing is accepted. After an answer without a code any entry passes
  // and is sent as typed; after one bringing, say, 1234, only 1234 passes.
  if (expected_.accepts(typed)) {
    SessionKeys::storeSecret(SessionKeys::kCode, expected_.toSend(typed));
    auto next = std::make_shared<FinishRegisterViewController>();
    next->setMobileNbr(codeNumber_.value_or(""));
    rememberOpener();
    next->setOpener(opener());
    if (auto navigation = navigationController()) navigation->pushViewController(next, true);
    return;
  }
  // The message depends on the field's current number: a valid one means the code was wrong,
  // otherwise the number is blamed.
  showMessage(GetDeviceIPAdress::isValidatePhone(rows_.numberRow->textField()->text())
                  ? kWrongCodeText
                  : kBadNumber);
}

}  // namespace haldren
