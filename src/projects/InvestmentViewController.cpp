/*
 * Builds the bid screen as a two-section grouped table whose cells are made afresh on each
 * request. The amount field and the income label are built once in createTableView and added into
 * whichever cell shows them. Typing recomputes the expected income from the project's rate and
 * term. The bid button runs checkedAmount against the limits of the project's product line, then
 * either shows a refusal in the fading footer line or pushes the payment screen with the checked
 * amount. A keyboard-show notification slides the view up when the keyboard would cover the kept
 * height, and a tap slides it back.
 */
#include "projects/InvestmentViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "projects/PaymentViewController.h"
#include "projects/ProjectCells.h"
#include "projects/ProjectStyle.h"
#include "shell/utilities/ShownValue.h"
#include "shell/widgets/FadingAlertLabel.h"

namespace haldren {

using haldren::projectstyle::label;
using haldren::projecttext::format;

namespace {

// Height, from the top, kept above the keyboard.
constexpr double kKeptHeight = 394;
// At most 12 digits, far under the 19 a long long holds, so stoll cannot overflow.
constexpr std::size_t kMaxDigits = 12;

}  // namespace

InvestmentViewController::InvestmentViewController() {
  setHidesBottomBarWhenPushed(true);
  // Registered before the view exists, so keyboardWillShow checks isViewLoaded; the block captures
  // this, which is why the destructor removes the observer.
  sys::NotificationCenter::standard().addObserver(
      this, ui::kKeyboardWillShowNotification, [this](const sys::Notification& notification) {
        keyboardWillShow(ui::Keyboard::endFrame(notification).size.height);
      });
}

InvestmentViewController::~InvestmentViewController() {
  sys::NotificationCenter::standard().removeObserver(this);
}

void InvestmentViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("投资");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  createTableView();
}

void InvestmentViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The financing tab makes the shared bar opaque; this screen sets it translucent again on each
  // appear.
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
}

void InvestmentViewController::createTableView() {
  const double W = ui::Screen::main().bounds().width();
  tableView_ = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(ui::Color::clear());
  tableView_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  tableView_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  view()->addSubview(tableView_);
  // A tap anywhere on the view drops the keyboard and slides the view back.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &InvestmentViewController::tapAction);
  view()->addGestureRecognizer(tap);

  // Without a base model, or without limits for its line, limits_ stays empty: no tip or
  // placeholder is set, and every bid is refused with kNoLimitsMessage.
  if (baseModel_) limits_ = projecttext::bidLimits(projecttext::lineOf(baseModel_->projectType()));
  if (limits_) {
    tipStr_ = "投标金额必须大于" + shownText(limits_->least) + "，且是" + shownText(limits_->unit) +
              "的倍数";
  }

  // x 110 and width W - 130 match the value column of the rows, since the field sits in row 1 of
  // section 1; built once, it keeps its typed text when cells are rebuilt.
  textField_ = std::make_shared<ui::TextField>(ui::Rect(110, 8, W - 130, 34));
  textField_->setKeyboardType(ui::KeyboardType::NumberPad);
  textField_->setFont(figureFont(15));
  if (limits_) {
    textField_->setPlaceholder(shownText(limits_->least) + "起投，以" + shownText(limits_->unit) +
                               "为单位");
  }
  textField_->addTarget(this, &InvestmentViewController::textFieldChanged,
                        ui::ControlEvent::EditingChanged);

  incomeLabel_ = label({W / 2, 10, W / 2 - 20, 30}, figureFont(15), projectstyle::kAccent);
  incomeLabel_->setTag(kIncomeTag);
  incomeLabel_->setText(incomeText(""));

  // 130 high, matching heightForFooterInSection for section 1, which returns this view.
  footer_ = std::make_shared<ui::View>(ui::Rect(0, 0, W, 130));
  alertLabel_ = FadingAlertLabel::make(ui::Rect((W - 250) / 2, 10, 250, 30));
  alertLabel_->setFont(ui::Font::system(13));
  footer_->addSubview(alertLabel_);
  bidButton_ = std::make_shared<BaseButton>(ui::Rect(20, 50, W - 40, 50), "u68_financing.png",
                                            "确认投标", 17);
  bidButton_->addTarget(this, &InvestmentViewController::bidAction,
                        ui::ControlEvent::TouchUpInside);
  footer_->addSubview(bidButton_);
}

std::string InvestmentViewController::incomeText(const std::string& amountText) const {
  // A missing rate or term shows the income missing: nothing is computed from it.
  if (!baseModel_ || !shownFigure(baseModel_->yearRate()) ||
      !shownFigure(baseModel_->projectPeriod()))
    return "";
  // Example: 10000 typed with rate 0.12 and term 6 gives 10000 × 0.12 / 12 × 6 = 600.00元; the rate
  // is a fraction and the term counts months.
  const double amount = sys::floatValue(std::string_view(amountText));
  const double rate = sys::floatValue(baseModel_->yearRate());
  const double period = sys::floatValue(baseModel_->projectPeriod());
  return format("%.2f元", amount * rate / 12 * period);
}

void InvestmentViewController::textFieldChanged() {
  incomeLabel_->setText(incomeText(textField_->text()));
}

long InvestmentViewController::numberOfRowsInSection(ui::TableView&, long section) {
  // Section 0 holds the project header, yearly rate, share rate and term; section 1 holds the most
  // that can be bid, the amount field and the expected income.
  return section == 0 ? 4 : 3;
}

std::optional<double> InvestmentViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath& path) {
  // Only the project header row is 100 high.
  if (path.section == 0) return path.row == 0 ? 100 : 35;
  return 50;
}

std::optional<double> InvestmentViewController::heightForHeaderInSection(ui::TableView&,
                                                                         long section) {
  return section == 0 ? 0.01 : 5;
}

std::optional<double> InvestmentViewController::heightForFooterInSection(ui::TableView&,
                                                                         long section) {
  return section == 1 ? 130 : 0.01;
}

ui::ViewPtr InvestmentViewController::viewForFooterInSection(ui::TableView&, long section) {
  return section == 1 ? footer_ : nullptr;
}

std::shared_ptr<ui::TableViewCell> InvestmentViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  const double W = ui::Screen::main().bounds().width();
  // The height comes from heightForRowAtIndexPath, so the background and labels fill the row
  // exactly.
  const double height = *heightForRowAtIndexPath(table, path);
  // A new cell is made per call and never dequeued; the shared field and income label are re-added
  // to it below.
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 0, W, height));
  background->setImage(ui::Image::named("u39_setting.png"));
  cell->setBackgroundView(background);
  auto& content = *cell->contentView();
  const PZBaseModel empty;
  // Without a base model, an empty one fills the rows, so each value shows as missing.
  const PZBaseModel& model = baseModel_ ? *baseModel_ : empty;
  auto title = [&](const char* text) {
    auto view = label({15, 0, 90, height}, figureFont(15));
    view->setText(text);
    content.addSubview(view);
  };
  auto value = [&](const std::string& text) {
    auto view = label({110, 0, W - 130, height}, figureFont(15));
    view->setText(text);
    content.addSubview(view);
  };
  // A missing rate or amount shows as missing: nothing is computed from it.
  auto percent = [](const sys::Value& rate) -> std::string {
    if (!shownFigure(rate)) return "";
    // The cast truncates: a rate of 0.085 shows as 8%.
    return format("%d%%", static_cast<int>(sys::floatValue(rate) * 100.0f));
  };

  if (path.section == 0) {
    switch (path.row) {
      case 0: {
        auto picture = std::make_shared<ui::ImageView>(ui::Rect(15, 27.5, 45, 45));
        picture->setImage(ui::Image::named("u7.png"));
        content.addSubview(picture);
        auto name = label({70, 15, W - 90, 25}, figureFont(17));
        name->setText(shownText(model.projectName()));
        content.addSubview(name);
        auto size = label({70, 42, W - 90, 20}, figureFont(14), ui::Color::gray());
        // Whole ten-thousands, truncated: 5,000,000 shows 500万元 and 15,000 shows 1万元.
        size->setText(shownFigure(model.applyAmount())
                          ? format("融资%d万元", sys::intValue(model.applyAmount()) / 10000)
                          : "融资");
        content.addSubview(size);
        auto initiator = label({70, 64, W - 90, 20}, figureFont(12), ui::Color::gray());
        initiator->setText("发起人：" + shownText(model.realName()));
        content.addSubview(initiator);
        break;
      }
      case 1:
        title("年化收益：");
        value(percent(model.yearRate()));
        break;
      case 2:
        title("收益分成：");
        value(percent(model.shareRate()));
        break;
      default:
        title("借款期限：");
        value(shownFigure(model.projectPeriod(), "", "个月"));
        break;
    }
    return cell;
  }
  switch (path.row) {
    case 0:
      title("最大可投：");
      // The rest of the requested amount: 500000 requested and 120000 raised gives 380000元.
      value(shownFigure(model.applyAmount()) && shownFigure(model.actualAmount())
                ? format("%lld元", sys::integerValue(model.applyAmount()) -
                                       sys::integerValue(model.actualAmount()))
                : "");
      break;
    case 1:
      title("投标金额：");
      content.addSubview(textField_);
      break;
    default: {
      auto caption = label({0, 10, W / 2, 30}, figureFont(15), projectstyle::kAccent);
      caption->setTextAlignment(ui::TextAlignment::Right);
      caption->setText("预估收益：");
      content.addSubview(caption);
      // Recomputed from the field each time the row is built, so a reload keeps the income in step
      // with the text.
      incomeLabel_->setText(incomeText(textField_->text()));
      content.addSubview(incomeLabel_);
      break;
    }
  }
  return cell;
}

std::optional<std::string> InvestmentViewController::checkedAmount() const {
  if (!limits_) return std::nullopt;
  const std::string text = textField_->text();
  if (text.empty()) return std::nullopt;
  // A whole number of yuan: digits only (leading zeros allowed).
  std::size_t first = text.find_first_not_of('0');
  if (text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  // Leading zeros are cut: 0300 gives 300; all zeros give 0, which the next check refuses.
  const std::string digits = first == std::string::npos ? "0" : text.substr(first);
  if (digits.size() > kMaxDigits) return std::nullopt;
  const long long amount = std::stoll(digits);
  if (amount <= 0 || amount < limits_->leastAmount) return std::nullopt;
  // With a least bid of 100 and a step of 100, 250 fails here and 300 passes.
  if (amount % limits_->unitAmount != 0) return std::nullopt;
  return digits;
}

void InvestmentViewController::refuse(const std::string& message) {
  FadingAlertLabel::show(alertLabel_, message);
}

void InvestmentViewController::bidAction() {
  if (!limits_) {
    refuse(kNoLimitsMessage);
    return;
  }
  auto amount = checkedAmount();
  if (!amount) {
    // tipStr_ is set whenever limits_ is, so the refusal names the least bid and the step.
    refuse(tipStr_.value_or(""));
    return;
  }
  auto navigation = navigationController();
  // Without a navigation controller the tap does nothing.
  if (!navigation) return;
  auto payment = std::make_shared<PaymentViewController>();
  payment->setBidAmount(*amount);
  payment->setBaseModel(baseModel_);
  navigation->pushViewController(payment, true);
}

void InvestmentViewController::moveView(double y) {
  const ui::Rect screen = ui::Screen::main().bounds();
  ui::animate(projectstyle::kSlideDuration, [this, y, screen] {
    // Only the origin moves; the view keeps the screen's size.
    view()->setFrame({0, y, screen.width(), screen.height()});
  });
}

void InvestmentViewController::keyboardWillShow(double keyboardHeight) {
  if (!isViewLoaded()) return;
  const double H = ui::Screen::main().bounds().height();
  // On a 568 screen with a 216 keyboard, 352 stays visible, under 394, so the view moves to y -42;
  // on a 736 screen with a 226 keyboard, 510 stays visible and nothing moves.
  if (H - keyboardHeight < kKeptHeight) moveView(H - keyboardHeight - kKeptHeight);
}

void InvestmentViewController::tapAction() {
  textField_->resignFirstResponder();
  // Only keyboard-show is observed, so this tap is what puts the view back at y 0.
  moveView(0);
}

}  // namespace haldren
