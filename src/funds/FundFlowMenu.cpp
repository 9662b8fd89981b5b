/*
 * A bar of equal-width column buttons that spans the screen's width. reloadData asks the data
 * source for the columns and titles each button with its column's first entry. A tap on a column
 * builds a list of 40-high entry buttons under the bar, inside the menu's superview. A tap on an
 * entry retitles its column, closes the list and tells the delegate. list_, rows_ and openColumn_
 * are always set together by columnTapped and cleared together by close(), so openColumn_ is -1
 * exactly when no list is shown.
 */
#include "funds/FundFlowMenu.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"

namespace haldren {

namespace {
constexpr double kRowHeight = 40;
}

FundFlowMenu::FundFlowMenu(ui::Point origin, double height)
    : ui::View(ui::Rect{origin.x, origin.y, ui::Screen::main().bounds().size.width, height}) {
  setBackgroundColor(ui::Color::whiteColor());
}

void FundFlowMenu::setDataSource(ui::Weak<FundFlowMenuDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadData();
}

void FundFlowMenu::reloadData() {
  // A list built from the old data would outlive its columns, so it closes before the buttons are
  // rebuilt.
  close();
  for (auto& column : columns_) column->removeFromSuperview();
  columns_.clear();
  auto* source = dataSource_.get();
  if (!source) return;
  const long count = source->numberOfColumnsInMenu(*this);
  // A count of zero or less leaves an empty bar and keeps the width division below from dividing
  // by zero.
  if (count <= 0) return;
  // For example, a bar 375 wide with 2 columns gives buttons 187.5 wide, the second at x = 187.5.
  const double width = frame().size.width / static_cast<double>(count);
  for (long i = 0; i < count; ++i) {
    auto button = std::make_shared<ui::Button>(
        ui::Rect{width * static_cast<double>(i), 0, width, frame().size.height});
    button->setTag(i);
    // A column with no entries shows an empty title instead of asking for entry 0.
    button->setTitle(source->menuNumberOfRowsInColumn(*this, i) > 0
                         ? source->menuTitleForRowAtIndexPath(*this, {i, 0})
                         : std::string());
    button->setTitleColor(textColor_);
    button->addTarget(this, &FundFlowMenu::columnTapped, ui::ControlEvent::TouchUpInside);
    addSubview(button);
    columns_.push_back(button);
  }
}

std::string FundFlowMenu::titleOfColumn(long column) const {
  if (column < 0 || column >= static_cast<long>(columns_.size())) return {};
  return columns_[column]->currentTitle();
}

void FundFlowMenu::columnTapped(ui::Button& sender) {
  const long column = sender.tag();
  // Read before close() resets openColumn_ to -1. A second tap on the open column only closes it.
  const bool wasOpen = openColumn_ == column;
  close();
  auto* source = dataSource_.get();
  auto parent = superview();
  // The list is added to the superview, so without one, or without a data source, the tap only
  // closes.
  if (wasOpen || !source || !parent) return;
  const long count = source->menuNumberOfRowsInColumn(*this, column);
  const ui::Rect bar = frame();
  // Placed in the superview's coordinates directly under the bar; 3 entries make a list 120 high.
  list_ =
      std::make_shared<ui::View>(ui::Rect{bar.origin.x, bar.origin.y + bar.size.height,
                                          bar.size.width, kRowHeight * static_cast<double>(count)});
  list_->setBackgroundColor(ui::Color::whiteColor());
  for (long row = 0; row < count; ++row) {
    auto button = std::make_shared<ui::Button>(
        ui::Rect{0, kRowHeight * static_cast<double>(row), bar.size.width, kRowHeight});
    button->setTag(row);
    button->setTitle(source->menuTitleForRowAtIndexPath(*this, {column, row}));
    button->setTitleColor(textColor_);
    button->addTarget(this, &FundFlowMenu::rowTapped, ui::ControlEvent::TouchUpInside);
    list_->addSubview(button);
    rows_.push_back(button);
  }
  parent->addSubview(list_);
  openColumn_ = column;
}

void FundFlowMenu::rowTapped(ui::Button& sender) {
  // The column is taken before close() resets openColumn_.
  const MenuIndexPath path{openColumn_, sender.tag()};
  if (path.column >= 0 && path.column < static_cast<long>(columns_.size())) {
    columns_[path.column]->setTitle(sender.currentTitle());
  }
  close();
  // The delegate is called last, when openColumn() already reads -1.
  if (auto* delegate = delegate_.get()) delegate->menuDidSelectRowAtIndexPath(*this, path);
}

void FundFlowMenu::close() {
  // The list may be closing from its own entry's action: it goes at the end
  // of the loop turn, not under the running handler.
  if (list_) {
    list_->removeFromSuperview();
    sys::RunLoop::main().releaseLater(list_);
  }
  list_.reset();
  rows_.clear();
  openColumn_ = -1;
}

}  // namespace haldren
