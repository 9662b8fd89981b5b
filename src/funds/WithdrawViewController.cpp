/*
 * Two card-form screens. The withdraw screen rereads the stored real-name and payment-password
 * states each time it appears. `sureAction` runs its checks in a fixed order and opens the
 * password pop-up, whose completion calls `getMoney`. `getMoney` sends the amount text fixed at
 * confirm time. `answered` re-enables the button and picks the alert. `alertViewClickedButton`
 * either leaves after success or pushes the verify or set-password screen. The recharge screen
 * only lays out its form, notice and site link, and asks for `userInfo` once so that an error code
 * raises its alert.
 */
#include "funds/WithdrawViewController.h"

#include "funds/FundsAnswers.h"
#include "funds/FundsLayout.h"
#include "funds/Money.h"
#include "platform/crypto/Md5.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "shared/command/ReturnCodes.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/command/PZAlertView.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/ShownValue.h"
#include "shell/web/InfoDetailController.h"

namespace haldren {

namespace {

void showMessage(const std::string& message) {
  ui::AlertView::show("", message, {}, std::string("确认"));
}

}  // namespace

// --- withdraw ----------------------------------------------------------------------

void WithdrawViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("提现");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  buildForm("输入提现金额", ui::KeyboardType::PhonePad);
  // Frames are fixed offsets from the top, so only the width follows the screen.
  const double w = funds::screenSize().width;
  sureButton_ = std::make_shared<ui::Button>(ui::Rect{20, 384, w - 40, 50});
  sureButton_->setTitle("确认");
  sureButton_->setBackgroundColor(ui::Color::rgb(0.9843, 0.3019, 0.3255, 1));
  sureButton_->setCornerRadius(5);
  sureButton_->addTarget(this, &WithdrawViewController::sureAction,
                         ui::ControlEvent::TouchUpInside);
  view()->addSubview(sureButton_);
}

void WithdrawViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The real-name and payment-password roads store their outcome; read it
  // again whenever the member comes back.
  auto& defaults = sys::UserDefaults::standard();
  isCheck_ = defaults.integerForKey("isCheck");
  isSetDrawPswd_ = defaults.integerForKey("isSetDrawPswd");
}

std::string WithdrawViewController::figureText() const {
  return shownFigure(ownAmount_, "", "元");
}

void WithdrawViewController::sureAction() {
  // `sending_` stays set from `getMoney` until `answered`, so taps in between are ignored.
  if (sending_) return;  // one withdrawal at a time
  if (isCheck_ == '2') {
    ui::AlertView::show("实名认证审核中", "", ui::Weak<ui::AlertViewDelegate>(this),
                        std::string("确定"));
    return;
  }
  // Any state other than '1' stops here, including 0 when nothing is stored. '3' gets the failure
  // title and every other state the request to verify. Its '去认证' button leads to
  // GetVerifyCodeController through `alertViewClickedButton`.
  if (isCheck_ != '1') {
    ui::AlertView::show(isCheck_ == '3' ? "实名认证失败" : "为保障资金的安全性，请您先实名认证", "",
                        ui::Weak<ui::AlertViewDelegate>(this), std::string("再看看"), {"去认证"});
    return;
  }
  if (!model_) {
    showMessage("请选择银行卡");
    return;
  }
  const std::string typed = textField_->text();
  if (typed.empty()) {
    showMessage("请输入提现金额");
    return;
  }
  // The amount is read exactly: what the pop-up shows is what is sent.
  const auto cents = money::typedCents(typed);
  if (!cents || *cents <= 0) {
    showMessage("请输入正确的提现金额");
    return;
  }
  // Both sides are compared in cents. With 100.50 withdrawable, "100.5" passes and "100.51" (10051
  // > 10050) is refused.
  if (*cents > money::cents(ownAmount_)) {
    showMessage("提现金额不能超过可提金额");
    return;
  }
  if (isSetDrawPswd_ != 1) {
    auto alert =
        std::make_shared<ui::AlertView>("未设置交易密码", "", ui::Weak<ui::AlertViewDelegate>(this),
                                        std::string("再看看"), std::vector<std::string>{"去设置"});
    // The tag is what `alertViewClickedButton` uses to send '去设置' to DrawingPswdViewController.
    // Untagged alerts go to the verify screen instead.
    alert->setTag(kSetPasswordTag);
    alert->show();
    return;
  }
  // Kept so that `getMoney` sends this exact text. "12.5" becomes 1250 cents, which is shown as
  // 12.5 and sent as `money::text(1250)`.
  amountSent_ = money::text(*cents);
  payView_ = std::make_shared<PayPasswordView>();
  payView_->setTitle("请输入支付密码");
  payView_->setDetail("提现");
  payView_->setAmount(static_cast<double>(*cents) / 100);
  payView_->show();
  ui::Weak<WithdrawViewController> weak(this);
  // Captured weakly: the pop-up may complete after the screen is gone, and then nothing is sent.
  payView_->setCompletion([weak](const std::string& digits) {
    if (auto* screen = weak.get()) screen->getMoney(digits);
  });
}

void WithdrawViewController::getMoney(const std::string& digits) {
  // Checked again because the completion runs later than `sureAction`'s checks and could run
  // twice.
  if (sending_ || !model_) return;
  sending_ = true;
  sureButton_->setEnabled(false);
  // The six digits are sent as an upper-case hex MD5 digest, never as typed.
  std::string digest = crypto::md5Hex(digits);
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  sys::Value parameters = sys::Value::object();
  parameters["token"] = funds::stored("token");
  parameters["userId"] = funds::stored("userId");
  parameters["bankCode"] = model_->codeText();
  parameters["bankAccount"] = model_->accountText();
  parameters["amount"] = amountSent_;
  parameters["drawPswd"] = digest;
  auto screen = self<WithdrawViewController>();
  PZDataService::send(
      Command::mobileRechargeWithdraw, parameters,
      [screen](const std::optional<sys::Value>& answer) { screen->answered(answer); },
      [screen](const net::Error& error) {
        sys::Log::write(error.message);
        // A transport failure is passed on as no answer, so it takes the same path as an
        // unreadable reply.
        screen->answered(std::nullopt);
      });
}

void WithdrawViewController::answered(const std::optional<sys::Value>& answer) {
  // Reset before any branch, so every outcome, even an uncertain one, lets the member try again.
  sending_ = false;
  sureButton_->setEnabled(true);
  if (answer) sys::Log::write(sys::JsonText::write(*answer).value_or(""));
  const std::int64_t code = funds::codeOf(answer, AbsentCode::isFailure);
  if (code == 0) {
    auto alert = std::make_shared<ui::AlertView>(
        "", "提现成功", ui::Weak<ui::AlertViewDelegate>(this), std::string("确认"));
    alert->setTag(kSuccessTag);
    alert->show();
  } else if (code == returncode::kWrongPassword) {
    showMessage("支付密码错误");
  } else if (code < 0) {
    // Nothing readable came back: the withdrawal may have gone through.
    showMessage(kUncertain);
  } else {
    PZAlertView::showAlertView(code);
  }
}

void WithdrawViewController::alertViewClickedButton(ui::AlertView& alert, int index) {
  auto navigation = navigationController();
  if (alert.tag() == kSuccessTag) {
    // The success alert leaves for the root whichever button was pressed.
    if (navigation) navigation->popToRootViewController(true);
    return;
  }
  // Only the second button ('去认证' or '去设置') acts; '再看看' and single-button alerts end here.
  if (index != alert.firstOtherButtonIndex()) return;
  if (alert.tag() == kSetPasswordTag) {
    funds::pushByName(*this, "DrawingPswdViewController",
                      {{"isSetDrawPswd", false}, {"isFinancing", true}});
  } else {
    funds::pushByName(*this, "GetVerifyCodeController", sys::Value::object());
  }
}

void WithdrawViewController::moveView(const ui::Rect& frame) {
  auto moved = view();
  ui::animate(0.25, [moved, frame] { moved->setFrame(frame); });
}

void WithdrawViewController::keyboardWillShow(double keyboardHeight) {
  const ui::Size screen = funds::screenSize();
  // The view moves up only when fewer than 329 points remain above the keyboard. With a 568-point
  // screen and a 258-point keyboard, 310 < 329, so the origin becomes 568 − 258 − 329 = −19.
  if (screen.height - keyboardHeight < 329) {
    moveView({0, screen.height - keyboardHeight - 329, screen.width, screen.height});
  }
}

void WithdrawViewController::keyboardGone() {
  const ui::Size screen = funds::screenSize();
  // Whenever the keyboard goes, the view returns to an origin of 64, whether or not it was moved.
  moveView({0, 64, screen.width, screen.height});
}

// --- recharge ----------------------------------------------------------------------

void RechargeViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("充值");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  buildForm("输入充值金额", ui::KeyboardType::Default);
  const double w = funds::screenSize().width;
  auto button = std::make_shared<ui::Button>(ui::Rect{20, 324, w - 40, 40});
  button->setTitle("充值");
  // No target is added, so this grey button does nothing when tapped.
  button->setBackgroundColor(ui::Color::white(0.87));
  button->setCornerRadius(5);
  view()->addSubview(button);

  auto notice = std::make_shared<ui::Label>(ui::Rect{0, 324 + 40 + 5, w, 25});
  notice->setText("（App支付接口暂时关闭，请到Haldren官网进行充值）");
  notice->setTextColor(ui::Color::gray());
  notice->setFont(ui::Font::system(15));
  notice->setTextAlignment(ui::TextAlignment::Center);
  view()->addSubview(notice);

  auto link = std::make_shared<ui::Label>(ui::Rect{0, 324 + 40 + 5 + 25, w, 20});
  ui::TextAttributes attributes;
  attributes.underline = true;
  attributes.color = ui::Color::gray();
  // The underline and grey come from the attributed text; the link is made tappable by the
  // recognizer below.
  link->setAttributedText(ui::AttributedString(siteLinkText(), attributes));
  link->setTextColor(ui::Color::gray());
  link->setFont(ui::Font::system(15));
  link->setTextAlignment(ui::TextAlignment::Center);
  link->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &RechargeViewController::tapToWeb);
  link->addGestureRecognizer(tap);
  view()->addSubview(link);

  loadUserInfo();
}

std::string RechargeViewController::figureText() const {
  return shownFigure(balance_, "", "元");
}

std::string RechargeViewController::siteLinkText() {
  std::string site = sys::Settings::current().webServer;
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site + "/";
}

void RechargeViewController::tapToWeb() {
  std::string site = siteLinkText();
  // The slash `siteLinkText` added is dropped, so the web screen gets the configured address
  // without a trailing slash.
  site.pop_back();
  auto web = std::make_shared<InfoDetailController>();
  web->setUrl(site);
  if (auto navigation = navigationController()) navigation->pushViewController(web, true);
}

void RechargeViewController::loadUserInfo() {
  // The payment screen asks before the push and the load asks again: one
  // check per screen is enough, and shows a refusal once.
  if (userInfoSent_) return;
  // Set before sending, so a pending or failed request is never sent again from this screen.
  userInfoSent_ = true;
  PZDataService::send(
      Command::userInfo, funds::sessionParameters(),
      [](const std::optional<sys::Value>& answer) {
        const std::int64_t code = funds::codeOf(answer, AbsentCode::isFailure);
        // A zero code stays silent. Any other code, including one for no readable answer, goes to
        // the shared alert. A transport error is only logged.
        if (code != 0) PZAlertView::showAlertView(code);
      },
      [](const net::Error& error) { sys::Log::write(error.message); });
}

}  // namespace haldren
