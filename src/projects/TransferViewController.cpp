/*
 * Runs the transfer form for one of the member's holdings: a grouped table of nine rows (project
 * facts, two entry fields, two computed figures), with a footer holding the agreement tick box,
 * the transfer button and the service phone. Each edit recomputes the figures and revalidates the
 * fields. The button is enabled only while the share, the rate and the tick are all valid and no
 * request is pending. A tap on it checks the stored verification state, then asks for the payment
 * password and sends initiateTransferProject. The view slides up when the keyboard would cover the
 * rate row.
 */
#include "projects/TransferViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "account/AccountText.h"
#include "account/CommandAnswer.h"
#include "account/SessionKeys.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "projects/OneCell.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectText.h"
#include "shared/command/ReturnCodes.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/command/PZAlertView.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/GetDeviceIPAdress.h"
#include "shell/utilities/ShownValue.h"
#include "shell/web/InfoDetailController.h"

namespace haldren {

namespace {

// Bottom edge of the rate row in the view's own coordinates; the keyboard handler uses it to judge
// whether that row stays visible.
constexpr double kRateRowBottom = 414;
const ui::Color kVividLinkBlue = ui::Color::rgb(0.047, 0.396, 0.972);

// A plain decimal number: digits with at most one point.
std::optional<double> decimal(const std::string& s) {
  // Rejects empty or over-long text and anything but digits and points: "." alone has no digit,
  // and "1.2.3" has two points.
  if (s.empty() || s.size() > 12) return std::nullopt;
  int points = 0;
  int digits = 0;
  for (unsigned char c : s) {
    if (c == '.') {
      ++points;
    } else if (std::isdigit(c)) {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (points > 1 || digits == 0) return std::nullopt;
  return std::stod(s);
}

std::string upperCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void showAlert(const std::string& title, const std::string& button) {
  ui::AlertView::show(title, "", {}, button);
}

}  // namespace

TransferViewController::TransferViewController() {
  // Registered here, before the view exists, so the handler checks isViewLoaded; the destructor
  // removes this observer.
  sys::NotificationCenter::standard().addObserver(
      this, ui::kKeyboardWillShowNotification,
      [this](const sys::Notification& notification) { keyboardWillShow(notification); });
}

TransferViewController::~TransferViewController() {
  sys::NotificationCenter::standard().removeObserver(this);
}

void TransferViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Starts with every field invalid, so the button begins disabled.
  isPortion_ = isRate_ = isCheck_ = false;
  setTitle("转让");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  if (baseModel_) {
    yearRate_ = static_cast<double>(sys::floatValue(baseModel_->yearRate()));
    const int line = sys::intValue(baseModel_->projectType());
    // Project types 5 and 6 always allow 4 points; other types allow 2 when the project pays a
    // profit share and 4 when it does not.
    if (line == 5 || line == 6) {
      transferRate_ = 4;
    } else {
      transferRate_ = sys::doubleValue(baseModel_->shareRate()) != 0 ? 2 : 4;
    }
    portion_ = sys::integerValue(baseModel_->actualAmount());
  }
  // The ceiling is worked out from the rate as a percentage of two decimals,
  // so the figure the member reads is the one that is enforced.
  rateCap_ = std::round(yearRate_ * 10000) / 100 + transferRate_ + 1;
  sys::Log::write("转让利率=" + std::to_string(transferRate_));
  _createView();
}

void TransferViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
}

// Prints the cap with two decimals and trims trailing zeros and any bare point: 13.50 reads "13.5"
// and 14.00 reads "14".
std::string TransferViewController::rateCapText() const {
  std::string shown = projecttext::formatNumber("%.2f", rateCap_);
  while (!shown.empty() && shown.back() == '0') shown.pop_back();
  if (!shown.empty() && shown.back() == '.') shown.pop_back();
  return shown;
}

long long TransferViewController::holdingShares() const {
  // The holding as a whole number of shares, truncated from investAmount; with no record it is 0,
  // so no share count passes.
  return baseModel_ ? static_cast<long long>(sys::doubleValue(baseModel_->investAmount())) : 0;
}

void TransferViewController::_createView() {
  const ui::Rect screen = ui::Screen::main().bounds();
  const double W = screen.width();
  if (baseModel_) {
    const PZBaseModel& p = *baseModel_;
    // Indexed by row: rows 5 and 6 hold the entry fields, so they stay blank, and rows 7 and 8
    // start at "0.00元" until the first edit. A rate of 0.12 reads "12%". The array stays empty
    // when there is no record.
    rightArr_ = {shownText(p.projectName()),
                 shownFigure(p.leftAmount()).value_or(""),
                 shownFigure(p.actualAmount()).value_or(""),
                 std::to_string(portion_),
                 projecttext::formatNumber("%.f%%", yearRate_ * 100),
                 "",
                 "",
                 "0.00元",
                 "0.00元"};
  }

  auto makeField = [&](const std::string& placeholder) {
    auto field = std::make_shared<ui::TextField>(ui::Rect(125, 10, W - 125 - 40, 30));
    field->setBorderWidth(0.5);
    field->setBorderColor(ui::Color::black());
    field->setTextAlignment(ui::TextAlignment::Center);
    field->setKeyboardType(ui::KeyboardType::NumberPad);
    field->setPlaceholder(placeholder);
    // Beginning, every change and the end of editing all rerun the figures and the checks.
    field->addTarget(this, &TransferViewController::textFieldChanged,
                     ui::ControlEvent::EditingDidBegin | ui::ControlEvent::EditingChanged |
                         ui::ControlEvent::EditingDidEnd);
    return field;
  };
  textField1_ = makeField("必须是100的倍数");
  // The hint shows the same trimmed cap that validate enforces.
  textField2_ = makeField("最高不得超过" + rateCapText() + "%");
  textField2_->setKeyboardType(ui::KeyboardType::DecimalPad);

  auto valueLabel = [&](long tag) {
    auto label = std::make_shared<ui::Label>(ui::Rect(125, 0, W - 135, 50));
    label->setFont(ui::Font::named(projectstyle::kRoundFont, 17));
    label->setTag(tag);
    return label;
  };
  amountLabel_ = valueLabel(kAmountTag);
  differenceLabel_ = valueLabel(kDifferenceTag);

  tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, W, screen.height() + 38),
                                               ui::TableViewStyle::Grouped);
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  view()->addSubview(tableView_);
  // Built after the fields exist; building it sets the button's first enabled state.
  footer_ = buildFooter();

  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &TransferViewController::tapAction);
  // Touches still reach the buttons and fields under the tap recogniser.
  tap->setCancelsTouchesInView(false);
  view()->addGestureRecognizer(tap);
}

ui::ViewPtr TransferViewController::buildFooter() {
  const double W = ui::Screen::main().bounds().width();
  auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, W, 250));
  footer->setBackgroundColor(ui::Color::clear());

  checkmark_ = std::make_shared<ui::Button>(ui::Rect(20, 12, 15, 15));
  checkmark_->setBackgroundColor(ui::Color::whiteColor());
  checkmark_->setBorderWidth(0.5);
  checkmark_->setBorderColor(ui::Color::black());
  checkmark_->setCornerRadius(2);
  checkmark_->setImage(ui::Image::named("按钮对勾.png"), ui::ControlState::Selected);
  checkmark_->addTarget(this, &TransferViewController::checkmarkAction,
                        ui::ControlEvent::TouchUpInside);
  footer->addSubview(checkmark_);
  auto read = std::make_shared<ui::Label>(ui::Rect(40, 5, 60, 30));
  read->setText("我已阅读");
  read->setFont(ui::Font::system(14));
  footer->addSubview(read);
  const bool lineOne = baseModel_ && sys::intValue(baseModel_->projectType()) == 1;
  auto agreement = std::make_shared<ui::Button>(ui::Rect(100, 5, W - 110, 30));
  agreement->setTitle(lineOne ? "《债权转让及回购协议》" : "《投资转让协议》");
  agreement->setTitleColor(kVividLinkBlue);
  agreement->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  agreement->addTarget(this, &TransferViewController::goToInfoController,
                       ui::ControlEvent::TouchUpInside);
  footer->addSubview(agreement);

  transferBtn_ = std::make_shared<ui::Button>(ui::Rect(20, 45, W - 40, 50));
  transferBtn_->setTitle("转让");
  transferBtn_->setTitleColor(ui::Color::whiteColor());
  transferBtn_->setCornerRadius(5);
  transferBtn_->setTag(kTransferTag);
  transferBtn_->addTarget(this, &TransferViewController::transferAction,
                          ui::ControlEvent::TouchUpInside);
  footer->addSubview(transferBtn_);
  whetherCanTransfer();

  auto fee = std::make_shared<ui::Label>(ui::Rect(20, 105, W - 40, 45));
  fee->setText(
      "每转让成功一笔，Haldren都将会从您的可用余额中扣除成功转让金额的0.2%作为转让手续费。");
  fee->setFont(ui::Font::system(14));
  fee->setTextColor(ui::Color::gray());
  fee->setNumberOfLines(0);
  fee->setLineBreakMode(ui::LineBreakMode::WordWrap);
  footer->addSubview(fee);
  auto question = std::make_shared<ui::Label>(ui::Rect(0, 160, W, 20));
  question->setText("若有疑问，");
  question->setTextAlignment(ui::TextAlignment::Center);
  footer->addSubview(question);
  auto call = std::make_shared<ui::Label>(ui::Rect(0, 185, W / 2, 20));
  call->setText("请拨打客服电话:");
  call->setTextAlignment(ui::TextAlignment::Right);
  footer->addSubview(call);
  auto number = std::make_shared<ui::Button>(ui::Rect(W / 2, 185, W / 2, 20));
  number->setTitle(sys::Settings::current().servicePhone);
  number->setTitleColor(kVividLinkBlue);
  number->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  number->addTarget(this, &TransferViewController::callAction, ui::ControlEvent::TouchUpInside);
  footer->addSubview(number);
  return footer;
}

void TransferViewController::textFieldChanged() {
  // The figures use the same texts that validate checks: text that is not a number yields whatever
  // floatValue returns.
  const double share = static_cast<double>(sys::floatValue(std::string_view(textField1_->text())));
  const double rate = static_cast<double>(sys::floatValue(std::string_view(textField2_->text())));
  long long begin = 0, end = 0;
  if (baseModel_) {
    begin = static_cast<long long>(OneCell::secondsOf(baseModel_->projectBeginTime()));
    end = static_cast<long long>(OneCell::secondsOf(baseModel_->projectEndTime()));
  }
  const auto now = static_cast<long long>(std::trunc(sys::CalendarClock::now()));
  // Whole days held since the project began and left until it ends, with 86400 seconds a day.
  const long long heldDays = (now - begin) / 86400;
  const long long leftDays = (end - now) / 86400;
  sys::Log::write("nowTimeStamp=" + std::to_string(now));
  // Example: 1000 shares held 73 days at 0.10 give 1000 × (0.02 + 1) = 1020.00元.
  const double amount = share * (static_cast<double>(heldDays) * yearRate_ / 365 + 1);
  // The entered rate is a percentage and the year rate a fraction: 1000 shares, 365 days left, 12
  // against 0.10 give 365 × 1000 × 0.02 / 365 = 20.00元.
  const double difference =
      static_cast<double>(leftDays) * (share * (rate / 100 - yearRate_)) / 365;
  rightArr_[7] = projecttext::formatNumber("%.2f元", amount);
  rightArr_[8] = projecttext::formatNumber("%.2f元", difference);
  amountLabel_->setText(rightArr_[7]);
  differenceLabel_->setText(rightArr_[8]);
  validate(false);
  whetherCanTransfer();
}

void TransferViewController::validate(bool tellRate) {
  const std::string share = textField1_->text();
  if (sys::isDigits(share) && share.size() <= 12) {
    const long long shares = std::stoll(share);
    // The share must be a positive multiple of 100 and no more than the holding. Text that is not
    // all digits or is over 12 long fails.
    isPortion_ = shares > 0 && shares % 100 == 0 && shares <= holdingShares();
  } else {
    isPortion_ = false;
  }
  const auto rate = decimal(textField2_->text());
  // The 1e-9 margin accepts a rate typed exactly at the cap despite rounding. The alert is raised
  // only when `tellRate` is set and the rate is above the cap; a zero or malformed rate just stays
  // invalid.
  isRate_ = rate && *rate > 0 && *rate <= rateCap_ + 1e-9;
  if (tellRate && rate && *rate > rateCap_ + 1e-9) {
    showAlert("转让利率不得超过" + rateCapText() + "%", "确定");
  }
}

void TransferViewController::tapAction() {
  // Leaving the fields is when an over-cap rate gets reported, and the view returns to its place.
  view()->endEditing(true);
  validate(true);
  whetherCanTransfer();
  slideBack();
}

void TransferViewController::checkmarkAction() {
  checkmark_->setSelected(!checkmark_->isSelected());
  isCheck_ = checkmark_->isSelected();
  whetherCanTransfer();
}

void TransferViewController::whetherCanTransfer() {
  const bool can = isRate_ && isCheck_ && isPortion_ && !sending_;
  transferBtn_->setBackgroundColor(can ? enabledColor() : disabledColor());
  transferBtn_->setEnabled(can);
}

void TransferViewController::transferAction() {
  // Checked again at the tap: nothing invalid is ever sent.
  validate(false);
  whetherCanTransfer();
  if (!(isRate_ && isCheck_ && isPortion_) || sending_) return;
  view()->endEditing(true);
  // The stored verification state picks the path: '1' asks for the payment password, '2' reports
  // review in progress, '3' offers verification after a failure, and anything else asks the member
  // to verify first.
  const long long state = sys::UserDefaults::standard().integerForKey(SessionKeys::kIsCheck);
  if (state == '1') {
    askPassword();
    return;
  }
  if (state == '2') {
    showAlert("实名认证审核中", "确定");
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(
      state == '3' ? "实名认证失败" : "为保障项目的安全性，请您先实名认证", "",
      ui::Weak<ui::AlertViewDelegate>(), "再看看", std::vector<std::string>{"去认证"});
  ui::Weak<TransferViewController> weak(this);
  // Only the second button ("去认证") opens verification; the weak reference skips the push once the
  // screen has gone.
  alert->setOnClick([weak](ui::AlertView&, int index) {
    auto* screen = weak.get();
    if (!screen || index != 1) return;
    auto navigation = screen->navigationController();
    auto verify = ScreenRegistry::create("GetVerifyCodeController", {{"isFinancing", true}});
    if (!verify) {
      sys::Log::write("no screen registered for GetVerifyCodeController");
      return;
    }
    if (navigation) navigation->pushViewController(verify, true);
  });
  alert->show();
}

void TransferViewController::askPassword() {
  auto alert =
      std::make_shared<ui::AlertView>("请输入支付密码", "", ui::Weak<ui::AlertViewDelegate>(),
                                      "取消", std::vector<std::string>{"确认"});
  alert->setAlertViewStyle(ui::AlertViewStyle::SecureTextInput);
  alert->textFieldAtIndex(0)->setPlaceholder("您的支付密码");
  alert->setTag(kPasswordAlertTag);
  ui::Weak<TransferViewController> weak(this);
  alert->setOnClick([weak](ui::AlertView& shown, int index) {
    if (auto* screen = weak.get()) screen->passwordAnswered(shown, index);
  });
  alert->show();
}

void TransferViewController::passwordAnswered(ui::AlertView& alert, int index) {
  // Slides back whatever the button, since the alert closed the keyboard; index 1 is "确认".
  slideBack();
  if (index != 1) return;
  auto field = alert.textFieldAtIndex(0);
  std::string password = field ? field->text() : "";
  // Clears the typed password from the alert's field before checking or sending it.
  if (field) field->setText("");
  // The payment password is six digits; it is never written to the log.
  if (!isPayPassword(password)) {
    showAlert(PZAlertView::textForCode(1012), "确定");
    return;
  }
  loadData(password);
}

sys::Value TransferViewController::transferParameters(const std::string& password) const {
  auto& defaults = sys::UserDefaults::standard();
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = defaults.objectForKey(SessionKeys::kToken).value_or(sys::Value(""));
  secondDic["userId"] = defaults.objectForKey(SessionKeys::kUserId).value_or(sys::Value());
  // The password goes out as its MD5 hex digest in capitals, never as typed.
  secondDic["drawPswd"] = upperCase(GetDeviceIPAdress::md5HexDigest(password));
  secondDic["relateProjectId"] = baseModel_ ? baseModel_->projectId() : sys::Value();
  const std::string name = baseModel_ ? shownText(baseModel_->projectName()) : "";
  secondDic["projectName"] = sys::addingPercentEscapes(name + "的转让");
  // The entered percentage goes out as a fraction: "12" becomes "0.120000".
  const float rate = sys::floatValue(std::string_view(textField2_->text())) / 100.0f;
  secondDic["yearRate"] = projecttext::formatNumber("%f", static_cast<double>(rate));
  // The share as a figure, leading zeros dropped ("0300" is 300), as the bid
  // sends its amount.
  const std::string share = textField1_->text();
  const std::size_t first = share.find_first_not_of('0');
  // All-zero text such as "000" is sent as "0".
  secondDic["transferAmount"] = first == std::string::npos ? "0" : share.substr(first);
  return secondDic;
}

void TransferViewController::loadData(const std::string& password) {
  // A second tap while a request is pending is ignored, and the button is disabled until an answer
  // or error clears `sending_`.
  if (sending_) return;
  sending_ = true;
  whetherCanTransfer();
  auto screen = self<TransferViewController>();
  PZDataService::send(
      Command::initiateTransferProject, transferParameters(password),
      [screen](const std::optional<sys::Value>& answer) { screen->answered(answer); },
      [screen](const net::Error& error) {
        sys::Log::write("error=" + error.message);
        screen->sending_ = false;
        screen->whetherCanTransfer();
        showAlert(PZAlertView::kDefaultText, PZAlertView::kButtonTitle);
      });
}

void TransferViewController::answered(const std::optional<sys::Value>& answer) {
  // Cleared before reading the answer, so the form is usable again after any failure.
  sending_ = false;
  whetherCanTransfer();
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (read.succeeded()) {
    auto alert = std::make_shared<ui::AlertView>("转让申请提交成功", "",
                                                 ui::Weak<ui::AlertViewDelegate>(), "确认");
    alert->setTag(kSuccessAlertTag);
    ui::Weak<TransferViewController> weak(this);
    // Any button on the success alert returns to the root of the navigation stack.
    alert->setOnClick([weak](ui::AlertView&, int) {
      auto* screen = weak.get();
      if (!screen) return;
      if (auto navigation = screen->navigationController()) {
        navigation->popToRootViewController(true);
      }
    });
    alert->show();
    return;
  }
  // Two refusal codes get their own messages; every other failure is shown by CommandAnswer.
  if (read.kind == CommandAnswer::Kind::refused && read.returnCode == returncode::kNotVerified) {
    showAlert("用户未实名认证，转让失败", "确认");
  } else if (read.kind == CommandAnswer::Kind::refused &&
             read.returnCode == returncode::kAmountOutOfRange) {
    showAlert("发起的转让项目金额超过了参与的融资项目金额", "确认");
  } else {
    read.showFailure();
  }
}

void TransferViewController::goToInfoController() {
  auto navigation = navigationController();
  if (!navigation) return;
  // Corvix (line 1) transfers under the Corvix agreement (qvdzr), the other
  // lines under the Dalmero one (wkxzr).
  const bool lineOne = baseModel_ && sys::intValue(baseModel_->projectType()) == 1;
  auto page = std::make_shared<InfoDetailController>();
  page->setHidesBottomBarWhenPushed(true);
  page->setUrl(sys::Settings::current().webServer +
               (lineOne ? "/wap/agreement/qvdzr" : "/wap/agreement/wkxzr"));
  navigation->pushViewController(page, true);
}

void TransferViewController::callAction() {
  // Dials the service number in digits-only form, while the footer button shows it as formatted.
  ui::Application::shared().openURL("tel:" + sys::Settings::current().servicePhoneDigits());
}

void TransferViewController::keyboardWillShow(const sys::Notification& notification) {
  if (!isViewLoaded()) return;
  const ui::Rect screen = ui::Screen::main().bounds();
  const double keyboardHeight = ui::Keyboard::endFrame(notification).height();
  // Moves the view only when the space above the keyboard is shorter than the rate row's bottom. A
  // 568 screen with a 216 keyboard leaves 352, so the view moves to y = -62.
  if (screen.height() - keyboardHeight >= kRateRowBottom) return;
  auto root = view();
  ui::Rect moved = root->frame();
  moved.origin.y = screen.height() - keyboardHeight - kRateRowBottom;
  ui::animate(projectstyle::kSlideDuration, [root, moved] { root->setFrame(moved); });
}

void TransferViewController::slideBack() {
  auto root = view();
  ui::Rect back = root->frame();
  back.origin.y = 0;
  ui::animate(projectstyle::kSlideDuration, [root, back] { root->setFrame(back); });
}

long TransferViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(kCaptions.size());
}

std::shared_ptr<ui::TableViewCell> TransferViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const double W = ui::Screen::main().bounds().width();
  const auto row = static_cast<std::size_t>(path.row);
  // Cells are built fresh each time, but rows 5 to 8 reuse the same fields and labels, so typed
  // text and computed figures survive a reload.
  auto cell = std::make_shared<ui::TableViewCell>();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::whiteColor());
  auto caption = std::make_shared<ui::Label>(ui::Rect(0, 0, 120, 50));
  caption->setText(kCaptions.at(row));
  caption->setTextAlignment(ui::TextAlignment::Right);
  caption->setFont(ui::Font::named(projectstyle::kRoundFont, 17));
  cell->contentView()->addSubview(caption);
  if (row == 5 || row == 6) {
    cell->contentView()->addSubview(row == 5 ? textField1_ : textField2_);
    auto unit = std::make_shared<ui::Label>(ui::Rect(W - 30, 0, 30, 50));
    unit->setText(row == 5 ? "份" : "%");
    cell->contentView()->addSubview(unit);
  } else if (row == 7 || row == 8) {
    cell->contentView()->addSubview(row == 7 ? amountLabel_ : differenceLabel_);
    (row == 7 ? amountLabel_ : differenceLabel_)->setText(rightArr_.at(row));
  } else {
    auto value = std::make_shared<ui::Label>(ui::Rect(125, 0, W - 135, 50));
    value->setText(rightArr_.at(row));
    value->setFont(ui::Font::named(projectstyle::kRoundFont, 17));
    cell->contentView()->addSubview(value);
  }
  return cell;
}

std::optional<double> TransferViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                      const ui::IndexPath&) {
  return 50.0;
}

std::optional<double> TransferViewController::heightForHeaderInSection(ui::TableView&, long) {
  // The smallest positive double keeps the grouped section's header out of sight.
  return std::numeric_limits<double>::min();
}

std::optional<double> TransferViewController::heightForFooterInSection(ui::TableView&, long) {
  // Matches the 250-point footer view built in buildFooter.
  return 250.0;
}

ui::ViewPtr TransferViewController::viewForFooterInSection(ui::TableView&, long) {
  return footer_;
}

}  // namespace haldren
