#pragma once
// The conversation screen's message list. When an older page is inserted
// above the rows on screen (loadMoreMessage), the row the member was reading
// stays where it was on the screen: the first keyed row on screen (the
// anchor) is found again after the reload and the offset moved so that it
// stands as far below the top as before. The rows above it keep settling
// after the reload (a picture row takes its height when its thumbnail is
// measured), so the anchor is held through every later reload until the
// list is moved by a finger or scrolled by code. Without a keyed row on
// screen, the first growth of the content moves the offset down by as much.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/lists/TableView.h"

namespace haldren {

class ORVOMessageTableView : public ui::TableView {
 public:
  using ui::TableView::TableView;

  // Names a row across reloads, whatever moves around it; a row named "" (a
  // row that may go when rows are inserted above it) never anchors.
  using RowKey = std::function<std::string(const ui::IndexPath&)>;
  void setRowKey(RowKey rowKey) { rowKey_ = std::move(rowKey); }

  bool isFlashToLoad() const { return isFlashToLoad_; }
  void setIsFlashToLoad(bool f) { isFlashToLoad_ = f; }
  // Reloads, keeping the rows on screen in place.
  void loadMoreMessage();

  // The row kept in place and its top's distance below the top of what the
  // list shows, while one is held.
  struct Anchor {
    std::string key;
    double fromTop = 0;
  };
  const std::optional<Anchor>& heldAnchor() const { return anchor_; }

 protected:
  void contentSizeWillChange(ui::Size oldSize, ui::Size newSize) override;
  void geometryDidChange() override;
  void scrollEvent(ui::ScrollEvent event) override;

 private:
  struct KeyedRow {
    std::string key;
    double top = 0;
    double bottom = 0;
  };
  // The first keyed row at least partly below the top of what shows, in
  // the rows as last laid out (the ones on screen, whatever the data source
  // answers by now).
  std::optional<Anchor> anchorOnScreen() const;
  void keepAnchor();

  RowKey rowKey_;
  std::vector<KeyedRow> keyed_;  // top to bottom, as last laid out
  bool isFlashToLoad_ = false;
  std::optional<Anchor> taken_;   // by loadMoreMessage, for its reload
  std::optional<Anchor> anchor_;  // held
  bool correcting_ = false;
};

}  // namespace haldren
