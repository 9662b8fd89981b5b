#pragma once
// What the details screens of a conversation share: turning a single
// conversation into a group, and the way back after leaving a group.
#include <memory>
#include <string>
#include <vector>

#include "platform/services/ImClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace haldren {

class ORVOConversationViewController;

class ORVOGroupHelper {
 public:
  // Makes a group of the member, the partner of `single` and `others` (the
  // service checks every name), then shows its conversation on
  // `sendMessageCtl` in place of the single one, posts "ConversationChange"
  // and pops `details`. The spinner "加好友进群组" stays on `details` while the
  // service works; a failure is shown there and `details` stays.
  static void makeGroupFromSingle(const std::shared_ptr<ui::ViewController>& details,
                                  const services::ChatConversation& single,
                                  std::vector<std::string> others,
                                  std::weak_ptr<ORVOConversationViewController> sendMessageCtl);

  // The conversation screen of `conversationId` nearest below `screen` on its
  // stack: the one a details screen opened by name belongs to.
  static std::shared_ptr<ORVOConversationViewController> conversationScreenBelow(
      ui::ViewController& screen, const std::string& conversationId);

  // Back from a group the member left: to the conversation list that opened
  // `sendMessageCtl` when that list is on the stack, else to the root.
  static void popToConversationList(
      ui::NavigationController& navigation,
      const std::shared_ptr<ORVOConversationViewController>& sendMessageCtl);
};

}  // namespace haldren
