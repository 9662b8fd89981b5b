#pragma once
// What the conversation screen asks of the details screen its right button
// opens ("聊天详情"). The details belong to the groups, which build on the
// conversation: the screens' registration (ChatScreens) names the screen
// that makes them, and the conversation hands it, through this, its
// conversation and itself.
#include <functional>
#include <memory>

#include "platform/services/im/ImClient.h"
#include "platform/ui/controllers/ViewController.h"

namespace haldren {

class ORVOConversationViewController;

class ConversationDetails {
 public:
  using Factory = std::function<std::shared_ptr<ui::ViewController>()>;
  static void setFactory(Factory factory);
  // A new details screen, or nullptr before the chat's screens are registered.
  static std::shared_ptr<ui::ViewController> make();

  virtual ~ConversationDetails() = default;
  virtual void setConversation(services::ChatConversation conversation) = 0;
  // The conversation screen the details act on (its title, its group).
  virtual void setSendMessageCtl(std::weak_ptr<ORVOConversationViewController> screen) = 0;
};

}  // namespace haldren
