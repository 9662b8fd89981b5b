/*
 * Gives ChatConversation its membership test and ImClient a default takeUpKeptLogin that reports
 * no failure on a later main-loop turn.
 */
#include "platform/services/im/ImClient.h"

#include "platform/foundation/RunLoop.h"

namespace services {

bool ChatConversation::isMessageBelong(const ChatMessage& message) const {
  const bool groupMessage = message.conversationKind != kConversationSingle;
  return groupMessage == isGroup() && message.targetId == targetId;
}

void ImClient::takeUpKeptLogin(ImCompletion completion) {
  if (!completion) return;
  // The completion is posted rather than called, so it never runs inside this call.
  sys::RunLoop::main().post([completion = std::move(completion)] { completion(std::nullopt); });
}

}  // namespace services
