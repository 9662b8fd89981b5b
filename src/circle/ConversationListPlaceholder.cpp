/*
 * Counts each load of the placeholder conversation list in a process-wide counter, kept in a
 * function-local static and readable or resettable through the class, and titles the screen.
 */
#include "circle/ConversationListPlaceholder.h"

#include "platform/foundation/Log.h"

namespace haldren {

namespace {
int& opened() {
  static int count = 0;
  return count;
}
}  // namespace

void ConversationListPlaceholder::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("最近联系人");
  ++opened();
  sys::Log::write("conversation list opened (placeholder)");
}

int ConversationListPlaceholder::openCount() {
  return opened();
}

void ConversationListPlaceholder::resetOpenCount() {
  opened() = 0;
}

}  // namespace haldren
