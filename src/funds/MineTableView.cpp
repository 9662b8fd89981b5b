/*
 * The Mine tab's table, in two modes chosen by isLogin_. When it is set, the table has one section
 * with no rows. Its header is a summary view with yesterday's profit in a circle plus the total
 * profit and current assets. Its footer is a grid with withdraw and recharge and six tiles.
 * Otherwise there are two sections of visitor rows, with a login button in the last footer. Every
 * tap pushes a screen onto the navigation controller of the owning view controller. Some screens
 * are made directly and the rest through the screen registry by class name. Money figures are
 * summed as integer cents before they are formatted.
 */
#include "funds/MineTableView.h"

#include "account/AccountText.h"
#include "account/LoginViewController.h"
#include "funds/AccountFundController.h"
#include "funds/FundsLayout.h"
#include "funds/Money.h"
#include "funds/TransactionViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/WelcomeController.h"

namespace haldren {

namespace {

// A missing record counts each field as 0 cents.
std::int64_t fieldCents(const std::shared_ptr<MineModel>& model, std::string_view name) {
  return model ? money::cents(model->valueForKey(name)) : 0;
}

}  // namespace

MineTableView::MineTableView(const ui::Rect& frame, ui::TableViewStyle style)
    : PZBaseTableView(frame, style) {}

void MineTableView::createViews() {
  PZBaseTableView::createViews();
  // arr_ and imgNameArr_ are parallel, and tile i gets tag 100 + i, so footerViewButtonAction
  // depends on this order. Six entries make two rows of three tiles.
  arr_ = {"资金情况", "交易明细", "银行卡", "我的投资", "我的主页", "帮助中心"};
  imgNameArr_ = {"资金情况3.png", "交易明细1.png", "银行卡1.png",
                 "我的投资1.png", "嘚瑟1.png",     "帮助中心3.png"};
  unLoginArray_ = {"关于Haldren", "欢迎页", "联系我们"};
}

std::string MineTableView::recentProfitText() const {
  return money::text(recentProfit_);
}

std::string MineTableView::totalProfitText() const {
  std::int64_t sum = 0;
  // The total profit is the sum of these six history fields, added with money::add.
  for (const char* name : {"historyParticipateFinancingProfit", "historyParticipateCoopProfit",
                           "historyParticipateLoanProfit", "historyInitFinancingProfit",
                           "historyInitCoopProfit", "historyInitLoanProfit"}) {
    sum = money::add(sum, fieldCents(mineModel_, name));
  }
  return money::text(sum);
}

std::string MineTableView::currentAssetsText() const {
  std::int64_t sum = 0;
  // Current assets are ownAmount + frozenAmount + totalInvest + loanAmount, each read in cents.
  for (const char* name : {"ownAmount", "frozenAmount", "totalInvest", "loanAmount"}) {
    sum = money::add(sum, fieldCents(mineModel_, name));
  }
  return money::text(sum);
}

// Returns the first size from 14 up to 98 for which characters × (size + 1) reaches side. With 8
// characters and a side of 215, size + 1 must reach 26.875, so the result is 26. With 20
// characters, size 14 already reaches it. With 2 characters even 98 gives only 198, so the result
// falls back to 15.
double MineTableView::circleFontSize(std::size_t characters, double side) {
  for (int size = 14; size <= 98; ++size) {
    if (static_cast<double>(characters) * (size + 1) >= side) return size;
  }
  return 15;
}

long MineTableView::numberOfSections(ui::TableView&) {
  // The logged-in layout carries everything in one section's header and footer.
  return isLogin_ ? 1 : 2;
}

long MineTableView::numberOfRowsInSection(ui::TableView&, long section) {
  // Visitor mode: section 0 lists unLoginArray_ (3 rows) and section 1 has a single help row.
  if (isLogin_) return 0;
  return section == 0 ? static_cast<long>(unLoginArray_.size()) : 1;
}

std::shared_ptr<ui::TableViewCell> MineTableView::cellForRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath& path) {
  static const std::string identifier = "MineVisitorCell";
  auto cell = dequeueReusableCell(identifier);
  if (!cell)
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
  cell->textLabel()->setTextColor(ui::Color::white(0.3255));
  // at() throws for a row past unLoginArray_.
  cell->textLabel()->setText(path.section == 0 ? unLoginArray_.at(path.row) : "帮助中心");
  return cell;
}

std::optional<double> MineTableView::heightForHeaderInSection(ui::TableView& table, long section) {
  // Matches summaryView's height; for a width of 375 it is 320.
  if (isLogin_) return funds::screenWidth() * 2 / 3 + 70;
  return PZBaseTableView::heightForHeaderInSection(table, section);
}

ui::ViewPtr MineTableView::viewForHeaderInSection(ui::TableView&, long) {
  return isLogin_ ? summaryView() : nullptr;
}

std::optional<double> MineTableView::heightForFooterInSection(ui::TableView&, long section) {
  // For a width of 375 the grid footer is 335. In visitor mode, section 1's 310-high footer holds
  // the 200-high login view.
  if (isLogin_) return funds::screenWidth() * 3 / 5 + 110;
  if (section == 1) return 310;
  return std::nullopt;
}

ui::ViewPtr MineTableView::viewForFooterInSection(ui::TableView&, long section) {
  if (isLogin_) return gridView();
  return section == 1 ? loginView() : nullptr;
}

std::shared_ptr<ui::Label> MineTableView::tappableLabel(const ui::Rect& frame,
                                                        const std::string& text,
                                                        void (MineTableView::*action)()) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setText(text);
  label->setTextColor(figureFontColor());
  label->setTextAlignment(ui::TextAlignment::Center);
  // Interaction is turned on so that the tap recognizer attached below receives the label's
  // touches.
  label->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, action);
  label->addGestureRecognizer(tap);
  return label;
}

ui::ViewPtr MineTableView::summaryView() {
  const double w = funds::screenWidth();
  auto view = std::make_shared<ui::View>(ui::Rect{0, 0, w, w * 2 / 3 + 70});
  view->setBackgroundColor(summaryColor());

  auto recent = std::make_shared<ui::Button>(ui::Rect{0, 0, w / 3, 30});
  recent->setTitle("昨日收益");
  recent->setTitleColor(ui::Color::whiteColor());
  recent->addTarget(this, &MineTableView::recentProfitAction, ui::ControlEvent::TouchUpInside);
  view->addSubview(recent);
  auto debtPlan = std::make_shared<ui::Button>(ui::Rect{w * 2 / 3, 0, w / 3, 30});
  debtPlan->setTitle("还本计划");
  debtPlan->setTitleColor(ui::Color::whiteColor());
  debtPlan->addTarget(this, &MineTableView::debtPlanAction, ui::ControlEvent::TouchUpInside);
  view->addSubview(debtPlan);

  // The circle's diameter; for a width of 375, d = 250 − 35 = 215, centred at x = 80 just under
  // the 30-high buttons.
  const double d = w * 2 / 3 - 35;
  const std::string profit = recentProfitText();
  auto circle = tappableLabel({(w - d) / 2, 30, d, d}, profit, &MineTableView::recentProfitAction);
  circle->setFont(ui::Font::system(circleFontSize(characterCount(profit), d)));
  circle->setCornerRadius(d / 2);
  circle->setClipsToBounds(true);
  circle->setBorderColor(ui::Color::whiteColor());
  circle->setBorderWidth(2.5);
  view->addSubview(circle);

  const double top = w * 2 / 3;
  struct Column {
    double x;
    const char* title;
    std::string figure;
    void (MineTableView::*action)();
  };
  // Each column's title and figure share one action: the left pair opens the total profit and the
  // right pair opens the account funds.
  for (const Column& column :
       {Column{0, "累计收益（元）", totalProfitText(), &MineTableView::totalProfitAction},
        Column{w / 2, "现有资产（元）", currentAssetsText(), &MineTableView::accountFundAction}}) {
    auto title = tappableLabel({column.x, top + 5, w / 2, 20}, column.title, column.action);
    title->setFont(funds::roundFont(17));
    view->addSubview(title);
    auto figure = tappableLabel({column.x, top + 25, w / 2, 45}, column.figure, column.action);
    figure->setFont(funds::roundFont(17));
    figure->setNumberOfLines(0);
    view->addSubview(figure);
  }
  return view;
}

ui::ViewPtr MineTableView::gridView() {
  const double w = funds::screenWidth();
  auto view = std::make_shared<ui::View>(ui::Rect{0, 0, w, w * 3 / 5 + 100});
  view->setBackgroundColor(ui::Color::clear());

  auto withdraw = std::make_shared<ui::Button>(ui::Rect{0, 10, w / 2, 60});
  withdraw->setBackgroundColor(ui::Color::whiteColor());
  withdraw->setTitle("提现");
  withdraw->setTitleColor(ui::Color::gray());
  withdraw->addTarget(this, &MineTableView::withdrawAction, ui::ControlEvent::TouchUpInside);
  view->addSubview(withdraw);
  auto recharge = std::make_shared<ui::Button>(ui::Rect{w / 2, 10, w / 2, 60});
  recharge->setBackgroundColor(ui::Color::whiteColor());
  recharge->setTitle("充值");
  recharge->setTitleColor(ui::Color::orange());
  recharge->addTarget(this, &MineTableView::rechargeAction, ui::ControlEvent::TouchUpInside);
  view->addSubview(recharge);
  // Lines along the top and bottom of the withdraw/recharge bar, and a divider between the two
  // buttons.
  for (const ui::Rect& frame :
       {ui::Rect{4, 10, w - 8, 2}, ui::Rect{4, 68, w - 8, 2}, ui::Rect{w / 2 - 1, 14, 2, 52}}) {
    auto rule = std::make_shared<ui::View>(frame);
    rule->setBackgroundColor(ruleColor());
    rule->setCornerRadius(1);
    view->addSubview(rule);
  }

  // For a width of 375, tiles are 112.5 high and icons 32.5 square, starting under the bar at y =
  // 70.
  const double cellHeight = w * 3 / 10;
  const double side = cellHeight * 3 / 5 - 35;
  for (std::size_t i = 0; i < arr_.size(); ++i) {
    // Tile i sits in column i % 3 and row i / 3; tile 4 is at x = w/3, y = 70 + cellHeight.
    const double x = static_cast<double>(i % 3) * (w / 3);
    const double y = 70 + static_cast<double>(i / 3) * cellHeight;
    auto button = std::make_shared<ui::Button>(ui::Rect{x, y, w / 3, cellHeight});
    button->setBackgroundColor(ui::Color::whiteColor());
    button->setTag(100 + static_cast<long>(i));
    button->setCornerRadius(3);
    button->setBorderWidth(0.5);
    button->setBorderColor(ui::Color::white(0.9));
    button->addTarget(this, &MineTableView::footerViewButtonAction,
                      ui::ControlEvent::TouchUpInside);
    auto picture = std::make_shared<ui::ImageView>(ui::Rect{(w / 3 - side) / 2, 25, side, side});
    picture->setImage(ui::Image::named(imgNameArr_[i]));
    button->addSubview(picture);
    auto title = std::make_shared<ui::Label>(ui::Rect{0, side + 25, w / 3, cellHeight * 2 / 5});
    title->setText(arr_[i]);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFont(funds::roundFont(15));
    button->addSubview(title);
    // Only tile 3 carries the corner badge.
    if (i == 3) {
      auto badge = std::make_shared<ui::ImageView>(ui::Rect{w / 3 - 20, 0, 20, 20});
      badge->setImage(ui::Image::named("30.png"));
      button->addSubview(badge);
    }
    view->addSubview(button);
  }

  // Two tile rows end at 70 + w × 3/5, so the shield sits 7.5 below them, with the notice 5 points
  // to its right.
  auto shield = std::make_shared<ui::ImageView>(ui::Rect{w / 2 - 84, w * 3 / 5 + 77.5, 15, 15});
  shield->setImage(ui::Image::named("盾牌.png"));
  view->addSubview(shield);
  auto notice = std::make_shared<ui::Label>(ui::Rect{w / 2 - 84 + 15 + 5, w * 3 / 5 + 75, 200, 20});
  notice->setText("账户资金由第三方支付存管");
  notice->setFont(ui::Font::system(12));
  notice->setTextColor(ui::Color::rgb(0.4392, 0.6627, 0.851, 1));
  view->addSubview(notice);
  return view;
}

ui::ViewPtr MineTableView::loginView() {
  const double w = funds::screenWidth();
  auto view = std::make_shared<ui::View>(ui::Rect{0, 0, w, 200});
  view->setBackgroundColor(ui::Color::clear());
  auto login = std::make_shared<ui::Button>(ui::Rect{w / 3, 80, w / 3, 40});
  login->setBackgroundColor(ui::Color::rgb(0.9843, 0.3019, 0.3255, 1));
  login->setCornerRadius(5);
  login->setTitle("登录");
  login->addTarget(this, &MineTableView::loginAction, ui::ControlEvent::TouchUpInside);
  view->addSubview(login);
  return view;
}

// Pushes nothing when there is no screen, no owning view controller or no navigation controller.
// hidesBottomBar only ever turns the flag on.
void MineTableView::push(const ui::ViewControllerPtr& screen, bool hidesBottomBar) {
  if (!screen) return;
  auto owner = viewController();
  auto navigation = owner ? owner->navigationController() : nullptr;
  if (!navigation) return;
  if (hidesBottomBar) screen->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(screen, true);
}

// An unregistered class is logged and nothing opens.
void MineTableView::pushByName(const std::string& className, const sys::Value& properties,
                               bool hidesBottomBar) {
  auto screen = ScreenRegistry::create(className, properties);
  if (!screen) {
    sys::Log::write("no screen registered for " + className);
    return;
  }
  push(screen, hidesBottomBar);
}

void MineTableView::openFundFlow(const std::string& sts, const std::optional<std::string>& time) {
  auto screen = std::make_shared<TransactionViewController>();
  screen->setSts(sts);
  // Without a time the screen keeps its own period.
  if (time) screen->setTime(*time);
  push(screen, false);
}

void MineTableView::recentProfitAction() {
  openFundFlow("收益记录", "昨天");
}

void MineTableView::totalProfitAction() {
  openFundFlow("收益记录", "全部");
}

void MineTableView::debtPlanAction() {
  pushByName("DebtPlanController", sys::Value::object(), false);
}

// Hands on the shared record itself rather than going through the registry, which would copy its
// fields.
void MineTableView::accountFundAction() {
  auto screen = std::make_shared<AccountFundController>();
  screen->setMineModel(mineModel_);
  push(screen, true);
}

void MineTableView::withdrawAction() {
  sys::Value properties = sys::Value::object();
  // Null when there is no record.
  properties["ownAmount"] = mineModel_ ? mineModel_->ownAmount() : sys::Value();
  pushByName("WithdrawViewController", properties, false);
}

void MineTableView::rechargeAction() {
  sys::Value properties = sys::Value::object();
  // The recharge screen takes the same ownAmount, under the key "balance".
  properties["balance"] = mineModel_ ? mineModel_->ownAmount() : sys::Value();
  pushByName("RechargeViewController", properties, false);
}

void MineTableView::footerViewButtonAction(ui::Button& sender) {
  // Tags are 100 + the tile's index in arr_, so each case follows that order.
  switch (sender.tag()) {
    case 100:
      accountFundAction();
      break;
    case 101:
      openFundFlow("全部记录", "30天");
      break;
    case 102:
      pushByName("BankCardViewController", sys::Value::object(), true);
      break;
    case 103:
      pushByName("MyInvestmentViewController", sys::Value::object(), false);
      break;
    case 104: {
      // A missing real name is handed on as "-" for display only; the shared
      // record, which the settings screens read, keeps it missing.
      sys::Value properties = sys::Value::object();
      properties["userId"] = mineModel_ ? mineModel_->userId() : sys::Value();
      const sys::Value realName = mineModel_ ? mineModel_->realName() : sys::Value();
      properties["realName"] = realName.is_null() ? sys::Value("-") : realName;
      pushByName("HomePageController", properties, false);
      break;
    }
    case 105:
      pushByName("HelpCenterViewController", sys::Value::object(), false);
      break;
    default:
      break;
  }
}

void MineTableView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // The logged-in layout has no rows, so selection only applies to visitor rows.
  if (isLogin_) return;
  if (path.section == 1) {
    pushByName("HelpCenterViewController", sys::Value::object(), true);
  } else if (path.row == 0) {
    pushByName("AboutViewController", sys::Value::object(), true);
  } else if (path.row == 1) {
    push(std::make_shared<WelcomeController>(), true);
  } else {
    pushByName("ContactController", sys::Value::object(), true);
  }
}

// The login screen is made directly and hides the tab bar.
void MineTableView::loginAction() {
  push(std::make_shared<LoginViewController>(), true);
}

}  // namespace haldren
