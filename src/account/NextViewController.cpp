/*
 * Builds the change-password form and sends it. submitAction checks the two fields locally,
 * changePswd posts passwordReset with the digests of the old and new password, and answered
 * handles the reply. The static helpers build fields, lines, checks and parameters without
 * touching the screen, so checkFields and passwordResetParameters can be called on their own. The
 * old password must come in through setOldPassword before submit. pswdType 1 means the login
 * password; any other value means the payment password.
 */
#include "account/NextViewController.h"

#include "account/AccountText.h"
#include "account/ChangePasswordViewController.h"
#include "account/CommandAnswer.h"
#include "account/SessionKeys.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"

namespace haldren {

std::shared_ptr<ui::TextField> NextViewController::passwordField(const ui::Rect& frame,
                                                                 const std::string& placeholder,
                                                                 int pswdType) {
  auto field = std::make_shared<ui::TextField>(frame);
  field->setPlaceholder(placeholder);
  field->setFont(ui::Font::system(15));
  field->setTextColor(ui::Color::gray());
  field->setSecureTextEntry(true);
  // Every type but 1 gets the number pad, matching passwordResetParameters, which sends '2' for
  // any type other than 1.
  if (pswdType != 1) field->setKeyboardType(ui::KeyboardType::NumberPad);
  return field;
}

std::shared_ptr<ui::ImageView> NextViewController::line(double y) {
  // One point high and as wide as the screen; the form places lines at 79, 124 and 169 to frame
  // the 44-point fields at 80 and 125.
  auto image =
      std::make_shared<ui::ImageView>(ui::Rect(0, y, ui::Screen::main().bounds().width(), 1));
  image->setImage(ui::Image::named("u20_line.png"));
  return image;
}

std::optional<std::string> NextViewController::checkFields(int pswdType,
                                                           const std::string& password,
                                                           const std::string& repeat) {
  // The first failing test wins, and empty comes before mismatch: one empty and one filled field
  // give kEmpty, not kMismatch.
  if (password.empty() || repeat.empty()) return kEmpty;
  if (password != repeat) return kMismatch;
  // Length is counted with characterCount. For example, "abc12" has 5 characters and gives
  // kLoginLength, and 21 characters fail as well.
  const std::size_t length = characterCount(password);
  if (pswdType == 1) {
    // The composition named in the hint is the server's to judge.
    if (length < 6 || length > 20) return kLoginLength;
  } else if (!isPayPassword(password)) {
    return kPayLength;
  }
  return std::nullopt;
}

sys::Value NextViewController::passwordResetParameters(int pswdType, const std::string& oldPassword,
                                                       const std::string& newPassword) {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  secondDic["mobileNbr"] = SessionKeys::username();
  // Sends the character code, not the digit: type 1 gives 49 and every other type gives 50.
  secondDic["pswdType"] = pswdType == 1 ? static_cast<int>('1') : static_cast<int>('2');
  secondDic["oldPswd"] = upperMd5(oldPassword);
  secondDic["newPswd"] = upperMd5(newPassword);
  return secondDic;
}

void NextViewController::viewDidLoad() {
  AccountFormController::viewDidLoad();
  const ui::Rect screen = ui::Screen::main().bounds();
  const double W = screen.width();
  setTitle(ChangePasswordViewController::titleFor(pswdType_));

  view()->addSubview(line(79));
  fristPassword_ = passwordField(ui::Rect(10, 80, W - 20, 44), "请输入新密码", pswdType_);
  view()->addSubview(fristPassword_);
  view()->addSubview(line(124));
  repeatNewPassword_ = passwordField(ui::Rect(10, 125, W - 20, 44), "重复新密码", pswdType_);
  view()->addSubview(repeatNewPassword_);
  view()->addSubview(line(169));
  for (const auto& field : {fristPassword_, repeatNewPassword_}) {
    // The fields hold the controller weakly, so they do not keep it alive.
    field->setDelegate(ui::Weak<ui::TextFieldDelegate>(this));
  }

  hintLabel_ = std::make_shared<ui::Label>(ui::Rect(10, 175, W - 20, 20));
  hintLabel_->setText(pswdType_ == 1 ? "*密码为6~20位，必须包含字母与数字" : "*密码必须为6位数字");
  hintLabel_->setFont(ui::Font::system(13));
  hintLabel_->setTextColor(ui::Color::gray());
  view()->addSubview(hintLabel_);

  // The alert label stands under the hint on this screen.
  addAlertLabel();
  alertLabel()->setFrame(ui::Rect(0, 200, W, 20));

  submitBtn_ = std::make_shared<BaseButton>(ui::Rect(20, 230, W - 40, 40), "w_u3.png", "提交", 17);
  submitBtn_->addTarget(this, &NextViewController::submitAction, ui::ControlEvent::TouchUpInside);
  view()->addSubview(submitBtn_);
}

void NextViewController::submitAction() {
  closeKeyboard();
  // A failed check shows its message and sends nothing.
  if (auto message = checkFields(pswdType_, fristPassword_->text(), repeatNewPassword_->text())) {
    showMessage(*message);
    return;
  }
  changePswd();
}

void NextViewController::changePswd() {
  auto screen = self<NextViewController>();
  PZDataService::send(
      Command::passwordReset,
      passwordResetParameters(pswdType_, oldPassword_, fristPassword_->text()),
      [screen, password = fristPassword_->text()](const std::optional<sys::Value>& answer) {
        screen->answered(answer, password);
      },
      [screen](const net::Error&) { screen->showMessage(kNetworkFailed); });
}

void NextViewController::answered(const std::optional<sys::Value>& answer,
                                  const std::string& password) {
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (!read.succeeded()) {
    read.showFailure();
    return;
  }
  // The login screen offers the password it remembers for the number: the
  // old one would fail every login from now on.
  if (pswdType_ == 1) SessionKeys::rememberPassword(SessionKeys::username(), password);
  auto screen = self<NextViewController>();
  // endRoad(false) runs only when OK is tapped; the captured pointer keeps the controller alive
  // until then.
  showButtonAlert("", "修改成功", "OK", [screen] { screen->endRoad(false); });
}

}  // namespace haldren
