/*
 * Builds a bar of equal-width columns from the data source, each a title button plus a small
 * indicator label. A column tap runs tapColumn, which puts a dimmed backdrop and a list of row
 * buttons into the menu's superview, below the bar. A row tap runs selectRow, which records the
 * choice, retitles the column, closes the list and then tells the delegate. open_, list_,
 * backdrop_ and rowButtons_ describe the one open list. reloadData and tapColumn both call
 * closeList first, so a new list never stacks on an old one.
 */
#include "platform/ui/controls/DropDownMenu.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/views/Screen.h"

namespace ui {

namespace {
constexpr double kIndicatorSide = 8;
constexpr const char* kIndicator = "▼";
}  // namespace

DropDownMenu::DropDownMenu(Point origin, double height)
    : View(Rect(origin.x, origin.y, Screen::main().bounds().width(), height)) {
  // The width comes from the main screen, whatever origin.x is; only the height is taken from the
  // caller.
  setBackgroundColor(Color::whiteColor());
}

void DropDownMenu::setDataSource(Weak<DropDownMenuDataSource> ds) {
  dataSource_ = std::move(ds);
  reloadData();
}

void DropDownMenu::setTextColor(const Color& c) {
  textColor_ = c;
  // Existing column buttons are recoloured, and reloadData applies the stored colour to buttons it
  // builds later.
  for (auto& b : columnButtons_) b->setTitleColor(c);
}

void DropDownMenu::setIndicatorColor(const Color& c) {
  indicatorColor_ = c;
  for (auto& i : indicators_) i->setTextColor(c);
}

std::string DropDownMenu::titleAt(long column, long row) {
  auto* ds = dataSource_.get();
  // With no data source, every title is empty.
  return ds ? ds->titleForRowAtIndexPath(*this, {column, row}) : std::string();
}

void DropDownMenu::reloadData() {
  closeList();
  for (auto& b : columnButtons_) b->removeFromSuperview();
  for (auto& i : indicators_) i->removeFromSuperview();
  columnButtons_.clear();
  indicators_.clear();
  // columns_ is rebuilt with default entries, so each selection goes back to row 0, matching the
  // row-0 titles set below.
  columns_.clear();
  auto* ds = dataSource_.get();
  const long count = ds ? ds->numberOfColumnsInMenu(*this) : 0;
  if (count <= 0) return;
  // For a 320-wide bar and 4 columns, width is 80: button c spans x 80c with width 64, and its
  // indicator sits at 80(c+1)-16, leaving an 8-point right margin.
  const double width = bounds().width() / static_cast<double>(count);
  const double height = bounds().height();
  for (long c = 0; c < count; ++c) {
    columns_.push_back({});
    auto button = std::make_shared<Button>(Rect(width * c, 0, width - kIndicatorSide - 8, height));
    // The tag carries the column index back through columnTapped.
    button->setTag(c);
    button->setTitle(titleAt(c, 0));
    button->setTitleColor(textColor_);
    button->titleLabel()->setFont(Font::system(14));
    button->addTarget(this, &DropDownMenu::columnTapped, ControlEvent::TouchUpInside);
    addSubview(button);
    columnButtons_.push_back(button);
    auto indicator = std::make_shared<Label>(Rect(width * (c + 1) - kIndicatorSide - 8,
                                                  (height - kIndicatorSide) / 2, kIndicatorSide,
                                                  kIndicatorSide));
    indicator->setText(kIndicator);
    indicator->setFont(Font::system(8));
    indicator->setTextColor(indicatorColor_);
    addSubview(indicator);
    indicators_.push_back(indicator);
  }
}

std::string DropDownMenu::titleOfColumn(long column) const {
  if (column < 0 || column >= numberOfColumns()) return {};
  return columnButtons_[static_cast<std::size_t>(column)]->currentTitle();
}

long DropDownMenu::selectedRowInColumn(long column) const {
  if (column < 0 || column >= numberOfColumns()) return -1;
  return columns_[static_cast<std::size_t>(column)].selected;
}

void DropDownMenu::columnTapped(Button& button) {
  tapColumn(button.tag());
}

void DropDownMenu::rowTapped(Button& button) {
  selectRow(button.tag());
}

void DropDownMenu::tapColumn(long column) {
  if (column < 0 || column >= numberOfColumns()) return;
  // A tap on the column that is already open only closes it; a tap on another column closes the
  // old list and opens the new one.
  const bool wasOpen = open_ == column;
  closeList();
  if (wasOpen) return;
  auto host = superview();
  auto* ds = dataSource_.get();
  // Without a superview or a data source nothing opens, and open_ stays -1 from closeList.
  if (!host || !ds) return;
  open_ = column;
  indicators_[static_cast<std::size_t>(column)]->setText("▲");
  const Rect bar = frame();
  // The backdrop fills the host from the bar's bottom edge down: a bar at y 64 and 44 high in a
  // 568-high host gives y 108 and height 460.
  const Rect below(bar.x(), bar.maxY(), bar.width(), host->bounds().height() - bar.maxY());
  backdrop_ = std::make_shared<View>(below);
  backdrop_->setBackgroundColor(Color::black().withAlpha(0.3));
  auto tap = std::make_shared<TapGestureRecognizer>();
  // The target is held weakly, so a backdrop that outlives the menu does nothing when tapped.
  tap->addTarget(this, &DropDownMenu::closeList);
  backdrop_->addGestureRecognizer(tap);
  host->addSubview(backdrop_);

  const long rows = ds->numberOfRowsInColumn(*this, column);
  // The list is rows × 40 tall (5 rows give 200) and is not clipped to the host.
  list_ = std::make_shared<View>(
      Rect(bar.x(), bar.maxY(), bar.width(), kRowHeight * static_cast<double>(rows)));
  list_->setBackgroundColor(Color::whiteColor());
  const long chosen = columns_[static_cast<std::size_t>(column)].selected;
  for (long r = 0; r < rows; ++r) {
    auto row = std::make_shared<Button>(Rect(0, kRowHeight * r, bar.width(), kRowHeight));
    row->setTag(r);
    row->setTitle(titleAt(column, r));
    row->setTitleColor(textColor_);
    row->setTitleColor(indicatorColor_, ControlState::Selected);
    // The current choice is marked selected, so it shows in the indicator colour set just above.
    row->setSelected(r == chosen);
    row->titleLabel()->setFont(Font::system(14));
    row->addTarget(this, &DropDownMenu::rowTapped, ControlEvent::TouchUpInside);
    list_->addSubview(row);
    rowButtons_.push_back(row);
  }
  host->addSubview(list_);
}

void DropDownMenu::selectRow(long row) {
  if (open_ < 0) return;
  auto* ds = dataSource_.get();
  // The column is read before closeList resets open_ to -1.
  const long column = open_;
  // The row is checked against the data source's count at the time of the tap.
  if (!ds || row < 0 || row >= ds->numberOfRowsInColumn(*this, column)) return;
  columns_[static_cast<std::size_t>(column)].selected = row;
  columnButtons_[static_cast<std::size_t>(column)]->setTitle(titleAt(column, row));
  closeList();
  // The delegate is called last, so it sees the list closed and the new title in place.
  if (auto* d = delegate_.get()) d->didSelectRowAtIndexPath(*this, {column, row});
}

void DropDownMenu::closeList() {
  if (open_ >= 0 && open_ < numberOfColumns())
    indicators_[static_cast<std::size_t>(open_)]->setText(kIndicator);
  open_ = -1;
  rowButtons_.clear();
  // The row or backdrop whose tap closes the list is running: let the views
  // go at the end of the loop turn.
  for (auto* v : {&list_, &backdrop_}) {
    if (!*v) continue;
    (*v)->removeFromSuperview();
    sys::RunLoop::main().releaseLater(*v);
    v->reset();
  }
}

}  // namespace ui
