/*
 * Runs test actions on tables, collections, scroll views, pickers and switches. Each action first
 * checks the list with usable() or the cell with reachable(), outside any loop turn, then does its
 * work inside act(). act() clears the last reason, lays out, runs the step in one main run-loop
 * turn, drains posted work and lays out again. Tap actions call showRow or showItem before
 * reachable(), because the hit test needs the cell on screen. Reasons go to a log kept apart from
 * the screen driver's, and listError() reads it.
 */
#include "support/ui/TableDriver.h"

#include "platform/ui/driver/Finger.h"

#include <algorithm>

#include "support/ui/DriverAction.h"

namespace ui::testing {

namespace {

// The list actions keep their own reason apart from the screen driver's.
detail::ActionLog& listActions() {
  // A function-local static, so every list action shares one log from first use. act() clears it
  // at its start, but a check that fails before act() leaves its reason without clearing.
  static detail::ActionLog log;
  return log;
}

// Always returns false, so a check reads `return fail("...");` and a lambda can end in `||
// fail(...)`.
bool fail(const std::string& why) {
  return listActions().fail(why);
}

template <class F>
auto act(F f) -> decltype(f()) {
  return listActions().act(std::move(f));
}

// Whether a finger at the view's centre reaches the view (or a view in it).
bool reachable(const ViewPtr& view) {
  if (!view->isVisibleOnScreen()) return fail("not visible: " + view->className());
  if (!alerts().empty()) return fail("an alert is showing");
  if (!sheets().empty()) return fail("an action sheet is showing");
  if (Application::shared().isIgnoringInteractionEvents())
    return fail("the application ignores touches");
  auto w = view->window();
  if (!w) return fail("not in a window");
  // The view's centre, converted with a null target into the coordinates passed to the window's
  // hitTest.
  Point p = view->convertPoint(view->bounds().center(), nullptr);
  ViewPtr hit = w->hitTest(p);
  if (!hit) return fail("nothing takes touches at " + toString(p));
  // A hit on a subview counts, so a label inside a cell still reaches the cell.
  if (hit != view && !hit->isDescendantOf(view.get()))
    return fail("covered by " + hit->className() + " at " + toString(p));
  return true;
}

// List-level checks only, with no hit test. Unlike reachable(), open sheets and an application
// that ignores touches are not checked here.
bool usable(const std::shared_ptr<ScrollView>& scroll) {
  if (!scroll) return fail("no scroll view");
  if (!scroll->isVisibleOnScreen()) return fail("the list is not visible");
  if (!alerts().empty()) return fail("an alert is showing");
  if (!scroll->isUserInteractionEnabled()) return fail("the list takes no touches");
  return true;
}

}  // namespace

std::string listError() {
  return listActions().error();
}

std::shared_ptr<TableView> findTable(Find f) {
  return findFirst<TableView>({}, f);
}

std::shared_ptr<CollectionView> findCollection(Find f) {
  return findFirst<CollectionView>({}, f);
}

std::shared_ptr<PickerView> findPicker(Find f) {
  return findFirst<PickerView>({}, f);
}

std::shared_ptr<TableViewCell> showRow(const std::shared_ptr<TableView>& table,
                                       const IndexPath& row) {
  if (!usable(table)) return nullptr;
  // The path is checked before any scrolling, so a bad path fails without moving the list. For
  // example, with 3 rows in section 0, row {0, 3} fails here.
  if (row.section < 0 || row.section >= table->numberOfSections() || row.row < 0 ||
      row.row >= table->numberOfRowsInSection(row.section))
    return fail("the table has no row " + toString(row)), nullptr;
  return act([&] {
    // Scrolls only when no cell is shown for the row, so a visible row stays where it is.
    if (!table->cellForRowAtIndexPath(row))
      table->scrollToRowAtIndexPath(row, TableViewScrollPosition::None, false);
    auto cell = table->cellForRowAtIndexPath(row);
    // fail's false is dropped here; the null cell marks the failure and the log holds the reason.
    if (!cell) fail("row " + toString(row) + " could not be brought on screen");
    return cell;
  });
}

bool tapRow(const std::shared_ptr<TableView>& table, const IndexPath& row) {
  // showRow runs its own act(), so scrolling and layout have settled before reachable() hit-tests
  // the cell.
  auto cell = showRow(table, row);
  if (!cell) return false;
  if (!reachable(cell)) return false;
  return act([&] {
    return table->tapRow(row) || fail("the table took no selection at " + toString(row));
  });
}

bool swipeToDelete(const std::shared_ptr<TableView>& table, const IndexPath& row) {
  auto cell = showRow(table, row);
  if (!cell) return false;
  if (!reachable(cell)) return false;
  return act([&] {
    return table->swipeToDelete(row) || fail("the table offers no deletion at " + toString(row));
  });
}

bool confirmDelete(const std::shared_ptr<TableView>& table) {
  if (!usable(table)) return false;
  auto p = table->indexPathShowingDeleteConfirmation();
  if (!p) return fail("no delete confirmation shows");
  auto cell = table->cellForRowAtIndexPath(*p);
  auto button = cell ? cell->deleteConfirmationButton() : nullptr;
  if (!button) return fail("no delete confirmation shows");
  // tap is the screen driver's action. Its lastError is copied into the list log so that
  // listError() tells the reason.
  return tap(button) || fail(lastError());
}

bool tapSectionIndex(const std::shared_ptr<TableView>& table, long index) {
  if (!usable(table)) return false;
  // The index is not range-checked here; the table's own tapSectionIndex decides, and a false
  // result becomes the reason.
  return act([&] { return table->tapSectionIndex(index) || fail("no such index entry"); });
}

bool pullToRefresh(const std::shared_ptr<ScrollView>& scroll) {
  if (!usable(scroll)) return false;
  if (!scroll->isScrollEnabled()) return fail("scrolling is off");
  return act([&] {
    RefreshHeader::pull(*scroll);
    return true;
  });
}

bool scrollToEnd(const std::shared_ptr<ScrollView>& scroll) {
  if (!usable(scroll)) return false;
  if (!scroll->isScrollEnabled()) return fail("scrolling is off");
  return act([&] {
    LoadMoreFooter::dragToEnd(*scroll);
    return true;
  });
}

bool dragUp(const std::shared_ptr<ScrollView>& scroll, double distance) {
  if (!usable(scroll)) return false;
  if (!scroll->isScrollEnabled()) return fail("scrolling is off");
  return act([&] {
    scroll->drag({0, -distance});
    return true;
  });
}

std::shared_ptr<CollectionViewCell> showItem(const std::shared_ptr<CollectionView>& collection,
                                             const IndexPath& item) {
  if (!usable(collection)) return nullptr;
  // Same bounds check as showRow, against items rather than rows.
  if (item.section < 0 || item.section >= collection->numberOfSections() || item.row < 0 ||
      item.row >= collection->numberOfItemsInSection(item.section))
    return fail("the collection has no item " + toString(item)), nullptr;
  return act([&] {
    if (!collection->cellForItemAtIndexPath(item))
      collection->scrollToItemAtIndexPath(item, CollectionViewScrollPosition::None, false);
    auto cell = collection->cellForItemAtIndexPath(item);
    if (!cell) fail("item " + toString(item) + " could not be brought on screen");
    return cell;
  });
}

bool tapItem(const std::shared_ptr<CollectionView>& collection, const IndexPath& item) {
  auto cell = showItem(collection, item);
  if (!cell) return false;
  if (!reachable(cell)) return false;
  return act([&] { return collection->tapItem(item) || fail("the collection took no selection"); });
}

bool spinPicker(const std::shared_ptr<PickerView>& picker, long row, long component) {
  if (!picker) return fail("no picker");
  // A null picker is caught first, because reachable() dereferences the view.
  if (!reachable(picker)) return false;
  return act([&] {
    Finger finger;
    // The finger gives its own reason when the row cannot be picked.
    return finger.pickRow(picker, row, component) || fail(finger.why());
  });
}

bool toggle(const std::shared_ptr<Switch>& sw) {
  if (!sw) return fail("no switch");
  // Only null is checked here. The switch's other checks are left to the screen driver's tap,
  // whose reason is copied across.
  return tap(sw) || fail(lastError());
}

}  // namespace ui::testing
