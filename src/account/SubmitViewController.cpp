/*
 * Checks the two password fields, sends `findPassword` for the number set by step 1 and, on
 * success, remembers the new password and ends the road. The field check and the parameter builder
 * are static, so they work without a view. sending_ is raised while the command is out, and both
 * callbacks lower it.
 */
#include "account/SubmitViewController.h"

#include "account/CommandAnswer.h"
#include "account/SessionKeys.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/GetDeviceIPAdress.h"

namespace haldren {

std::optional<std::string> SubmitViewController::checkFields(const std::string& password,
                                                             const std::string& repeat) {
  // Mismatch is tested first: ("a", "") reports kMismatch, and only two empty fields reach kEmpty.
  if (password != repeat) return kMismatch;
  if (password.empty()) return kEmpty;
  // Length and composition are the server's to judge.
  return std::nullopt;
}

sys::Value SubmitViewController::findPasswordParameters(const std::string& mobileNbr,
                                                        const std::string& password) {
  sys::Value secondDic = sys::Value::object();
  secondDic["mobileNbr"] = mobileNbr;
  // The character '1' converts to its code, 49, not to 1.
  secondDic["pswdType"] = static_cast<int>('1');
  // Only the digest of the new password is sent; the plain text is kept for rememberPassword.
  secondDic["newPswd"] = GetDeviceIPAdress::md5HexDigest(password);
  // A missing stored code is sent as an empty string rather than left out.
  secondDic["phoneVerifyCode"] = SessionKeys::secret(SessionKeys::kCode).value_or("");
  return secondDic;
}

void SubmitViewController::viewDidLoad() {
  AccountFormController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle("更改登录密码");

  loginPassword1_ = std::make_shared<SettingImageView>(ui::Rect(0, 74, W, 50), std::nullopt,
                                                       std::nullopt, true, 0);
  loginPassword1_->textField()->setPlaceholder("请输入新密码");
  loginPassword2_ = std::make_shared<SettingImageView>(ui::Rect(0, 124, W, 50), std::nullopt,
                                                       std::nullopt, true, 0);
  loginPassword2_->textField()->setPlaceholder("请重复密码");
  for (const auto& row : {loginPassword1_, loginPassword2_}) {
    // Both rows hide what is typed.
    row->textField()->setSecureTextEntry(true);
    view()->addSubview(row);
  }

  auto hint = std::make_shared<ui::Label>(ui::Rect(10, 179, W - 20, 20));
  hint->setText("*密码为6~20位，必须包含字母与数字");
  hint->setFont(ui::Font::system(13));
  hint->setTextColor(ui::Color::gray());
  view()->addSubview(hint);

  submitBtn_ = std::make_shared<BaseButton>(ui::Rect((W - 180) / 2, 224, 180, 40),
                                            "u15add_card.png", "提交", 17);
  submitBtn_->addTarget(this, &SubmitViewController::submitAction, ui::ControlEvent::TouchUpInside);
  view()->addSubview(submitBtn_);

  addAlertLabel();
}

void SubmitViewController::submitAction() {
  closeKeyboard();
  const std::string password = loginPassword1_->textField()->text();
  if (auto message = checkFields(password, loginPassword2_->textField()->text())) {
    showMessage(*message);
    return;
  }
  sending_ = true;
  // The callbacks hold the screen and the plain password until the answer arrives, because
  // answered needs both.
  auto screen = self<SubmitViewController>();
  PZDataService::send(
      Command::findPassword, findPasswordParameters(mobileNbr_, password),
      [screen, password](const std::optional<sys::Value>& answer) {
        screen->answered(answer, password);
      },
      [screen](const net::Error&) {
        // A network failure only shows a message; the fields keep their text, and the stored code
        // stays for another try.
        screen->sending_ = false;
        screen->showMessage(kNetworkFailed);
      });
}

void SubmitViewController::answered(const std::optional<sys::Value>& answer,
                                    const std::string& password) {
  sending_ = false;
  // On failure the answer shows its own message, and nothing is remembered or forgotten.
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (!read.succeeded()) {
    read.showFailure();
    return;
  }
  // An unauthenticated road installs no session: the new password is
  // remembered for the number, where the login screen looks for it, and the
  // code is spent.
  SessionKeys::rememberPassword(mobileNbr_, password);
  // The code is forgotten only after success, so a failed submit can be retried with the same
  // code.
  SessionKeys::forgetSecret(SessionKeys::kCode);
  endRoad(true);
}

}  // namespace haldren
