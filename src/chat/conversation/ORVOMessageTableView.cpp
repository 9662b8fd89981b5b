#include "chat/conversation/ORVOMessageTableView.h"

namespace haldren {

void ORVOMessageTableView::loadMoreMessage() {
  isFlashToLoad_ = true;
  reloadData();
}

void ORVOMessageTableView::contentSizeWillChange(ui::Size oldSize, ui::Size newSize) {
  const bool correct = isFlashToLoad_ && (oldSize.width != 0 || oldSize.height != 0) &&
                       newSize.height > oldSize.height;
  isFlashToLoad_ = false;
  if (!correct) return;
  ui::Point offset = contentOffset();
  offset.y += newSize.height - oldSize.height;
  setContentOffset(offset, false);
}

}  // namespace haldren
