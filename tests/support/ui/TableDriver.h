#pragma once
// Driver actions for lists: tables, collections, pull-to-refresh and
// load-more, pickers and switches. Like the screen driver (Driver.h), each
// action runs as one loop turn, then its posted work and a layout pass, and
// an action that cannot happen returns false with the reason in
// listError().
//
//   auto table = findTable();
//   tapRow(table, {0, 3});            // scrolled into view, then a finger tap
//   swipeToDelete(table, {0, 1});     // shows the delete confirmation
//   confirmDelete(table);             // taps its button
//   pullToRefresh(table);             // pull down past the header and let go
//   scrollToEnd(table);               // drag to the end (fires load-more)
#include <memory>
#include <string>

#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/LoadMoreFooter.h"
#include "platform/ui/lists/RefreshHeader.h"
#include "platform/ui/lists/TableView.h"
#include "support/ui/Driver.h"

namespace ui::testing {

// The first visible table (collection, picker) in the search order.
std::shared_ptr<TableView> findTable(Find f = {});
std::shared_ptr<CollectionView> findCollection(Find f = {});
std::shared_ptr<PickerView> findPicker(Find f = {});

// Flicks the list (without animation) so the row is on screen, as a member
// scrolls to it; then returns its cell (nullptr with the reason).
std::shared_ptr<TableViewCell> showRow(const std::shared_ptr<TableView>& table,
                                       const IndexPath& row);
// A finger tap on the row, scrolled into view first. Fails when the row is
// covered (a notice, another view), or the table is hidden or takes no
// touches.
bool tapRow(const std::shared_ptr<TableView>& table, const IndexPath& row);
// A left swipe on the row: its delete confirmation shows (false when the
// table offers none there).
bool swipeToDelete(const std::shared_ptr<TableView>& table, const IndexPath& row);
// A finger tap on the showing delete confirmation button.
bool confirmDelete(const std::shared_ptr<TableView>& table);
bool tapSectionIndex(const std::shared_ptr<TableView>& table, long index);

// A finger pulling the list down past its refresh header and letting go.
bool pullToRefresh(const std::shared_ptr<ScrollView>& scroll);
// A finger dragging the list up to its end and a little past it (what
// fires an automatic load-more footer).
bool scrollToEnd(const std::shared_ptr<ScrollView>& scroll);
// A finger dragging the list up by `distance` points.
bool dragUp(const std::shared_ptr<ScrollView>& scroll, double distance);

std::shared_ptr<CollectionViewCell> showItem(const std::shared_ptr<CollectionView>& collection,
                                             const IndexPath& item);
bool tapItem(const std::shared_ptr<CollectionView>& collection, const IndexPath& item);

// Turns a picker's wheel to a row (the delegate hears of it).
bool spinPicker(const std::shared_ptr<PickerView>& picker, long row, long component = 0);
// A finger tap on a switch.
bool toggle(const std::shared_ptr<Switch>& sw);

std::string listError();

}  // namespace ui::testing
