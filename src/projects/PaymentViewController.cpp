/*
 * Drives the payment of a bid: viewDidLoad builds the table, the pay button and the activity
 * indicator, then asks the server whether loan funds may pay for this project, and each appearance
 * reloads the account fund figures. The table's first section shows the project and the amount,
 * its second the money sources, where the loan row exists only once isAvailable_ is set. The pay
 * button checks the chosen source against the bid in cents, then opens the password pop-up whose
 * digits go to loadParticipateProject, and participated routes the answer to the success page or
 * to an alert. sending_ and the indicator are shared by these steps to refuse a second bid while
 * one is out.
 */
#include "projects/PaymentViewController.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Log.h"
#include "platform/ui/alerts/IconAlertView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/views/Screen.h"
#include "projects/PaySuccessViewController.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectText.h"
#include "shared/command/ReturnCodes.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/command/PZAlertView.h"
#include "shell/command/PZDataService.h"
#include "shell/command/ReturnCode.h"
#include "shell/utilities/GetDeviceIPAdress.h"
#include "shell/utilities/ShownValue.h"
#include "shell/widgets/PayPasswordView.h"

namespace haldren {

using haldren::projectstyle::label;
using haldren::projecttext::format;

namespace {

const ui::Color kChoiceBlue = ui::Color::rgb(0.169, 0.569, 1.0);

// A system alert of the payment's refusals: empty title, one "确认".
void refusal(const std::string& message, long tag, ui::Weak<ui::AlertViewDelegate> delegate) {
  auto alert = std::make_shared<ui::AlertView>("", message, delegate, std::string("确认"));
  alert->setTag(tag);
  alert->show();
}

}  // namespace

PaymentViewController::PaymentViewController() {
  setHidesBottomBarWhenPushed(true);
}

void PaymentViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("投资");
  view()->setBackgroundColor(ui::Color::white(0.98));
  auto recharge = std::make_shared<ui::Button>(ui::Rect(0, 0, 50, 50));
  recharge->setTitle("充值");
  recharge->setTitleColor(projectstyle::kAccent);
  // The recharge button and the first button of the low-balance alert both end in rechargeAction.
  recharge->addTarget(this, &PaymentViewController::rechargeAction,
                      ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(recharge));
  createTableView();
  // Runs after createTableView because its answer reloads tableView_.
  isLoanAmountAvailable();
}

void PaymentViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  // Each appearance (the first, and every return from the recharge screen)
  // hides the rows until the fund figures are in.
  tableView_->setHidden(true);
  // indicator_ already exists here, since viewDidLoad builds it before the first appearance.
  indicator_->startAnimating();
  loadAccountFund();
}

void PaymentViewController::createTableView() {
  const ui::Rect screen = ui::Screen::main().bounds();
  tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(ui::Color::clear());
  tableView_->setScrollEnabled(false);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  // Hidden from the start; the answer of loadAccountFund reveals it.
  tableView_->setHidden(true);
  view()->addSubview(tableView_);

  // Sits at a fixed y of 270 on the view itself, outside the table, so it stays visible while the
  // table is hidden.
  payButton_ = std::make_shared<BaseButton>(ui::Rect(20, 270, screen.width() - 40, 45),
                                            "u68_financing.png", "立即付款", 17);
  payButton_->addTarget(this, &PaymentViewController::paymentAction,
                        ui::ControlEvent::TouchUpInside);
  view()->addSubview(payButton_);

  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // An 80-point square raised 40 points above the middle, e.g. on a 375 by 667 screen at (147.5,
  // 253.5).
  indicator_->setFrame({screen.width() / 2 - 40, screen.height() / 2 - 80, 80, 80});
  indicator_->setBackgroundColor(ui::Color::black());
  indicator_->setAlpha(0.8);
  indicator_->setCornerRadius(5);
  view()->addSubview(indicator_);
}

// --- table --------------------------------------------------------------------------

long PaymentViewController::numberOfRowsInSection(ui::TableView&, long section) {
  // The loan row appears only after isLoanAmountAvailable reports the flag "1"; until then section
  // 1 holds just the balance row.
  return section == 0 ? 1 : (isAvailable_ ? 2 : 1);
}

std::optional<double> PaymentViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                     const ui::IndexPath& path) {
  return path.section == 0 ? 130 : 50;
}

std::optional<double> PaymentViewController::heightForHeaderInSection(ui::TableView&,
                                                                      long section) {
  return section == 0 ? 0.01 : 5;
}

void PaymentViewController::styleChoice(ui::Button& button, bool selected) {
  button.setSelected(selected);
  // A selected 20-point round button gets an 8-point blue border that fills most of it; an
  // unselected one gets a 1-point gray ring.
  button.setBorderWidth(selected ? 8 : 1);
  button.setBorderColor(selected ? kChoiceBlue : ui::Color::gray());
}

std::shared_ptr<ui::View> PaymentViewController::choiceHolder(long tag, bool selected) {
  auto holder = std::make_shared<ui::View>(ui::Rect(10, 15, 20, 20));
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 20, 20));
  // The tag tells clickAction which source was tapped and lets it find the other button through
  // that button's holder.
  button->setTag(tag);
  button->setCornerRadius(10);
  styleChoice(*button, selected);
  button->addTarget(this, &PaymentViewController::clickAction, ui::ControlEvent::TouchUpInside);
  holder->addSubview(button);
  return holder;
}

std::shared_ptr<ui::TableViewCell> PaymentViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const double W = ui::Screen::main().bounds().width();
  // Must match heightForRowAtIndexPath so the background image fills the row.
  const double height = path.section == 0 ? 130 : 50;
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 0, W, height));
  background->setImage(ui::Image::named("u39_setting.png"));
  cell->setBackgroundView(background);
  auto& content = *cell->contentView();

  if (path.section == 0) {
    // Without a record the labels read from an empty model instead of dereferencing null.
    const PZBaseModel empty;
    const PZBaseModel& model = baseModel_ ? *baseModel_ : empty;
    auto picture = std::make_shared<ui::ImageView>(ui::Rect(10, 15, 45, 45));
    picture->setImage(ui::Image::named("u7.png"));
    content.addSubview(picture);
    auto name = label({65, 15, 200, 30}, 17);
    name->setText(shownText(model.projectName()));
    content.addSubview(name);
    auto size = label({65, 45, 200, 30}, 14, ui::Color::gray());
    // Whole units of 10000 by integer division, e.g. applyAmount 1500000 shows 融资150万元.
    size->setText(shownFigure(model.applyAmount())
                      ? format("融资%d万元", sys::intValue(model.applyAmount()) / 10000)
                      : "融资");
    content.addSubview(size);
    auto initiator = label({65, 75, 200, 20}, 12, ui::Color::gray());
    initiator->setText("发起人：" + shownText(model.realName()));
    content.addSubview(initiator);
    auto line = std::make_shared<ui::View>(ui::Rect(10, 97, W - 20, 1));
    line->setBackgroundColor(ui::Color::gray());
    content.addSubview(line);
    auto amountLine = label({15, 98, 200, 30}, 17);
    amountLine->setText("付款金额：" + bidAmount_ + "元");
    content.addSubview(amountLine);
    auto big = label({W - 160, 20, 120, 40}, 25, projectstyle::kAccent, ui::TextAlignment::Right);
    big->setText(bidAmount_);
    content.addSubview(big);
    auto unit = label({W - 40, 30, 30, 30}, 10);
    unit->setText("(元)");
    content.addSubview(unit);
    auto caption =
        label({W - 160, 60, 120, 25}, 14, ui::Color::darkGray(), ui::TextAlignment::Right);
    caption->setText("投资金额");
    content.addSubview(caption);
    return cell;
  }

  const bool balanceRow = path.row == 0;
  if (balanceRow) amountType_ = '1';  // every rebuild returns to the balance
  // The balance row is always built selected and the loan row unselected, matching the reset of
  // amountType_ above; the holder is kept so clickAction can restyle the other choice.
  auto holder = choiceHolder(balanceRow ? kBalanceButtonTag : kLoanButtonTag, balanceRow);
  (balanceRow ? topView_ : bottomView_) = holder;
  content.addSubview(holder);
  auto title = label({32, 7, 75, 35}, 18);
  title->setText(balanceRow ? "余额支付" : "待投借款");
  content.addSubview(title);
  auto amount = label({W - 160, 7, 150, 35}, 15, ui::Color::gray(), ui::TextAlignment::Right);
  // Without fund figures the amount reads from an empty value.
  const sys::Value figure =
      mineModel_ ? (balanceRow ? mineModel_->ownAmount() : mineModel_->loanAmount()) : sys::Value();
  amount->setText(shownFigure(figure, "", "元"));
  content.addSubview(amount);
  return cell;
}

void PaymentViewController::clickAction(ui::Button& sender) {
  // Tapping the source already chosen changes nothing.
  if (sender.isSelected()) return;
  const bool loan = sender.tag() == kLoanButtonTag;
  amountType_ = loan ? '0' : '1';
  styleChoice(sender, true);
  const auto& otherHolder = loan ? topView_ : bottomView_;
  if (otherHolder) {
    if (auto other = std::dynamic_pointer_cast<ui::Button>(
            otherHolder->viewWithTag(loan ? kBalanceButtonTag : kLoanButtonTag))) {
      styleChoice(*other, false);
    }
  }
}

// --- commands -----------------------------------------------------------------------

void PaymentViewController::loadAccountFund() {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = projecttext::sessionToken();
  secondDic["userId"] = projecttext::sessionUserId();
  auto screen = self<PaymentViewController>();
  PZDataService::send(
      Command::accountFund, secondDic,
      [screen](const std::optional<sys::Value>& answer) {
        screen->tableView_->setHidden(false);
        screen->indicator_->stopAnimating();
        // On a refusal the rows still show, with any earlier figures or none.
        if (!projecttext::answerSucceeded(answer, AbsentCode::isFailure)) {
          projecttext::showRefusal(answer);
          screen->tableView_->reloadData();
          return;
        }
        // mineModel_ is replaced only when the answer carries a record.
        if (const sys::Value* record = projecttext::recordOf(answer)) {
          screen->mineModel_ = std::make_shared<MineModel>();
          screen->mineModel_->setValuesForKeysWithDictionary(*record);
        }
        screen->tableView_->reloadData();
      },
      [screen](const net::Error& error) {
        screen->indicator_->stopAnimating();
        sys::Log::write("error:" + error.description());
      });
}

void PaymentViewController::isLoanAmountAvailable() {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = projecttext::sessionToken();
  secondDic["userId"] = projecttext::sessionUserId();
  secondDic["projectId"] = baseModel_ ? baseModel_->projectId() : sys::Value();
  secondDic["projectType"] = baseModel_ ? baseModel_->projectType() : sys::Value();
  auto screen = self<PaymentViewController>();
  PZDataService::send(
      Command::isLoanAmountAvailable, secondDic,
      [screen](const std::optional<sys::Value>& answer) {
        // Every code goes to the alert table (0 shows nothing).
        projecttext::showRefusal(answer);
        if (!projecttext::answerSucceeded(answer, AbsentCode::isFailure)) return;
        const sys::Value* record = projecttext::recordOf(answer);
        const sys::Value* flag = record ? sys::find(*record, "isLoanAmountAvailable") : nullptr;
        // Only the string "1" enables loan funds; a number 1, a missing record or a missing key
        // sets the flag false, even if an earlier answer had set it.
        screen->isAvailable_ = flag && flag->is_string() && flag->get<std::string>() == "1";
        screen->tableView_->reloadData();
      },
      [](const net::Error& error) { sys::Log::write("error:" + error.description()); });
}

void PaymentViewController::paymentAction() {
  if (sending_) return;
  // The bid screen hands over a whole number of yuan; compared in cents.
  const std::int64_t bid = sys::integerValue(std::string_view(bidAmount_)) * 100;
  // Both figures count as 0 without mineModel_ or when moneyCents cannot read them, so a bid of
  // 500 (50000 cents) from the balance with no fund answer is stopped by the balance check.
  auto figure = [this](const sys::Value& value) -> std::int64_t {
    return mineModel_ ? projecttext::moneyCents(value).value_or(0) : 0;
  };
  const std::int64_t balance = figure(mineModel_ ? mineModel_->ownAmount() : sys::Value());
  const std::int64_t loan = figure(mineModel_ ? mineModel_->loanAmount() : sys::Value());
  // Balance short: the alert's delegate is this screen, so its first button 立即充值 reaches
  // rechargeAction through alertViewClickedButton.
  if (amountType_ == '1' && bid > balance) {
    ui::IconAlertView::show("帐户余额不足", std::string("u144.png"), "请先进行充值",
                            ui::Weak<ui::AlertViewDelegate>(this), {"立即充值", "暂不充值"});
    return;
  }
  // Loan short: no delegate, so its button leads nowhere further.
  if (amountType_ == '0' && bid > loan) {
    ui::IconAlertView::show("待投借款不足", std::string("u144.png"), "", nullptr, {"确定"});
    return;
  }
  passwordView_ = std::make_shared<PayPasswordView>();
  passwordView_->setTitle("请输入支付密码");
  passwordView_->setDetail("支付");
  // Shown in yuan again, e.g. 50000 cents as 500.
  passwordView_->setAmount(static_cast<double>(bid) / 100);
  // Paying shows alerts and may leave the screen.
  passwordView_->setCompletion(ui::whileAlive(
      this, ui::keepAlive, [this](const std::string& digits) { loadParticipateProject(digits); }));
  passwordView_->show();
}

void PaymentViewController::setSending(bool sending) {
  sending_ = sending;
  // While sending_ is set, paymentAction and loadParticipateProject also return at once.
  payButton_->setUserInteractionEnabled(!sending);
  if (sending) {
    indicator_->startAnimating();
  } else {
    indicator_->stopAnimating();
  }
}

void PaymentViewController::loadParticipateProject(std::string password) {
  if (sending_) return;  // one bid at a time
  // Only the uppercase hex MD5 digest of the password is sent as drawPswd; the local copy is
  // overwritten with zeros and cleared before the request is built.
  std::string digest = GetDeviceIPAdress::md5HexDigest(password);
  std::fill(password.begin(), password.end(), '\0');
  password.clear();
  std::transform(digest.begin(), digest.end(), digest.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Set before the request leaves, so a second completion from the pop-up is refused by the guard
  // above.
  setSending(true);
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = projecttext::sessionToken();
  secondDic["userId"] = projecttext::sessionUserId();
  secondDic["projectId"] = baseModel_ ? baseModel_->projectId() : sys::Value();
  secondDic["projectType"] = baseModel_ ? baseModel_->projectType() : sys::Value();
  secondDic["amount"] = bidAmount_;
  secondDic["amountType"] = amountType_;
  secondDic["drawPswd"] = digest;
  auto screen = self<PaymentViewController>();
  PZDataService::send(
      Command::participateProject, secondDic,
      [screen](const std::optional<sys::Value>& answer) { screen->participated(answer); },
      [screen](const net::Error& error) {
        sys::Log::write("error:" + error.description());
        screen->setSending(false);
        // A transport failure may still have placed the bid, so the member is told the outcome is
        // unknown and the balance is read anew.
        screen->unknownOutcome();
      });
}

void PaymentViewController::participated(const std::optional<sys::Value>& answer) {
  // Cleared first so that every outcome below, including the reload in unknownOutcome, finds the
  // pay button taking taps again.
  setSending(false);
  // A bid is made only by an element 0 that carries code 0; -1 (no code)
  // is none of the codes below.
  const long long code = returnCodeOf(answer, AbsentCode::isFailure).value_or(-1);
  if (code == 0) {
    auto success = std::make_shared<PaySuccessViewController>();
    // The success page gets the same amount text and record, which it summarises in its own
    // viewDidLoad.
    success->setBidAmount(bidAmount_);
    success->setBaseModel(baseModel_);
    if (auto navigation = navigationController()) navigation->pushViewController(success, true);
    return;
  }
  const ui::Weak<ui::AlertViewDelegate> delegate(this);
  switch (code) {
    case returncode::kWrongPayPassword:
      // No delegate: neither button of the wrong-password alert leads anywhere from this screen.
      ui::IconAlertView::show("支付密码错误", std::nullopt, "", nullptr, {"重新输入", "忘记密码"});
      return;
    case returncode::kBadShare:
      ui::AlertView::show("", "分红比例错误", nullptr, std::string("确认"));
      return;
    case returncode::kAmountOutOfRange:
      // Tags 101 to 104 mark these refusals so alertViewClickedButton ignores their 确认 instead of
      // opening recharge.
      refusal("投资金额超出范围", 101, delegate);
      return;
    case returncode::kBalanceTooLow:
      refusal("余额不足", 102, delegate);
      return;
    case returncode::kNotInvestable:
      refusal("该项目当前不可投资", 103, delegate);
      return;
    case returncode::kNoRight:
      refusal("用户没有权限", 104, delegate);
      return;
    default:
      // Any code not handled here, and -1 for an answer without a code, is treated as an unknown
      // outcome.
      unknownOutcome();
      return;
  }
}

void PaymentViewController::unknownOutcome() {
  ui::AlertView::show("", kUnknownOutcome, nullptr, std::string("确认"));
  // Hides the rows and reloads the fund figures as viewWillAppear does, so the balance shown
  // reflects whatever the server did.
  tableView_->setHidden(true);
  indicator_->startAnimating();
  loadAccountFund();
}

void PaymentViewController::alertViewClickedButton(ui::AlertView& alert, int index) {
  // Index 0 would otherwise open recharge; it stands for 立即充值 only on the low-balance alert, which
  // carries none of these tags.
  if (alert.tag() >= 101 && alert.tag() <= 104) return;
  if (index == 0) rechargeAction();
}

void PaymentViewController::rechargeAction() {
  auto navigation = navigationController();
  if (!navigation) return;
  sys::Value properties = sys::Value::object();
  // The current balance goes to the recharge screen, an empty value without fund figures.
  properties["balance"] = mineModel_ ? mineModel_->ownAmount() : sys::Value();
  properties["isFinancing"] = true;
  properties["loadUserInfo"] = true;
  auto recharge = ScreenRegistry::create("RechargeViewController", properties);
  // The recharge screen is made by name through ScreenRegistry; when nothing is registered the tap
  // only logs.
  if (!recharge) {
    sys::Log::write("no screen registered for RechargeViewController");
    return;
  }
  navigation->pushViewController(recharge, true);
}

}  // namespace haldren
