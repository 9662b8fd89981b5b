/*
 * Collects and sends the new password of the forgot-password flow. The constructor builds two
 * secure fields, the next button and a hidden indicator. nextBtnAction checks the fields,
 * loadPasswordData sends findPassword, and answered reports the result. The code and the number
 * must be set on the view before the button is tapped, because findPasswordParameters reads them
 * at that moment.
 */
#include "account/NextPasswordView.h"

#include "account/AccountText.h"
#include "account/CommandAnswer.h"
#include "account/ForgetPasswordView.h"
#include "account/SessionKeys.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/views/Window.h"
#include "shell/command/PZDataService.h"
#include "shell/start/MainViewController.h"

namespace haldren {

NextPasswordView::NextPasswordView(const ui::Rect& frame, int type) : ui::View(frame), type_(type) {
  const double W = frame.width();
  pwdField1_ = std::make_shared<ui::TextField>();
  pwdField1_->setPlaceholder("请输入您的新密码");
  pwdField2_ = std::make_shared<ui::TextField>();
  pwdField2_->setPlaceholder("重新输入您的密码");
  for (const auto& field : {pwdField1_, pwdField2_}) {
    field->setSecureTextEntry(true);
    // Only the payment password (type 2) gets the number pad; type 1 keeps the default keyboard.
    if (type_ == 2) field->setKeyboardType(ui::KeyboardType::NumberPad);
  }
  addSubview(
      ForgetPasswordView::makeBox(W, "新密码：", pwdField1_, "再输入：", pwdField2_, W - 30 - 80));

  nextBtn_ = ForgetPasswordView::makeNextButton(W);
  nextBtn_->addTarget(this, &NextPasswordView::nextBtnAction, ui::ControlEvent::TouchUpInside);
  addSubview(nextBtn_);

  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // An 80-point square centred in the frame; hidesWhenStopped keeps it out of sight between
  // requests.
  indicator_->setFrame(ui::Rect((W - 80) / 2, (frame.height() - 80) / 2, 80, 80));
  indicator_->setBackgroundColor(ui::Color::black());
  indicator_->setAlpha(0.8);
  indicator_->setCornerRadius(5);
  indicator_->setHidesWhenStopped(true);
  addSubview(indicator_);

  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &NextPasswordView::tapAction);
  addGestureRecognizer(tap);
}

std::optional<std::string> NextPasswordView::checkFields(int type, const std::string& password,
                                                         const std::string& repeat) {
  // Equality is tested before length, so two different entries always give kMismatch; for any type
  // but 2, equal entries pass with no further test.
  if (password != repeat) return kMismatch;
  if (type == 2 && !isPayPassword(password)) return kNotSix;
  return std::nullopt;
}

sys::Value NextPasswordView::findPasswordParameters(const std::string& password) const {
  // The session goes along: the server resets the payment password of the
  // session's own member only, so an edited number cannot reach another's.
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  secondDic["mobileNbr"] = mobileNbr_;
  // Turns the type into a character code: 1 gives 49 and 2 gives 50, the same values
  // NextViewController sends as '1' and '2'.
  secondDic["pswdType"] = type_ + 48;
  secondDic["newPswd"] = upperMd5(password);
  secondDic["phoneVerifyCode"] = verifyStr_;
  return secondDic;
}

void NextPasswordView::tapAction() {
  endEditing(true);
}

void NextPasswordView::nextBtnAction() {
  endEditing(true);
  if (auto message = checkFields(type_, pwdField1_->text(), pwdField2_->text())) {
    ui::AlertView::show("", *message, {}, std::string("确定"));
    return;
  }
  loadPasswordData();
}

void NextPasswordView::loadPasswordData() {
  indicator_->startAnimating();
  // The callbacks hold a shared pointer, so the view stays alive until the answer or failure
  // arrives, even if it has left the screen.
  auto self = std::static_pointer_cast<NextPasswordView>(shared_from_this());
  PZDataService::send(
      Command::findPassword, findPasswordParameters(pwdField1_->text()),
      [self](const std::optional<sys::Value>& answer) { self->answered(answer); },
      [self](const net::Error&) { self->indicator_->stopAnimating(); });
}

void NextPasswordView::answered(const std::optional<sys::Value>& answer) {
  indicator_->stopAnimating();
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (!read.succeeded()) {
    read.showFailure();
    return;
  }
  auto alert = ui::AlertView::show("", kSuccess, {}, std::string("确定"));
  alert->setTag(kSuccessTag);
  // The window is read now but held weakly, so the alert does not keep it alive; if it is gone by
  // the tap, lock yields an empty pointer.
  std::weak_ptr<ui::Window> weakWindow = window();
  alert->setOnClick([weakWindow](ui::AlertView& shown, int index) {
    // Only the first button of the alert tagged kSuccessTag leads on.
    if (shown.tag() != kSuccessTag || index != 0) return;
    MainViewController::becomeRootFromScreen(weakWindow.lock());
  });
}

}  // namespace haldren
