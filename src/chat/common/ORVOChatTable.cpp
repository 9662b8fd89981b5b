/*
 * Passes each touch start to the table first, then to its delegate if still alive.
 */
#include "chat/common/ORVOChatTable.h"

namespace haldren {

void ORVOChatTable::touchesBegan(const std::vector<ui::Touch>& touches) {
  ui::TableView::touchesBegan(touches);
  if (auto* delegate = touchDelegate_.get()) delegate->tableViewTouchesBegan(*this, touches);
}

}  // namespace haldren
