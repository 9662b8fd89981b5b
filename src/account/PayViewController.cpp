/*
 * Sets the payment password from two number-pad rows. A local check runs first, then initDrawPswd
 * goes out with the digest, the stored number and the stored verification code. setSending keeps
 * the flag, the button and the spinner in step for the whole request. On success the set flag is
 * stored and the code is forgotten, so one code serves one setup.
 */
#include "account/PayViewController.h"

#include "account/AccountText.h"
#include "account/CommandAnswer.h"
#include "account/DrawingPswdViewController.h"
#include "account/SessionKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/GetDeviceIPAdress.h"

namespace haldren {

namespace {

std::shared_ptr<SettingImageView> secretRow(double y, const std::string& placeholder) {
  const double W = ui::Screen::main().bounds().width();
  // A 50-point row across the screen whose built-in text field is made secret and number-only; the
  // form places rows at 74 and 124.
  auto row = std::make_shared<SettingImageView>(ui::Rect(0, y, W, 50), std::nullopt, std::nullopt,
                                                true, 0);
  row->textField()->setPlaceholder(placeholder);
  row->textField()->setSecureTextEntry(true);
  row->textField()->setKeyboardType(ui::KeyboardType::NumberPad);
  return row;
}

}  // namespace

std::optional<std::string> PayViewController::checkFields(const std::string& password,
                                                          const std::string& repeat) {
  // Mismatch is tested first: two empty fields match and give kEmpty, while "123456" against an
  // empty field gives kMismatch.
  if (password != repeat) return kMismatch;
  if (password.empty()) return kEmpty;
  if (!isPayPassword(password)) return kNotSix;
  return std::nullopt;
}

sys::Value PayViewController::initDrawPswdParameters(const std::string& password) {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  secondDic["drawPswd"] = GetDeviceIPAdress::md5HexDigest(password);
  secondDic["mobileNbr"] = SessionKeys::username();
  // A missing stored code sends an empty string.
  secondDic["phoneVerifyCode"] = SessionKeys::secret(SessionKeys::kCode).value_or("");
  return secondDic;
}

void PayViewController::viewDidLoad() {
  AccountFormController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle(DrawingPswdViewController::titleFor(isSetDrawPswd_));

  payPswdView_ = secretRow(74, "请输入支付密码");
  view()->addSubview(payPswdView_);
  repeatPswdView_ = secretRow(124, "请重复支付密码");
  view()->addSubview(repeatPswdView_);

  confirmBtn_ = std::make_shared<BaseButton>(ui::Rect((W - 180) / 2, 224, 180, 40),
                                             "u15add_card.png", "确认", 17);
  confirmBtn_->addTarget(this, &PayViewController::confirmPayPswdAction,
                         ui::ControlEvent::TouchUpInside);
  view()->addSubview(confirmBtn_);

  addAlertLabel();
  spinner_ = addSpinner();
}

void PayViewController::setSending(bool sending) {
  sending_ = sending;
  showSending(*confirmBtn_, *spinner_, sending);
}

void PayViewController::confirmPayPswdAction() {
  closeKeyboard();
  const std::string password = payPswdView_->textField()->text();
  if (auto message = checkFields(password, repeatPswdView_->textField()->text())) {
    showMessage(*message);
    return;
  }
  // Set before the request goes out; the answer clears it, and so does a failed connection, which
  // shows no message.
  setSending(true);
  auto screen = self<PayViewController>();
  PZDataService::send(
      Command::initDrawPswd, initDrawPswdParameters(password),
      [screen](const std::optional<sys::Value>& answer) { screen->answered(answer); },
      [screen](const net::Error&) { screen->setSending(false); });
}

void PayViewController::answered(const std::optional<sys::Value>& answer) {
  setSending(false);
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (!read.succeeded()) {
    read.showFailure();
    return;
  }
  // Stored only after the server accepts, so a refused request keeps the code for another try.
  sys::UserDefaults::standard().setInteger(SessionKeys::kIsSetDrawPswd, 1);
  SessionKeys::forgetSecret(SessionKeys::kCode);
  auto screen = self<PayViewController>();
  // The alert's button ends the flow, with the argument read from isFinancing when the button is
  // tapped.
  showButtonAlert(kSuccessTitle, "", "确定", [screen] { screen->endRoad(screen->isFinancing()); });
}

}  // namespace haldren
