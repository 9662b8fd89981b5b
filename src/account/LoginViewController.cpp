/*
 * Runs the login screen: it builds the fields and buttons, refills them from the remembered number
 * each time the screen appears, and on a tap of the login button checks the fields, sends `login`
 * through PZDataService and handles the answer. A success stores the session keys, starts the IM
 * login, sets the login flag and hands the window to the main shell. A refusal or an unreadable
 * answer only shows an alert. `sending_` blocks the button while a request is out, and
 * `alertGeneration_` ties each fade-out of the alert label to the message that started it.
 */
#include "account/LoginViewController.h"

#include "account/AccountText.h"
#include "account/ForgetPasswordViewController.h"
#include "account/IMAccount.h"
#include "account/RegisterViewController.h"
#include "account/SessionKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"
#include "shell/command/PZAlertView.h"
#include "shell/command/PZDataService.h"
#include "shell/start/AppDelegate.h"
#include "shell/start/MainViewController.h"
#include "shell/utilities/GetDeviceIPAdress.h"
#include "shell/widgets/FadingAlertLabel.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

namespace {

const ui::Color kRegisterTitleColor = ui::Color::rgb(0.99, 0.17, 0.03);

}  // namespace

LoginViewController::LoginViewController() = default;

// The checks run in a fixed order and the first failure wins. For example, number "" with password
// "x" gives kNumberEmpty, and number "123" with password "" gives kNumberInvalid, because the
// number's format is judged before the password's emptiness.
std::optional<std::string> LoginViewController::checkFields(const std::string& number,
                                                            const std::string& password) {
  if (number.empty() && password.empty()) return kBothEmpty;
  if (number.empty()) return kNumberEmpty;
  if (!GetDeviceIPAdress::isValidatePhone(number)) return kNumberInvalid;
  if (password.empty()) return kPasswordEmpty;
  // Length and composition of the password are the server's to judge.
  return std::nullopt;
}

sys::Value LoginViewController::loginParameters(const std::string& number,
                                                const std::string& password) {
  sys::Value secondDic = sys::Value::object();
  secondDic["mobileNbr"] = number;
  // The password is sent through upperMd5, not as typed. The remembered copy is stored separately
  // by storeLogin.
  secondDic["password"] = upperMd5(password);
  secondDic["loginIp"] = GetDeviceIPAdress::deviceIPAdress();
  secondDic["loginMac"] = kLoginMac;
  secondDic["loginType"] = static_cast<int>('3');
  secondDic["machineType"] = ui::Device::current().model();
  return secondDic;
}

void LoginViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  buildViews();
}

void LoginViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Filled each time the screen comes into view, not only when it is built:
  // a road pushed from here (a forgotten password reset) may have changed the
  // remembered number or password meanwhile.
  prefill();
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
}

void LoginViewController::buildViews() {
  // Most frames are in absolute points. The alert label instead scales from a 375 × 667 reference:
  // on a 414-point-wide screen its x is 50·414/375 ≈ 55.2 and its width 414 − 110.4 = 303.6.
  const ui::Rect screen = ui::Screen::main().bounds();
  const double W = screen.width();
  const double H = screen.height();

  setTitle("登录");

  auto registerButton = std::make_shared<ui::Button>(ui::Rect(0, 0, 40, 40));
  registerButton->setTitle("注册");
  registerButton->setTitleColor(kRegisterTitleColor);
  registerButton->addTarget(this, &LoginViewController::registerAction,
                            ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(registerButton));

  phoneNumberView_ =
      std::make_shared<SettingImageView>(ui::Rect(0, 74, W, 50), "帐号：", std::nullopt, true, 60);
  phoneNumberView_->textField()->setPlaceholder("请输入手机号");
  phoneNumberView_->textField()->setKeyboardType(ui::KeyboardType::NumberPad);
  view()->addSubview(phoneNumberView_);

  passWordView_ =
      std::make_shared<SettingImageView>(ui::Rect(0, 124, W, 50), "密码：", std::nullopt, true, 60);
  passWordView_->textField()->setPlaceholder("请输入密码");
  passWordView_->textField()->setSecureTextEntry(true);
  view()->addSubview(passWordView_);

  // The button is centred horizontally, so on a 375-point-wide screen its x is (375 − 180) / 2 =
  // 97.5.
  loginBtn_ = std::make_shared<BaseButton>(ui::Rect((W - 180) / 2, 224, 180, 40), "u15add_card.png",
                                           "登录", 17);
  loginBtn_->addTarget(this, &LoginViewController::loginAction, ui::ControlEvent::TouchUpInside);
  view()->addSubview(loginBtn_);

  // The link is pinned to the bottom-right corner: its right edge sits 10 points in from the
  // screen's edge and its bottom edge at H − 10.
  forgetPasswordBtn_ = std::make_shared<ui::Button>(ui::Rect(W - 110, H - 40, 100, 30));
  forgetPasswordBtn_->setTitle("忘记密码?");
  forgetPasswordBtn_->setTitleColor(ui::Color::blue());
  forgetPasswordBtn_->addTarget(this, &LoginViewController::forgetPasswordAction,
                                ui::ControlEvent::TouchUpInside);
  view()->addSubview(forgetPasswordBtn_);

  alertLabel_ = FadingAlertLabel::make(
      ui::Rect(50 * W / 375, 515 * H / 667, W - 100 * W / 375, 20 * H / 667));
  view()->addSubview(alertLabel_);

  // The spinner is added last, so it draws above every other view, centred on the screen.
  spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  spinner_->setFrame(ui::Rect((W - 80) / 2, (H - 80) / 2, 80, 80));
  spinner_->setBackgroundColor(ui::Color::black());
  spinner_->setCornerRadius(5);
  spinner_->setAlpha(0.8);
  view()->addSubview(spinner_);
}

void LoginViewController::prefill() {
  auto& defaults = sys::UserDefaults::standard();
  const std::string number = defaults.stringForKey(SessionKeys::kUsername).value_or("");
  // With no remembered number, nothing is touched, and whatever is already in the fields stays.
  if (number.empty()) return;
  phoneNumberView_->textField()->setText(number);
  // The password belongs to the number: another number's password typed
  // earlier is not left standing beside this one.
  passWordView_->textField()->setText(SessionKeys::rememberedPassword(number).value_or(""));
}

void LoginViewController::closeKeyboard() {
  phoneNumberView_->textField()->resignFirstResponder();
  passWordView_->textField()->resignFirstResponder();
}

void LoginViewController::touchesBegan(const std::vector<ui::Touch>& /*touches*/) {
  closeKeyboard();
}

void LoginViewController::registerAction() {
  if (auto navigation = navigationController())
    navigation->pushViewController(std::make_shared<RegisterViewController>(), true);
}

void LoginViewController::forgetPasswordAction() {
  if (auto navigation = navigationController())
    navigation->pushViewController(std::make_shared<ForgetPasswordViewController>(), true);
}

void LoginViewController::showAlert(const std::string& message, bool stay) {
  // Each message takes a new generation. If message A (generation 1) is replaced by B (generation
  // 2) before A's fade-in ends, A's completion sees 2 ≠ 1 and skips its fade-out, so B is not cut
  // short.
  const unsigned generation = ++alertGeneration_;
  ui::animate(
      FadingAlertLabel::kFadeDuration,
      [this, message] {
        alertLabel_->setText(message);
        alertLabel_->setAlpha(1);
      },
      // Only the screen's own label fades, and its changes run at once.
      ui::whileAlive(this, ui::checkOnly, [this, generation, stay](bool) {
        if (stay || alertGeneration_ != generation) return;
        ui::animate(FadingAlertLabel::kFadeDuration, [this] { alertLabel_->setAlpha(0); });
      }));
}

void LoginViewController::hideAlert() {
  // Bumping the generation also disarms any pending fade-out, so it cannot run over the next
  // message's fade-in.
  ++alertGeneration_;
  alertLabel_->setAlpha(0);
}

void LoginViewController::setSending(bool sending) {
  sending_ = sending;
  // The button ignores taps while a request is out, so a second tap cannot send a second login.
  loginBtn_->setUserInteractionEnabled(!sending);
  if (sending) {
    spinner_->startAnimating();
  } else {
    spinner_->stopAnimating();
  }
}

void LoginViewController::loginAction() {
  closeKeyboard();
  // Clearing the alert first removes a kept (`stay`) failure message on the next tap, whatever the
  // checks then find.
  hideAlert();
  const std::string number = phoneNumberView_->textField()->text();
  const std::string password = passWordView_->textField()->text();
  if (auto message = checkFields(number, password)) {
    showAlert(*message);
    return;
  }
  setSending(true);
  // The answer keeps the screen alive until it has run.
  auto screen = self<LoginViewController>();
  PZDataService::send(
      Command::login, loginParameters(number, password),
      [screen, number, password](const std::optional<sys::Value>& answer) {
        screen->loginAnswered(answer, number, password);
      },
      [screen](const net::Error&) { screen->loginFailed(); });
}

void LoginViewController::loginAnswered(const std::optional<sys::Value>& answer,
                                        const std::string& number, const std::string& password) {
  // Sending is cleared before the answer is read, so the button comes back for every kind of
  // answer.
  setSending(false);
  const SessionAnswer read = SessionAnswer::read(answer);
  switch (read.kind) {
    case SessionAnswer::Kind::refused:
      // A refusal shows the alert for the server's return code. The fields stay filled and nothing
      // is stored.
      PZAlertView::showAlertView(read.returnCode);
      return;
    case SessionAnswer::Kind::unreadable:
      // No session without its record: nothing is stored.
      ui::AlertView::show(PZAlertView::kDefaultText, "", {},
                          std::string(PZAlertView::kButtonTitle));
      return;
    case SessionAnswer::Kind::success:
      break;
  }
  // The keys are written before the IM login and the root swap. `kept` only decides whether the
  // notice is shown afterwards.
  const bool kept = SessionKeys::storeLogin(number, password, read.member);
  IMAccount::loginWithAnswer(read.member);
  AppDelegate::shared()->setIsLogin(true);
  // The window is taken before the swap and passed to both the shell and the notice, so the notice
  // appears on the same window the new root went into.
  auto window = view()->window();
  MainViewController::becomeRootFromScreen(window);
  // Logged in for this run all the same; the member learns that the next
  // start may find him logged out.
  if (!kept) ProgressIndicator::showMessage(kLoginNotKept, window);
}

void LoginViewController::loginFailed() {
  setSending(false);
  // A network failure keeps its message on screen (`stay`) until the next tap of the login button
  // clears it.
  showAlert(kLoginFailed, true);
}

}  // namespace haldren
