/*
 * Builds the earnings estimator: a grouped table whose first section holds the amount field, the
 * annual rate, the period and the estimate, and whose second section holds one invest row. The
 * screen width sets the column split, with two fifths for titles and three fifths for values.
 * While the keyboard is up, a tap recognizer on the view dismisses it and reloads the table. That
 * reload is how the estimate row picks up a newly typed amount. Choosing the invest row pushes the
 * bid screen with the same project record.
 */
#include "projects/PredictorViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/views/Screen.h"
#include "projects/InvestmentViewController.h"
#include "projects/ProjectCells.h"
#include "projects/ProjectText.h"
#include "shell/utilities/ShownValue.h"

namespace haldren {

using haldren::projecttext::format;

PredictorViewController::PredictorViewController() {
  // Set in the constructor, before the controller is pushed, so the bottom bar stays hidden on
  // this screen.
  setHidesBottomBarWhenPushed(true);
}

PredictorViewController::~PredictorViewController() {
  // Both keyboard observers capture this, so removing them here stops them from running on a
  // destroyed controller.
  sys::NotificationCenter::standard().removeObserver(this);
}

void PredictorViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("收益预估器");
  view()->setBackgroundColor(ui::Color::white(0.96));
  const double W = ui::Screen::main().bounds().width();
  // One field object lives as long as the screen. Row 0 re-adds it to each cell it builds, so the
  // typed text survives reloads.
  textField_ = std::make_shared<ui::TextField>(ui::Rect(W * 2 / 5, 0, W * 3 / 5, 50));
  textField_->setKeyboardType(ui::KeyboardType::NumberPad);
  // Without a model there is no placeholder. The upper end is what remains to raise: applyAmount
  // 500000 and actualAmount 200000 give 可投100~300000元.
  if (baseModel_) {
    textField_->setPlaceholder(
        format("可投100~%lld元", sys::integerValue(baseModel_->applyAmount()) -
                                     sys::integerValue(baseModel_->actualAmount())));
  }
  table_ =
      std::make_shared<ui::TableView>(ui::Screen::main().bounds(), ui::TableViewStyle::Grouped);
  table_->setBackgroundColor(ui::Color::clear());
  // The table refers to the controller only through weak references as its source and delegate.
  table_->setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  table_->setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  view()->addSubview(table_);
  setUpForDismissKeyboard();
}

void PredictorViewController::setUpForDismissKeyboard() {
  auto& center = sys::NotificationCenter::standard();
  center.addObserver(this, ui::kKeyboardWillShowNotification, [this](const sys::Notification&) {
    // A repeated show notification while the keyboard is up must not stack a second recognizer.
    if (dismissTap_) return;
    dismissTap_ = std::make_shared<ui::TapGestureRecognizer>();
    dismissTap_->addTarget(this, &PredictorViewController::tapAnywhereToDismissKeyboard);
    view()->addGestureRecognizer(dismissTap_);
  });
  center.addObserver(this, ui::kKeyboardWillHideNotification, [this](const sys::Notification&) {
    // Resetting the pointer lets the next show notification install a fresh recognizer.
    if (dismissTap_) view()->removeGestureRecognizer(dismissTap_);
    dismissTap_.reset();
  });
}

void PredictorViewController::tapAnywhereToDismissKeyboard() {
  textField_->resignFirstResponder();
  // Reloading rebuilds row 3, whose label calls estimateText with the field's current text.
  table_->reloadData();
}

std::string PredictorViewController::estimateText() const {
  // The estimate applies the annual rate split into months over the project period. An amount of
  // 10000 with yearRate 0.12 for 6 months gives 10000 × 0.12 ÷ 12 × 6 = 600.00. Without a model,
  // rate and period are 0, so the estimate reads 0.00.
  const double amount = sys::floatValue(std::string_view(textField_->text()));
  const double rate = baseModel_ ? sys::floatValue(baseModel_->yearRate()) : 0;
  const double period =
      baseModel_ ? static_cast<double>(sys::integerValue(baseModel_->projectPeriod())) : 0;
  return format("预计收益:%.2f元", amount * rate / 12 * period);
}

long PredictorViewController::numberOfRowsInSection(ui::TableView&, long section) {
  // Section 0 holds the four titled rows and section 1 holds the invest row.
  return section == 0 ? 4 : 1;
}

std::shared_ptr<ui::TableViewCell> PredictorViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const double W = ui::Screen::main().bounds().width();
  // Every call builds a new cell; no cell is dequeued for reuse.
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto& content = *cell->contentView();
  // The invest row is a red rounded label. Its tap is handled in didSelectRowAtIndexPath.
  if (path.section == 1) {
    cell->setBackgroundColor(ui::Color::clear());
    cell->setBorderWidth(0.5);
    cell->setBorderColor(ui::Color::white(0.96));
    auto invest = std::make_shared<ui::Label>(ui::Rect(20, 0, W - 40, 50));
    invest->setText("立即投资");
    invest->setTextAlignment(ui::TextAlignment::Center);
    invest->setTextColor(ui::Color::whiteColor());
    invest->setBackgroundColor(ui::Color::rgb(0.9843, 0.302, 0.3255));
    invest->setCornerRadius(5);
    content.addSubview(invest);
    return cell;
  }
  cell->setBackgroundColor(ui::Color::whiteColor());
  if (path.row == 3) {
    auto estimate = std::make_shared<ui::Label>(ui::Rect(W / 2, 0, W / 2, 50));
    estimate->setFont(ui::Font::boldSystem(17));
    estimate->setTextColor(ui::Color::red());
    estimate->setText(estimateText());
    content.addSubview(estimate);
    return cell;
  }
  auto title = std::make_shared<ui::Label>(ui::Rect(0, 0, W * 2 / 5, 50));
  title->setFont(figureFont(15));
  title->setTextAlignment(ui::TextAlignment::Right);
  // Only rows 0 to 2 reach this line, so the index stays within the four titles.
  title->setText(titleArray_[static_cast<std::size_t>(path.row)]);
  content.addSubview(title);
  if (path.row == 0) {
    content.addSubview(textField_);
    return cell;
  }
  auto value = std::make_shared<ui::Label>(ui::Rect(W * 2 / 5, 0, W * 3 / 5, 50));
  value->setFont(figureFont(15));
  if (baseModel_) {
    // Row 1 truncates the rate to a whole percent, so 0.125 shows 12%. Row 2 shows the period in
    // months.
    value->setText(
        path.row == 1
            ? format("%d%%", static_cast<int>(sys::floatValue(baseModel_->yearRate()) * 100.0f))
            : shownFigure(baseModel_->projectPeriod(), "", "个月"));
  }
  content.addSubview(value);
  return cell;
}

void PredictorViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // Only the invest row navigates, and only when the screen sits in a navigation stack.
  if (path.section != 1) return;
  auto navigation = navigationController();
  if (!navigation) return;
  auto bid = std::make_shared<InvestmentViewController>();
  bid->setBaseModel(baseModel_);
  navigation->pushViewController(bid, true);
}

}  // namespace haldren
