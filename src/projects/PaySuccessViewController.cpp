/*
 * Builds the page shown after a bid is accepted: a grouped table of three sections, the first
 * showing the amount invested, the second nine label and value rows, the third a confirm row. The
 * labels are fixed in viewDidLoad and the values are computed once there by summary from the
 * record set before loading, so both arrays must keep the same row order. Each cell is made anew
 * with no reuse identifier, so no subviews carry over between rows. Selecting the confirm row pops
 * the navigation stack to its root.
 */
#include "projects/PaySuccessViewController.h"

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/views/Screen.h"
#include "projects/ProjectStyle.h"
#include "projects/ProjectText.h"
#include "shell/utilities/MaskedText.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

using haldren::projectstyle::label;
using haldren::projecttext::format;

namespace {

std::string repaymentMethod(long long line, float yearRate, float shareRate) {
  switch (line) {
    case 1:
      if (yearRate > 0 && shareRate <= 0) return "每日付息";
      if (yearRate <= 0 && shareRate > 0) return "到期分红";
      return "每日付息到期分红";
    case 3:
      return "到期还本分红";
    case 5:
    case 6:
      return "每日付息到期还本";
    default:
      return "每日付息到期分红";
  }
}

}  // namespace

PaySuccessViewController::PaySuccessViewController() {
  setHidesBottomBarWhenPushed(true);
}

std::array<std::string, PaySuccessViewController::kRows> PaySuccessViewController::summary(
    const PZBaseModel& model) {
  const float yearRate = sys::floatValue(model.yearRate());
  const float shareRate = sys::floatValue(model.shareRate());
  const long long line = projecttext::lineOf(model.projectType());
  // Collateral in units of 10000 by integer division: applyAmount 1000000 plus marginAmount 200000
  // gives 120, shown as 120万高端理财产品.
  const long long pledge =
      (sys::integerValue(model.applyAmount()) + sys::integerValue(model.marginAmount())) / 10000;
  const std::string realName = shownText(model.realName());
  // Only a verified borrower (49) reads as verified; one under review or
  // refused is not.
  const bool verified = sys::integerValue(model.isCheck()) == '1';
  // The order here must match leftArr_ in viewDidLoad; rates are fractions shown as percentages,
  // e.g. 0.085 becomes 8.50%.
  return {format("%.2f%%", static_cast<double>(yearRate * 100.0f)),
          format("%.2f%%", static_cast<double>(shareRate * 100.0f)),
          shownText(model.projectName()),
          projecttext::productLineName(line).value_or(""),
          format("%lld万高端理财产品", pledge),
          repaymentMethod(line, yearRate, shareRate),
          shownText(model.mobileNbr()),
          maskedAfterFirst(realName),
          verified ? "已经过实名认证" : "还没实名认证"};
}

void PaySuccessViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("投资");
  navigationItem()->setHidesBackButton(true);
  tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(ui::Color::clear());
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  view()->addSubview(tableView_);
  leftArr_ = {"年化利率：", "收益分红：",     "项目名称：",       "项目类型：",  "质押物：",
              "还款方式：", "借款人用户名：", "借款人真实姓名：", "借款人资质："};
  // Computed only here, so a record set after the view has loaded does not change the rows;
  // without a record the values stay absent and every value label shows empty text.
  if (baseModel_) rightArr_ = summary(*baseModel_);
}

void PaySuccessViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Turns the bar translucent again; the payment screen set it opaque.
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
}

long PaySuccessViewController::numberOfRowsInSection(ui::TableView&, long section) {
  return section == 1 ? static_cast<long>(kRows) : 1;
}

std::optional<double> PaySuccessViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath& path) {
  // Must match the background height used in cellForRowAtIndexPath.
  return path.section == 0 ? 100 : 40;
}

std::optional<double> PaySuccessViewController::heightForHeaderInSection(ui::TableView&,
                                                                         long section) {
  return section == 0 ? 0.01 : 5;
}

std::shared_ptr<ui::TableViewCell> PaySuccessViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const double W = ui::Screen::main().bounds().width();
  const double height = path.section == 0 ? 100 : 40;
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 0, W, height));
  background->setImage(ui::Image::named("u39_setting.png"));
  cell->setBackgroundView(background);
  auto& content = *cell->contentView();

  if (path.section == 0) {
    // Centers the 205-point group of icon, caption and amount; on a 375-point screen x is 85, so
    // the amount ends at 305 and the unit sits from 305 to 335.
    const double x = (W - 25 - 80 - 100) / 2;
    auto icon = std::make_shared<ui::ImageView>(ui::Rect(x, 35, 30, 30));
    icon->setImage(ui::Image::named("u8_pay.png"));
    content.addSubview(icon);
    auto caption = label({x + 40, 35, 80, 30}, 17);
    caption->setText("成功投资");
    content.addSubview(caption);
    auto amount = label({x + 120, 35, 100, 40}, 27, projectstyle::kAccent);
    amount->setTextAlignment(ui::TextAlignment::Right);
    amount->setText(bidAmount_);
    content.addSubview(amount);
    auto unit = label({x + 220, 40, 30, 30}, 10);
    unit->setText("(元)");
    content.addSubview(unit);
  } else if (path.section == 1) {
    const auto row = static_cast<std::size_t>(path.row);
    auto title = label({10, 0, 120, 40}, 14);
    // row stays below kRows because section 1 reports exactly kRows rows.
    title->setText(leftArr_[row]);
    content.addSubview(title);
    auto value = label({140, 0, 150, 40}, 14);
    value->setText(rightArr_ ? (*rightArr_)[row] : "");
    content.addSubview(value);
  } else {
    // A label serving as the button; the tap arrives through didSelectRowAtIndexPath, not through
    // a control target.
    auto confirm = label({10, 0, view()->bounds().width() - 20, 40}, 17, ui::Color::whiteColor());
    confirm->setTextAlignment(ui::TextAlignment::Center);
    confirm->setBackgroundColor(ui::Color::rgb(0.99, 0.3, 0.33));
    confirm->setCornerRadius(2);
    confirm->setText("确认");
    content.addSubview(confirm);
  }
  return cell;
}

void PaySuccessViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // Only the confirm row acts; with the back button hidden in viewDidLoad this row is how the page
  // is left.
  if (path.section != 2) return;
  if (auto navigation = navigationController()) navigation->popToRootViewController(true);
}

}  // namespace haldren
