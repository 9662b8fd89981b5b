#pragma once
// Stands in for the chat's conversation list until the chat registers its
// own screen under "ORVOConversationListViewController" (the chat registers
// after the circle and replaces this one). It records that it was opened and
// shows the entry's title.
#include "shell/BaseViewController.h"

namespace haldren {

class ConversationListPlaceholder : public BaseViewController {
 public:
  static constexpr const char* kClassName = "ORVOConversationListViewController";

  void viewDidLoad() override;

  // Views loaded since the process started (or the last reset).
  static int openCount();
  static void resetOpenCount();
};

}  // namespace haldren
