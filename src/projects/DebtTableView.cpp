/*
 * Serves a sectioned table of repayment rows: keyArray_ gives the section order and dictionary_
 * maps each key to its rows, both set from outside before reloadData. Each section header is a
 * coloured date bar, each row a DebtCell given the table's flag and its model, and tapping a row
 * pushes a detail screen, built by name through ScreenRegistry, onto the holding controller's
 * navigation controller.
 */
#include "projects/DebtTableView.h"

#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"
#include "projects/DebtCell.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren {

DebtTableView::DebtTableView(const ui::Rect& frame, int flag)
    : PZBaseTableView(frame, ui::TableViewStyle::Plain), flag_(flag) {
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  registerClass<DebtCell>(DebtCell::kIdentifier);
}

const DebtTableView::Rows& DebtTableView::rowsOf(long section) const {
  // An out-of-range section or a key missing from the dictionary yields this shared empty list, so
  // callers always get a reference with size 0 instead of failing.
  static const Rows none;
  if (section < 0 || static_cast<std::size_t>(section) >= keyArray_.size()) return none;
  auto found = dictionary_.find(keyArray_[static_cast<std::size_t>(section)]);
  return found == dictionary_.end() ? none : found->second;
}

long DebtTableView::numberOfSections(ui::TableView&) {
  return static_cast<long>(keyArray_.size());
}

long DebtTableView::numberOfRowsInSection(ui::TableView&, long section) {
  return static_cast<long>(rowsOf(section).size());
}

std::shared_ptr<ui::TableViewCell> DebtTableView::cellForRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath& path) {
  // The cast relies on the constructor having registered DebtCell under this identifier.
  auto cell = std::static_pointer_cast<DebtCell>(dequeueReusableCell(DebtCell::kIdentifier, path));
  // Both setters only mark the cell for layout, so the flag and model reach the labels together in
  // the cell's next layout pass.
  cell->setFlag(flag_);
  cell->setBorderWidth(0.5);
  cell->setBorderColor(ui::Color::gray());
  cell->setClipsToBounds(true);
  // at() throws if the row index is past the section's rows.
  cell->setBaseModel(rowsOf(path.section).at(static_cast<std::size_t>(path.row)));
  return cell;
}

std::optional<double> DebtTableView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return DebtCell::kRowHeight;
}

std::optional<double> DebtTableView::heightForHeaderInSection(ui::TableView&, long) {
  return 20.0;
}

ui::ViewPtr DebtTableView::viewForHeaderInSection(ui::TableView&, long section) {
  auto bar = std::make_shared<ui::Label>(ui::Rect(0, 0, ui::Screen::main().bounds().width(), 20));
  // at() throws for a section outside keyArray_.
  bar->setText(keyArray_.at(static_cast<std::size_t>(section)));
  bar->setFont(ui::Font::named("迷你简细圆", 15));
  bar->setTextColor(ui::Color::whiteColor());
  bar->setBackgroundColor(barColor());
  bar->setBorderWidth(1);
  bar->setBorderColor(barColor());
  return bar;
}

std::optional<std::string> DebtTableView::titleForHeaderInSection(ui::TableView&, long section) {
  if (section < 0 || static_cast<std::size_t>(section) >= keyArray_.size()) return std::nullopt;
  return keyArray_[static_cast<std::size_t>(section)];
}

void DebtTableView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  const Rows& rows = rowsOf(path.section);
  // A row index outside the section's rows is ignored.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= rows.size()) return;
  const auto& row = rows[static_cast<std::size_t>(path.row)];
  auto holder = viewController();
  auto navigation = holder ? holder->navigationController() : nullptr;
  // A table whose holder has no navigation controller does nothing on tap.
  if (!navigation) return;
  auto detail = ScreenRegistry::create(
      "DetailViewController",
      {{"projectId", row->projectId()}, {"projectType", row->projectType()}});
  // When no screen is registered under that name, the tap only writes a log line.
  if (!detail) {
    sys::Log::write("no screen registered for DetailViewController");
    return;
  }
  navigation->pushViewController(detail, true);
}

}  // namespace haldren
