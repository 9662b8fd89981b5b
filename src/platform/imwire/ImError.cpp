/*
 * Maps a conversation id to the missing-conversation code for its kind, read after the last
 * underscore.
 */
#include "platform/imwire/ImError.h"

namespace services {

int missingConversationCode(const std::string& conversationId) {
  const auto mark = conversationId.rfind('_');
  // With no underscore, or one at the very start, the kind is unknown. For example, "g7_2" gives
  // the group code, while "g7_3" and "g7" give the unknown-kind code.
  if (mark == std::string::npos || mark == 0) return kImErrorUnknownConversationKind;
  const std::string kind = conversationId.substr(mark + 1);
  if (kind == "1") return kImErrorInvalidConversationUser;
  if (kind == "2") return kImErrorInvalidConversationGroup;
  return kImErrorUnknownConversationKind;
}

}  // namespace services
