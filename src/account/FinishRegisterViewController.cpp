/*
 * Runs registration's second step: a form with nickname, password twice and an agreement box. The
 * finish button takes taps only while the box is ticked and no request is pending. finishAction
 * first validates locally with checkFields, then asks ParameterCheck whether the nickname is free,
 * and only then sendRegister posts register built from registerParameters. answered stores the
 * session data and calls endRoad. setSending is the single switch for the pending state; it
 * redraws the button and spinner, and every failure path calls it with false before showing a
 * message.
 */
#include "account/FinishRegisterViewController.h"

#include "account/AccountText.h"
#include "account/IMAccount.h"
#include "account/LoginViewController.h"
#include "account/NicknameViewController.h"
#include "account/ParameterCheck.h"
#include "account/SessionKeys.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLBuilder.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZAlertView.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/GetDeviceIPAdress.h"
#include "shell/web/InfoDetailController.h"

namespace haldren {

namespace {

// Finish button colours for the unticked and ticked box.
const ui::Color kFinishOff = ui::Color::white(0.87);
const ui::Color kFinishOn = ui::Color::rgb(0.9843, 0.3019, 0.3255);

// A full-width, 50-high field; secure is set for the password rows.
std::shared_ptr<SettingImageView> row(double y, const std::string& placeholder, bool secure) {
  const double W = ui::Screen::main().bounds().width();
  auto field = std::make_shared<SettingImageView>(ui::Rect(0, y, W, 50), std::nullopt, std::nullopt,
                                                  true, 0);
  field->textField()->setPlaceholder(placeholder);
  field->textField()->setSecureTextEntry(secure);
  return field;
}

}  // namespace

// Returns the first failed rule's message, or nullopt when all pass. The mismatch test comes
// before the empty test, so a filled password with an empty repeat reports the mismatch, while
// both empty report kEmpty.
std::optional<std::string> FinishRegisterViewController::checkFields(const std::string& nickname,
                                                                     const std::string& password,
                                                                     const std::string& repeat) {
  if (nickname.empty()) return kNoNickname;
  if (password != repeat) return kMismatch;
  if (password.empty()) return kEmpty;
  if (!GetDeviceIPAdress::passwordRegex(password)) return kBadPassword;
  // Whether the nickname is free is the server's to say.
  return std::nullopt;
}

sys::Value FinishRegisterViewController::registerParameters(const std::string& mobileNbr,
                                                            const std::string& nickname,
                                                            const std::string& password) {
  sys::Value secondDic = sys::Value::object();
  secondDic["mobileNbr"] = mobileNbr;
  // Only the upperMd5 form of the password is sent.
  secondDic["password"] = upperMd5(password);
  // The nickname is percent-escaped here, and sendRegister reads back this same escaped string for
  // the IM registration.
  secondDic["userName"] = sys::addingPercentEscapes(nickname);
  secondDic["loginIp"] = GetDeviceIPAdress::deviceIPAdress();
  secondDic["loginMac"] = LoginViewController::kLoginMac;
  // Sends the character code of '3', not the number 3.
  secondDic["registerType"] = static_cast<int>('3');
  secondDic["machineType"] = ui::Device::current().model();
  // Sends the code step 1 kept, or an empty string if none is stored.
  secondDic["phoneVerifyCode"] = SessionKeys::secret(SessionKeys::kCode).value_or("");
  secondDic["referenceId"] = 0;
  return secondDic;
}

void FinishRegisterViewController::viewDidLoad() {
  AccountFormController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle("Tessaro");

  // Three 50-high rows at 50-point steps, stacked without gaps.
  nickName_ = row(74, "输入昵称", false);
  loginPassword1_ = row(124, "请设置登录密码", true);
  loginPassword2_ = row(174, "重复登录密码", true);
  for (const auto& field : {nickName_, loginPassword1_, loginPassword2_}) view()->addSubview(field);

  auto hint = std::make_shared<ui::Label>(ui::Rect(10, 229, W - 20, 20));
  hint->setText("*密码为6~20位，必须包含字母与数字");
  hint->setFont(ui::Font::system(13));
  hint->setTextColor(ui::Color::gray());
  view()->addSubview(hint);

  checkBox_ = std::make_shared<ui::Button>(ui::Rect(30, 274, 14, 14));
  checkBox_->setBackgroundColor(ui::Color::whiteColor());
  checkBox_->setCornerRadius(2);
  checkBox_->setBorderColor(ui::Color::black());
  checkBox_->setBorderWidth(0.5);
  checkBox_->setImage(ui::Image::named("按钮对勾.png"), ui::ControlState::Selected);
  checkBox_->addTarget(this, &FinishRegisterViewController::checkButtonAction,
                       ui::ControlEvent::TouchUpInside);
  view()->addSubview(checkBox_);

  const std::string agreement = "同意并遵守《Haldren资产管理互助平台投资服务协议》";
  agreementLabel_ = std::make_shared<ui::Label>(ui::Rect(50, 270, W - 60, 22));
  agreementLabel_->setFont(ui::Font::system(12));
  ui::AttributedString text(agreement, ui::TextAttributes{ui::Color::black(), std::nullopt});
  // Colours the text from the sixth character to the end, the bracketed title, and leaves the
  // first five characters black.
  text.addColor(ui::Color::rgb(0.047, 0.396, 0.972), ui::TextRange{5, text.length() - 5});
  agreementLabel_->setAttributedText(text);
  // Enabled so the tap recognizer on the label receives touches.
  agreementLabel_->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &FinishRegisterViewController::tapAction);
  agreementLabel_->addGestureRecognizer(tap);
  view()->addSubview(agreementLabel_);

  finishBtn_ = std::make_shared<ui::Button>(ui::Rect((W - 180) / 2, 344, 180, 40));
  finishBtn_->setTitle("完成");
  finishBtn_->setTitleColor(ui::Color::whiteColor());
  finishBtn_->setCornerRadius(5);
  finishBtn_->addTarget(this, &FinishRegisterViewController::finishAction,
                        ui::ControlEvent::TouchUpInside);
  view()->addSubview(finishBtn_);
  // The box starts unticked, so the button starts grey and refuses taps.
  updateFinishButton();

  addAlertLabel();
  spinner_ = addSpinner();
}

// The colour follows only the tick; taps also require no pending request, so while sending the
// button stays red but ignores taps.
void FinishRegisterViewController::updateFinishButton() {
  const bool ticked = checkBox_->isSelected();
  finishBtn_->setBackgroundColor(ticked ? kFinishOn : kFinishOff);
  finishBtn_->setUserInteractionEnabled(ticked && !sending_);
}

void FinishRegisterViewController::checkButtonAction() {
  checkBox_->setSelected(!checkBox_->isSelected());
  updateFinishButton();
}

void FinishRegisterViewController::tapAction() {
  auto page = std::make_shared<InfoDetailController>();
  page->setUrl(sys::URLBuilder(sys::Settings::current().webServer).path(kAgreementPath).str());
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

void FinishRegisterViewController::setSending(bool sending) {
  sending_ = sending;
  showSending(*finishBtn_, *spinner_, sending);
  updateFinishButton();
}

void FinishRegisterViewController::finishAction() {
  // Repeats the button's own gate, for calls that do not come through a tap.
  if (!checkBox_->isSelected() || sending_) return;
  closeKeyboard();
  const std::string nickname = nickName_->textField()->text();
  const std::string password = loginPassword1_->textField()->text();
  if (auto message = checkFields(nickname, password, loginPassword2_->textField()->text())) {
    showMessage(*message);
    return;
  }
  // Set before any network call, so a second tap cannot start a second check.
  setSending(true);
  // A nickname another member holds is told as the nickname screen tells it,
  // before the registration (whose refusal would only say the account
  // exists).
  auto screen = self<FinishRegisterViewController>();
  ParameterCheck::send(
      nickname, ParameterCheck::kNickname,
      [screen, nickname, password](std::optional<long long> isavailable) {
        // With no value, the pending state ends and this code shows no message.
        if (!isavailable) {
          screen->setSending(false);
          return;
        }
        if (!ParameterCheck::nicknameIsFree(*isavailable)) {
          screen->setSending(false);
          screen->showMessage(NicknameViewController::kTaken);
          return;
        }
        // The pending state carries over; answered or the error callback ends it.
        screen->sendRegister(nickname, password);
      },
      [screen] {
        screen->setSending(false);
        screen->showMessage(kNetworkFailed);
      });
}

void FinishRegisterViewController::sendRegister(const std::string& nickname,
                                                const std::string& password) {
  auto screen = self<FinishRegisterViewController>();
  const sys::Value parameters = registerParameters(mobileNbr_, nickname, password);
  // The escaped nickname is taken from the parameters actually sent, so IM receives the same
  // string register did.
  const std::string escaped = parameters["userName"].get<std::string>();
  PZDataService::send(
      Command::registerUser, parameters,
      [screen, password, escaped](const std::optional<sys::Value>& answer) {
        screen->answered(answer, password, escaped);
      },
      [screen](const net::Error&) {
        screen->setSending(false);
        screen->showMessage(kNetworkFailed);
      });
}

void FinishRegisterViewController::answered(const std::optional<sys::Value>& answer,
                                            const std::string& password,
                                            const std::string& escapedNickname) {
  // Ends the pending state before inspecting the answer, for every kind.
  setSending(false);
  const SessionAnswer read = SessionAnswer::read(answer);
  if (read.kind == SessionAnswer::Kind::refused) {
    // Shows the server's return code.
    PZAlertView::showAlertView(read.returnCode);
    return;
  }
  if (read.kind == SessionAnswer::Kind::unreadable) {
    // No session without its record: nothing is stored.
    PZAlertView::showAlertView(-1);
    return;
  }
  // The stored session is the new member's: so is the login number.
  sys::UserDefaults::standard().setString(SessionKeys::kUsername, mobileNbr_);
  // The login screen offers the new member's password for his number; the
  // code is spent.
  SessionKeys::rememberPassword(mobileNbr_, password);
  // The verification code is removed once the registration succeeds.
  SessionKeys::forgetSecret(SessionKeys::kCode);
  // Token and member id are copied from the answer's member record into the session store.
  SessionKeys::copy(read.member, SessionKeys::kToken);
  SessionKeys::copy(read.member, SessionKeys::kUserId);
  // Uses the escaped nickname taken in sendRegister.
  IMAccount::registerWithAnswer(read.member, escapedNickname);
  // The member stays logged out in this run; the next start's token check
  // logs the member in.
  endRoad(true);
}

}  // namespace haldren
