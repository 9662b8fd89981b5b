#include "platform/services/im/ImClient.h"

namespace services {

bool ChatConversation::isMessageBelong(const ChatMessage& message) const {
  const bool groupMessage = message.conversationKind != kConversationSingle;
  return groupMessage == isGroup() && message.targetId == targetId;
}

}  // namespace services
