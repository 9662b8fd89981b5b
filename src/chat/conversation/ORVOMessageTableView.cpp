/*
 * Keeps the row the member reads in place when older messages are loaded above it. loadMoreMessage
 * records an anchor from the last layout and reloads. contentSizeWillChange then hands the anchor
 * on or, without one, shifts the offset by the growth. Each geometryDidChange rebuilds the keyed
 * rows and re-places any held anchor, and scroll events not caused by that correction drop it.
 */
#include "chat/conversation/ORVOMessageTableView.h"

#include <algorithm>

namespace haldren {

void ORVOMessageTableView::loadMoreMessage() {
  isFlashToLoad_ = true;
  anchor_.reset();
  taken_ = anchorOnScreen();
  reloadData();
}

std::optional<ORVOMessageTableView::Anchor> ORVOMessageTableView::anchorOnScreen() const {
  const double top = contentOffset().y + contentInset().top;
  for (const KeyedRow& row : keyed_) {
    // fromTop is negative for a row partly above the top: offset 300 and inset 64 give top 364,
    // and a row from 340 to 420 yields -24.
    if (row.bottom > top) return Anchor{row.key, row.top - top};
  }
  return std::nullopt;
}

void ORVOMessageTableView::contentSizeWillChange(ui::Size oldSize, ui::Size newSize) {
  // A zero old size is the first layout, and only growth is corrected; the flag and the taken
  // anchor are spent either way.
  const bool correct = isFlashToLoad_ && (oldSize.width != 0 || oldSize.height != 0) &&
                       newSize.height > oldSize.height;
  isFlashToLoad_ = false;
  std::optional<Anchor> taken = std::move(taken_);
  taken_.reset();
  if (!correct) return;
  if (taken) {
    // Placed once the rows have their new places (geometryDidChange).
    anchor_ = std::move(taken);
    return;
  }
  ui::Point offset = contentOffset();
  // Growth from 1000 to 1600 moves the offset down 600, keeping the old rows where they showed.
  offset.y += newSize.height - oldSize.height;
  setContentOffset(offset, false);
}

void ORVOMessageTableView::geometryDidChange() {
  keyed_.clear();
  if (rowKey_) {
    for (long s = 0; s < numberOfSections(); ++s) {
      for (long r = 0; r < numberOfRowsInSection(s); ++r) {
        const ui::IndexPath path{s, r};
        std::string key = rowKey_(path);
        if (key.empty()) continue;
        const ui::Rect rect = rectForRowAtIndexPath(path);
        keyed_.push_back({std::move(key), rect.minY(), rect.maxY()});
      }
    }
  }
  if (anchor_) keepAnchor();
}

void ORVOMessageTableView::keepAnchor() {
  const auto row = std::find_if(keyed_.begin(), keyed_.end(),
                                [this](const KeyedRow& r) { return r.key == anchor_->key; });
  if (row == keyed_.end()) {
    // The row is gone: nothing left to keep in place.
    anchor_.reset();
    return;
  }
  const ui::Point min = minimumContentOffset(), max = maximumContentOffset();
  // Inverts anchorOnScreen: with the row now at 940, fromTop -24 and inset 64, y is 900, so the
  // top 964 again sits 24 below the row's top; the clamp keeps y scrollable.
  const double y = std::clamp(row->top - anchor_->fromTop - contentInset().top, min.y, max.y);
  // Marks the offset change as the anchor's own, so scrollEvent keeps the anchor.
  correcting_ = true;
  setContentOffset({contentOffset().x, y}, false);
  correcting_ = false;
}

void ORVOMessageTableView::scrollEvent(ui::ScrollEvent event) {
  ui::TableView::scrollEvent(event);
  // The member's finger, or code that scrolls the list on purpose (to its
  // newest row, say), takes over from the anchor.
  if (!correcting_ &&
      (event == ui::ScrollEvent::DidScroll || event == ui::ScrollEvent::WillBeginDragging)) {
    anchor_.reset();
  }
}

}  // namespace haldren
