/*
 * Keeps per-wheel row counts and selections, loaded lazily from the data source. Each wheel shows
 * only its selected row. load runs the first time any accessor or layout calls ensureLoaded;
 * setDataSource and setDelegate clear loaded_, so the next access asks again. refreshComponent
 * sets the view shown for one wheel: either the delegate's view or a reused Label carrying the
 * delegate's title. layoutSubviews places the wheels left to right. selectRow is the silent code
 * path, while spinTo selects and notifies the delegate.
 */
#include "platform/ui/controls/PickerView.h"

#include <algorithm>

namespace ui {

PickerView::PickerView() : PickerView(Rect{0, 0, 320, 216}) {}

PickerView::PickerView(const Rect& frame) : View(frame) {}

void PickerView::setDataSource(Weak<PickerViewDataSource> ds) {
  dataSource_ = std::move(ds);
  loaded_ = false;
  setNeedsLayout();
}

void PickerView::setDelegate(Weak<PickerViewDelegate> d) {
  delegate_ = std::move(d);
  loaded_ = false;
  setNeedsLayout();
}

void PickerView::ensureLoaded() {
  if (!loaded_) load();
}

void PickerView::load() {
  // This is set before the data source is asked, so a callback into numberOfComponents during load
  // does not start load again.
  loaded_ = true;
  auto* ds = dataSource_.get();
  // Negative counts are treated as 0.
  long n = ds ? std::max(0L, ds->numberOfComponents(*this)) : 0;
  std::vector<long> rows(static_cast<std::size_t>(n));
  for (long c = 0; c < n; ++c) {
    // The weak pointer is read again for each component; if the source is gone, the remaining
    // components get 0 rows.
    ds = dataSource_.get();
    rows[static_cast<std::size_t>(c)] =
        ds ? std::max(0L, ds->numberOfRowsInComponent(*this, c)) : 0;
  }
  rows_ = std::move(rows);
  // Existing selections are kept and new components start at 0. Then they are clamped: 7 on a
  // 5-row wheel becomes 4, any value on an empty wheel becomes -1, and -1 on a 3-row wheel becomes
  // 0.
  selected_.resize(rows_.size(), 0);
  for (std::size_t c = 0; c < rows_.size(); ++c)
    selected_[c] = rows_[c] == 0 ? -1 : std::clamp(selected_[c], 0L, rows_[c] - 1);
  for (auto& w : wheels_)
    if (w) w->removeFromSuperview();
  // Every slot is emptied, so each wheel's view is rebuilt from nothing.
  wheels_.assign(rows_.size(), nullptr);
  for (long c = 0; c < static_cast<long>(rows_.size()); ++c) refreshComponent(c);
}

void PickerView::refreshComponent(long component) {
  auto c = static_cast<std::size_t>(component);
  ViewPtr old = wheels_[c];
  ViewPtr shown;
  long row = selected_[c];
  // An empty wheel (row -1) shows nothing: shown stays null, and the old view is removed.
  if (row >= 0) {
    // The old view is passed back for reuse; if the delegate returns null, the old view is reused
    // when it is a Label.
    if (auto* d = delegate_.get()) shown = d->viewForRow(*this, row, component, old);
    if (!shown) {
      auto label = std::dynamic_pointer_cast<Label>(old);
      if (!label) label = std::make_shared<Label>();
      label->setText(titleForRow(row, component));
      label->setTextAlignment(TextAlignment::Center);
      label->setFont(Font::system(21));
      shown = label;
    }
  }
  if (old && old != shown) old->removeFromSuperview();
  wheels_[c] = shown;
  // The view is added only when it is not already a subview of this picker.
  if (shown && shown->superview().get() != this) addSubview(shown);
  setNeedsLayout();
}

long PickerView::numberOfComponents() {
  ensureLoaded();
  return static_cast<long>(rows_.size());
}

long PickerView::numberOfRowsInComponent(long component) {
  ensureLoaded();
  if (component < 0 || component >= static_cast<long>(rows_.size())) return 0;
  return rows_[static_cast<std::size_t>(component)];
}

long PickerView::selectedRowInComponent(long component) {
  ensureLoaded();
  if (component < 0 || component >= static_cast<long>(rows_.size())) return -1;
  return selected_[static_cast<std::size_t>(component)];
}

void PickerView::selectRow(long row, long component, bool) {
  ensureLoaded();
  if (component < 0 || component >= static_cast<long>(rows_.size())) return;
  auto c = static_cast<std::size_t>(component);
  if (rows_[c] == 0) return;
  // Out-of-range rows are clamped rather than refused: 10 on a 5-row wheel gives 4.
  selected_[c] = std::clamp(row, 0L, rows_[c] - 1);
  refreshComponent(component);
}

void PickerView::reloadAllComponents() {
  load();
}

void PickerView::reloadComponent(long component) {
  ensureLoaded();
  if (component < 0 || component >= static_cast<long>(rows_.size())) return;
  auto c = static_cast<std::size_t>(component);
  auto* ds = dataSource_.get();
  // Only this wheel's row count is asked again; the number of wheels stays as loaded.
  rows_[c] = ds ? std::max(0L, ds->numberOfRowsInComponent(*this, component)) : 0;
  selected_[c] = rows_[c] == 0 ? -1 : std::clamp(selected_[c], 0L, rows_[c] - 1);
  refreshComponent(component);
}

std::string PickerView::titleForRow(long row, long component) {
  auto* d = delegate_.get();
  if (!d) return {};
  return d->titleForRow(*this, row, component).value_or("");
}

double PickerView::rowHeightForComponent(long component) {
  auto* d = delegate_.get();
  return (d ? d->rowHeightForComponent(*this, component) : std::nullopt).value_or(44);
}

Size PickerView::rowSizeForComponent(long component) {
  ensureLoaded();
  // The default width splits the bounds evenly, with at least 1 as the divisor: 320 wide with 3
  // wheels gives about 106.7.
  double n = static_cast<double>(std::max<std::size_t>(rows_.size(), 1));
  auto* d = delegate_.get();
  double w =
      (d ? d->widthForComponent(*this, component) : std::nullopt).value_or(bounds().width() / n);
  return {w, rowHeightForComponent(component)};
}

bool PickerView::spinTo(long row, long component) {
  // A strong reference holds the picker alive through the delegate call.
  auto keep = weak_from_this().lock();
  ensureLoaded();
  if (component < 0 || component >= static_cast<long>(rows_.size())) return false;
  // Unlike selectRow, a row outside the wheel is refused here, not clamped.
  if (row < 0 || row >= rows_[static_cast<std::size_t>(component)]) return false;
  selectRow(row, component);
  if (auto* d = delegate_.get()) d->didSelectRow(*this, row, component);
  return true;
}

void PickerView::layoutSubviews() {
  ensureLoaded();
  double x = 0;
  for (long c = 0; c < static_cast<long>(wheels_.size()); ++c) {
    Size s = rowSizeForComponent(c);
    if (auto& w = wheels_[static_cast<std::size_t>(c)])
      w->setFrame({x, (bounds().height() - s.height) / 2, s.width, s.height});
    x += s.width;
  }
}

// This produces, for example, " selected=[2,-1]".
std::string PickerView::dumpDetails() const {
  std::string s = " selected=[";
  for (std::size_t i = 0; i < selected_.size(); ++i) {
    if (i) s += ",";
    s += std::to_string(selected_[i]);
  }
  return s + "]";
}

}  // namespace ui
