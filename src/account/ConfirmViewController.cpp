/*
 * Runs the mobile-number change. Edits of the number field feed MobileAvailability, and the
 * get-code button asks it for a decision; only on request does it start the count-down and send a
 * code to that number. "确认" checks the typed code against ExpectedCode before sending
 * phoneNumberReset. The code request's answer fills expected_ and codeNumber_, which confirmAction
 * needs, so a code must be asked for first. The screen's own alerts end the road on the stack's
 * root.
 */
#include "account/ConfirmViewController.h"

#include "account/AccountText.h"
#include "account/CommandAnswer.h"
#include "account/PhoneVerifyCode.h"
#include "account/SessionKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/GetDeviceIPAdress.h"

namespace haldren {

ConfirmViewController::ConfirmViewController()
    : countDown_(CodeCountDown::TitleForm::seconds, CodeCountDown::Looks::unchanged) {}

sys::Value ConfirmViewController::phoneNumberResetParameters(const std::string& newNumber) {
  sys::Value secondDic = sys::Value::object();
  secondDic["newMobileNbr"] = newNumber;
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  // The code comes from the secret store, where confirmAction puts the value to send just before
  // these parameters are built.
  secondDic["phoneVerifyCode"] = SessionKeys::secret(SessionKeys::kCode).value_or("");
  return secondDic;
}

void ConfirmViewController::viewDidLoad() {
  AccountFormController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle("绑定手机");

  rows_ = addCodeRows("请输入新手机号", "确定验证码");
  rows_.numberRow->textField()->addTarget(this, &ConfirmViewController::textFieldChange,
                                          ui::ControlEvent::EditingChanged);
  rows_.codeButton->addTarget(this, &ConfirmViewController::getBindVerifyAction,
                              ui::ControlEvent::TouchUpInside);
  countDown_.attach(rows_.codeButton);
  addAvailabilityViews(*rows_.numberRow, isAvailableImgView_, indicator_);
  availability_ = std::make_unique<MobileAvailability>(indicator_, isAvailableImgView_);

  confirmBtn_ = std::make_shared<BaseButton>(ui::Rect((W - 180) / 2, 224, 180, 40),
                                             "u15add_card.png", "确认", 17);
  confirmBtn_->addTarget(this, &ConfirmViewController::confirmAction,
                         ui::ControlEvent::TouchUpInside);
  view()->addSubview(confirmBtn_);

  addAlertLabel();
  spinner_ = addSpinner();
}

void ConfirmViewController::textFieldChange(ui::Control& /*field*/) {
  availability_->textChanged(rows_.numberRow->textField()->text());
}

void ConfirmViewController::alertAndLeave(const std::string& title, const std::string& message,
                                          const std::string& button) {
  auto screen = self<ConfirmViewController>();
  // Both the code-request failure and the success message leave through here; the road ends only
  // when the alert's button is tapped.
  showButtonAlert(title, message, button, [screen] { screen->endRoad(false); });
}

void ConfirmViewController::getBindVerifyAction() {
  closeKeyboard();
  const std::string number = rows_.numberRow->textField()->text();
  const auto decision = availability_->decide(number);
  if (decision == MobileAvailability::Decision::checking) {
    // Still being checked: the member waits and taps again.
    showMessage(MobileAvailability::message(decision));
    return;
  }
  if (decision != MobileAvailability::Decision::request) {
    // A number to correct: the alert closes onto the form, where it is.
    showButtonAlert(MobileAvailability::message(decision), "", "确定", [] {});
    return;
  }
  // The count-down starts before the request is sent, so it runs its full length even when the
  // request fails.
  countDown_.start();
  auto screen = self<ConfirmViewController>();
  PhoneVerifyCode::request(
      number, PhoneVerifyCode::kNewMobile,
      [screen, number](const std::optional<std::string>& code) {
        screen->expected_.answered(code);
        // The number is recorded even when the answer brought no code, so a later confirm still
        // knows which number to move the account to.
        screen->codeNumber_ = number;
        if (code) SessionKeys::storeSecret(SessionKeys::kCode, *code);
      },
      [screen] { screen->alertAndLeave(kCodeFailed, "", "确定"); });
}

void ConfirmViewController::setSending(bool sending) {
  sending_ = sending;
  showSending(*confirmBtn_, *spinner_, sending);
}

void ConfirmViewController::confirmAction() {
  closeKeyboard();
  // Only the field's format is checked here; the number actually sent is codeNumber_, so editing
  // the field after asking for a code does not change the target.
  if (!GetDeviceIPAdress::isValidatePhone(rows_.numberRow->textField()->text())) {
    showMessage(kBadNumber);
    return;
  }
  const std::string typed = rows_.codeRow->textField()->text();
  if (!expected_.accepts(typed)) {
    showMessage(kWrongCodeText);
    return;
  }
  // The value stored is what ExpectedCode chooses to send for the typed code, and
  // phoneNumberResetParameters reads it back from there.
  SessionKeys::storeSecret(SessionKeys::kCode, expected_.toSend(typed));
  // The account moves to the number the code was sent to.
  const std::string newNumber = *codeNumber_;
  setSending(true);
  auto screen = self<ConfirmViewController>();
  PZDataService::send(
      Command::phoneNumberReset, phoneNumberResetParameters(newNumber),
      [screen, newNumber](const std::optional<sys::Value>& answer) {
        screen->answered(answer, newNumber);
      },
      [screen](const net::Error&) { screen->setSending(false); });
}

void ConfirmViewController::answered(const std::optional<sys::Value>& answer,
                                     const std::string& newNumber) {
  // Sending is cleared before any branch, so the button and spinner come back on a refusal too.
  setSending(false);
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (!read.succeeded()) {
    read.showFailure();
    return;
  }
  auto& defaults = sys::UserDefaults::standard();
  // The old number is read before username is overwritten, because its avatar key is needed for
  // the move.
  const std::string oldNumber = SessionKeys::username();
  defaults.setString(SessionKeys::kUsername, newNumber);
  SessionKeys::forgetSecret(SessionKeys::kCode);
  // The avatar follows the member to the new number; the remembered login
  // password stays under the old one.
  if (auto avatar = defaults.objectForKey(SessionKeys::avatarKey(oldNumber))) {
    defaults.setObject(SessionKeys::avatarKey(newNumber), avatar);
    defaults.removeObjectForKey(SessionKeys::avatarKey(oldNumber));
  }
  alertAndLeave("", kChanged, "确认");
}

}  // namespace haldren
