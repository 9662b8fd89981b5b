/*
 * Shows one holding as two grouped sections. The first has a profit summary row and a days-left
 * row; the second has eleven caption/value rows from kCaptions and rightArr_. viewDidLoad builds
 * the table and button, then the indicator, then sends the transfer check. The indicator covers
 * the hidden table until the answer or an error arrives. transferChecked sets isCanTransfer_ and
 * transferStr_, which drive both detail row 3 and the footer button. transferAction pushes the
 * transfer screen only when the check succeeded.
 */
#include "projects/MyProjectViewController.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "account/CommandAnswer.h"
#include "account/SessionKeys.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"
#include "projects/OneCell.h"
#include "projects/ProjectStyle.h"
#include "projects/TransferViewController.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

namespace {

const ui::Color kButtonBlue = ui::Color::rgb(0.2392, 0.6235, 0.8823);

// Scales a fraction to a percentage with two decimals, so a rate of 0.085 becomes "8.50%".
std::string percent(const sys::Value& field) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f%%",
                static_cast<double>(sys::floatValue(field) * 100.0f));
  return buffer;
}

std::string lineName(long long projectType) {
  // Types outside 1 to 6 give empty text instead of going through OneCell's fallback name.
  return projectType >= 1 && projectType <= 6 ? OneCell::productLineName(projectType) : "";
}

// sts is a character code, so the cases compare against '1', '2' and so on rather than small
// integers.
std::string stateName(int sts) {
  switch (sts) {
    case '1':
      return "运行中";
    case '2':
      return "募集中";
    case '3':
      return "审核中";
    case '4':
      return "已结算";
    case '5':
      return "审核或募集中";
    case '0':
      return "停止";
    default:
      return "暂无";
  }
}

std::shared_ptr<ui::Label> textLabel(const ui::Rect& frame, const std::string& value, double size,
                                     ui::TextAlignment alignment = ui::TextAlignment::Left) {
  auto made = std::make_shared<ui::Label>(frame);
  made->setText(value);
  made->setFont(ui::Font::system(size));
  made->setTextAlignment(alignment);
  return made;
}

}  // namespace

void MyProjectViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的项目");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  _createTableView();
  // Added after the table, so the indicator sits above it in the view.
  _createIndicatorView();
  // Needs both the table and the indicator, because it hides one and animates the other at once.
  whetherCanTransferProject();
}

void MyProjectViewController::_createTableView() {
  const ui::Rect screen = ui::Screen::main().bounds();
  tableView_ = std::make_shared<ui::TableView>(screen, ui::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(ui::Color::clear());
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  view()->addSubview(tableView_);

  transferButton_ = std::make_shared<ui::Button>(ui::Rect(20, 40, screen.width() - 40, 50));
  transferButton_->setCornerRadius(5);
  transferButton_->setTitleColor(ui::Color::whiteColor());
  transferButton_->addTarget(this, &MyProjectViewController::transferAction,
                             ui::ControlEvent::TouchUpInside);
  // Sets the initial disabled state before any answer, leaving no title, no background, and no
  // taps.
  styleTransferButton();

  // Without a model, every entry of rightArr_ stays empty.
  if (!baseModel_) return;
  const PZBaseModel& p = *baseModel_;
  const int sts = sys::intValue(p.sts());
  auto whole = [](const sys::Value& amount) {
    return std::to_string(static_cast<long>(sys::doubleValue(amount)));
  };
  // The original stake, then what of it is still invested: a holding offered
  // in part holds less than it was bought with (a row without the amount
  // held has offered nothing).
  const std::string invested = whole(p.investAmount());
  // The investment amount and the amount held are cut to whole units, so 10000.7 shows as "10000".
  const std::string held = p.actualAmount().is_null() ? invested : whole(p.actualAmount());
  // Entries follow the order of kCaptions. Entry 3 starts as "不可转让" and is replaced by
  // transferChecked.
  rightArr_ = {shownText(p.projectName()),
               lineName(sys::integerValue(p.projectType())),
               stateName(sts),
               transferStr_,
               invested,
               held,
               percent(p.yearRate()),
               percent(p.shareRate()),
               shownText(p.investTime()),
               shownText(sts == '2' ? p.raiseEndTime() : p.projectEndTime()),
               shownText(p.realName())};
}

void MyProjectViewController::_createIndicatorView() {
  const ui::Rect screen = ui::Screen::main().bounds();
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // On a 375 by 812 screen this gives an 80-square box at (147.5, 326), which puts its centre 40
  // points above the middle.
  indicator_->setFrame(ui::Rect(screen.width() / 2 - 40, screen.height() / 2 - 80, 80, 80));
  indicator_->setBackgroundColor(ui::Color::black().withAlpha(0.8));
  indicator_->setCornerRadius(5);
  view()->addSubview(indicator_);
}

std::string MyProjectViewController::surplusTime() const {
  if (!baseModel_) return "-";
  // A raising holding ('2') counts to the raise end, and any other holding counts to the project
  // end.
  const bool raising = sys::intValue(baseModel_->sts()) == '2';
  const double end =
      OneCell::secondsOf(raising ? baseModel_->raiseEndTime() : baseModel_->projectEndTime());
  const long long left =
      static_cast<long long>(end) - static_cast<long long>(std::trunc(sys::CalendarClock::now()));
  // Less than a whole day left, a past end time, or an unparsable one (secondsOf gives 0) all show
  // "-". Otherwise integer division keeps whole days, so 200000 seconds gives "2天".
  if (left < 86400) return "-";
  return std::to_string(left / 86400) + "天";
}

void MyProjectViewController::whetherCanTransferProject() {
  indicator_->startAnimating();
  tableView_->setHidden(true);
  auto& defaults = sys::UserDefaults::standard();
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = defaults.stringForKey(SessionKeys::kToken).value_or("");
  secondDic["userId"] = defaults.objectForKey(SessionKeys::kUserId).value_or(sys::Value());
  // Without a model, both identifiers are sent as null values.
  secondDic["projectId"] = baseModel_ ? baseModel_->projectId() : sys::Value();
  secondDic["projectType"] = baseModel_ ? baseModel_->projectType() : sys::Value();
  auto screen = self<MyProjectViewController>();
  PZDataService::send(
      Command::isUserCanInitTransferProject, secondDic,
      [screen](const std::optional<sys::Value>& answer) { screen->transferChecked(answer); },
      [screen](const net::Error& error) {
        sys::Log::write("error=" + error.message);
        // On error the table is shown again, but the transfer state keeps its initial "不可转让" and
        // the button stays disabled.
        screen->indicator_->stopAnimating();
        screen->tableView_->setHidden(false);
      });
}

void MyProjectViewController::transferChecked(const std::optional<sys::Value>& answer) {
  indicator_->stopAnimating();
  tableView_->setHidden(false);
  // Only a successful reading of the answer enables transfer; any failure, including a missing
  // answer, keeps it off.
  isCanTransfer_ = CommandAnswer::read(answer, AbsentCode::isFailure).succeeded();
  transferStr_ = isCanTransfer_ ? "可转让" : "不可转让";
  // Row 3 is the "转让状态：" row, so the detail list shows the new state after reloadData.
  rightArr_[3] = transferStr_;
  styleTransferButton();
  tableView_->reloadData();
}

void MyProjectViewController::styleTransferButton() {
  transferButton_->setTitle(isCanTransfer_ ? "转让" : "");
  transferButton_->setBackgroundColor(isCanTransfer_ ? std::optional<ui::Color>(kButtonBlue)
                                                     : std::nullopt);
  transferButton_->setEnabled(isCanTransfer_);
}

void MyProjectViewController::transferAction() {
  // Also refuses when there is no model, which keeps a null model from reaching the transfer
  // screen.
  if (!isCanTransfer_ || !baseModel_) return;
  auto navigation = navigationController();
  if (!navigation) return;
  auto transfer = std::make_shared<TransferViewController>();
  transfer->setBaseModel(baseModel_);
  navigation->pushViewController(transfer, true);
}

long MyProjectViewController::numberOfRowsInSection(ui::TableView&, long section) {
  // Section 0 holds the two summary rows and section 1 holds one row per caption.
  return section == 0 ? 2 : static_cast<long>(kCaptions.size());
}

std::shared_ptr<ui::TableViewCell> MyProjectViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  const double W = ui::Screen::main().bounds().width();
  // A new cell is built on every call, so no subviews from an earlier row can carry over.
  auto cell = std::make_shared<ui::TableViewCell>();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  // The backdrop image is sized to the same height the delegate reports for this row: 100, 70 or
  // 30.
  const double height = heightForRowAtIndexPath(table, path).value_or(30);
  auto back = std::make_shared<ui::ImageView>(ui::Rect(0, 0, W, height));
  back->setImage(ui::Image::named("u39_setting.png"));
  cell->contentView()->addSubview(back);
  auto add = [&cell](std::shared_ptr<ui::Label> l) {
    cell->contentView()->addSubview(l);
    return l;
  };
  const double half = W / 2;
  if (path.section == 0 && path.row == 0) {
    add(textLabel(ui::Rect(10, 5, W - 10, 30),
                  baseModel_ ? shownText(baseModel_->projectName()) : "", 20));
    const std::string total =
        baseModel_ ? shownFigure(baseModel_->totalFixedProfit(), "", "元") : "";
    const std::string floating = baseModel_ ? shownFigure(baseModel_->floatProfit(), "", "元") : "";
    add(textLabel(ui::Rect(0, 35, half, 30), total, 20, ui::TextAlignment::Center))
        ->setTextColor(projectstyle::kAccent);
    add(textLabel(ui::Rect(0, 65, half, 30), "累计收益", 12, ui::TextAlignment::Center));
    add(textLabel(ui::Rect(half, 35, half, 30), floating, 20, ui::TextAlignment::Center))
        ->setTextColor(projectstyle::kAccent);
    add(textLabel(ui::Rect(half, 65, half, 30), "浮动收益", 12, ui::TextAlignment::Center));
  } else if (path.section == 0) {
    add(textLabel(ui::Rect(0, 10, half, 30), "每天", 15, ui::TextAlignment::Center))
        ->setTextColor(projectstyle::kAccent);
    add(textLabel(ui::Rect(0, 40, half, 30), "下次发息日", 12, ui::TextAlignment::Center))
        ->setTextColor(ui::Color::gray());
    add(textLabel(ui::Rect(half, 10, half, 30), surplusTime(), 15, ui::TextAlignment::Center));
    add(textLabel(ui::Rect(half, 40, half, 30), "剩余天数", 12, ui::TextAlignment::Center))
        ->setTextColor(ui::Color::gray());
  } else {
    const auto row = static_cast<std::size_t>(path.row);
    // at() throws std::out_of_range for a row past the eleven captions rather than reading outside
    // the arrays.
    add(textLabel(ui::Rect(10, 0, 120, 30), kCaptions.at(row), 14));
    add(textLabel(ui::Rect(140, 0, 150, 30), rightArr_.at(row), 14));
  }
  return cell;
}

std::optional<double> MyProjectViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                       const ui::IndexPath& path) {
  if (path.section == 0) return path.row == 0 ? 100.0 : 70.0;
  return 30.0;
}

std::optional<double> MyProjectViewController::heightForHeaderInSection(ui::TableView&,
                                                                        long section) {
  // Section 0 uses the smallest positive double to take no visible height, and section 1 gets a
  // 5-point gap.
  return section == 0 ? std::numeric_limits<double>::min() : 5.0;
}

std::optional<double> MyProjectViewController::heightForFooterInSection(ui::TableView&,
                                                                        long section) {
  return section == 0 ? std::numeric_limits<double>::min() : 200.0;
}

ui::ViewPtr MyProjectViewController::viewForFooterInSection(ui::TableView&, long section) {
  if (section != 1) return nullptr;
  auto footer =
      std::make_shared<ui::View>(ui::Rect(0, 0, ui::Screen::main().bounds().width(), 130));
  footer->setBackgroundColor(ui::Color::clear());
  // The same transferButton_ instance is placed in each footer, so its title, colour and enabled
  // state follow styleTransferButton.
  footer->addSubview(transferButton_);
  return footer;
}

}  // namespace haldren
