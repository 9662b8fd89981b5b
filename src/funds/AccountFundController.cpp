/*
 * Shows the four fund figures of the Mine tab's record as four grouped rows, and leads each row on
 * to its own screen. The controller builds the table in viewDidLoad and hands it the same record
 * it holds. Each row takes its title from titleArray_, its figure from kFields and an optional
 * grey note from kNotes, all by row index. A tap on a row pushes a screen onto the owner's
 * navigation stack, except on the last row, which offers through an alert to go investing.
 */
#include "funds/AccountFundController.h"

#include "funds/BalanceViewController.h"
#include "funds/FundsLayout.h"
#include "funds/TransactionViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/MainViewController.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

namespace {

// Both arrays are read by row index, so they stay in step with titleArray_ and the row count of 4;
// a null note means the row has no third line.
constexpr const char* kFields[] = {"ownAmount", "totalInvest", "frozenAmount", "loanAmount"};
constexpr const char* kNotes[] = {nullptr, nullptr, "项目募集中或资金提现中会被冻结",
                                  "您发起Dalmero项目募集的资金余额，可用于投资Corvix项目"};

}  // namespace

AccountFundTableView::AccountFundTableView(const ui::Rect& frame, ui::TableViewStyle style)
    : PZBaseTableView(frame, style),
      titleArray_{"可用余额：", "当前投资：", "已冻结：", "待投借款："} {}

// The row count must not exceed the four entries of kFields, kNotes and titleArray_:
// cellForRowAtIndexPath reads kNotes by index without a check.
long AccountFundTableView::numberOfRowsInSection(ui::TableView&, long) {
  return 4;
}

std::optional<double> AccountFundTableView::heightForRowAtIndexPath(ui::TableView&,
                                                                    const ui::IndexPath& path) {
  // Title 30 plus figure 40 gives 70 for the first two rows; rows 2 and 3 add a 30-high note at y
  // 70, so they are 100.
  return path.row < 2 ? 70 : 100;
}

std::string AccountFundTableView::figureText(long row) const {
  // Without a record, or for a row outside 0 to 3, the row shows no figure rather than failing.
  if (!mineModel_ || row < 0 || row > 3) return {};
  const sys::Value& value = mineModel_->valueForKey(kFields[row]);
  return shownFigure(value).value_or("");
}

std::shared_ptr<ui::TableViewCell> AccountFundTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const double w = ui::Screen::main().bounds().size.width;
  // Each row is built whole; four rows need no reuse.
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->contentView()->setBackgroundColor(ui::Color::whiteColor());
  cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);

  auto title = std::make_shared<ui::Label>(ui::Rect{5, 0, w - 10, 30});
  title->setText(titleArray_.at(path.row));
  title->setFont(funds::roundFont(17));
  cell->contentView()->addSubview(title);
  auto figure = std::make_shared<ui::Label>(ui::Rect{0, 30, w, 40});
  figure->setText(figureText(path.row));
  figure->setTextAlignment(ui::TextAlignment::Center);
  figure->setFont(funds::roundFont(22));
  figure->setTextColor(figureColor());
  cell->contentView()->addSubview(figure);
  // Only rows 2 and 3 have a note, so only they get the third label.
  if (const char* note = kNotes[path.row]) {
    auto label = std::make_shared<ui::Label>(ui::Rect{0, 70, w, 30});
    label->setText(note);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(ui::Color::gray());
    label->setFont(funds::roundFont(12));
    cell->contentView()->addSubview(label);
  }
  return cell;
}

void AccountFundTableView::push(const ui::ViewControllerPtr& screen) {
  // Nothing is pushed when the screen is null (no registered screen) or the table is not inside a
  // navigation stack.
  auto owner = viewController();
  auto navigation = owner ? owner->navigationController() : nullptr;
  if (screen && navigation) navigation->pushViewController(screen, true);
}

void AccountFundTableView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  switch (path.row) {
    case 0: {
      auto balance = std::make_shared<BalanceViewController>();
      // With no record the balance screen gets an empty value.
      balance->setBalance(mineModel_ ? mineModel_->ownAmount() : sys::Value());
      push(balance);
      break;
    }
    case 1: {
      // The screen is looked up by name; when none is registered the fact is logged and push does
      // nothing.
      auto screen = ScreenRegistry::create("MyInvestmentViewController");
      if (!screen) sys::Log::write("no screen registered for MyInvestmentViewController");
      push(screen);
      break;
    }
    case 2: {
      auto flow = std::make_shared<TransactionViewController>();
      flow->setSts("冻结记录");
      push(flow);
      break;
    }
    default: {
      // The table is the alert's delegate, so the choice comes back to alertViewClickedButton; the
      // cancel title comes before the other button.
      auto alert = std::make_shared<ui::AlertView>(
          "立即去理财", "", ui::Weak<ui::AlertViewDelegate>(this), std::string("再看看"),
          std::vector<std::string>{"去理财"});
      alert->show();
      break;
    }
  }
}

void AccountFundTableView::alertViewClickedButton(ui::AlertView&, int index) {
  // Only the second button acts; the cancel button just closes the alert.
  if (index != 1) return;
  MainViewController::becomeRootFromScreen(window(), 1);
}

void AccountFundController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("资金情况");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  tableView_ =
      PZBaseTableView::create<AccountFundTableView>(view()->bounds(), ui::TableViewStyle::Grouped);
  // The record is handed over before reloadData so the first rows already show figures; a record
  // set on the controller after this point does not reach the table.
  tableView_->setMineModel(mineModel_);
  tableView_->reloadData();
  view()->addSubview(tableView_);
}

}  // namespace haldren
