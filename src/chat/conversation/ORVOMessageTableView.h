#pragma once
// The conversation screen's message list. When an older page is inserted
// above the rows on screen (loadMoreMessage), the first growth of the content
// that follows moves the offset down by as much, so the rows the member was
// reading stay where they were.
#include "platform/ui/TableView.h"

namespace haldren {

class ORVOMessageTableView : public ui::TableView {
 public:
  using ui::TableView::TableView;

  bool isFlashToLoad() const { return isFlashToLoad_; }
  void setIsFlashToLoad(bool f) { isFlashToLoad_ = f; }
  // Reloads, keeping the rows on screen in place.
  void loadMoreMessage();

 protected:
  void contentSizeWillChange(ui::Size oldSize, ui::Size newSize) override;

 private:
  bool isFlashToLoad_ = false;
};

}  // namespace haldren
