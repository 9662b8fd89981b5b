#pragma once
// A long single conversation written straight into a member's history file,
// for the benchmarks that page through it.
#include <filesystem>
#include <string>

#include "platform/services/im/ImHistory.h"

namespace bench {

// `count` texts of `owner`'s conversation with `partner` ("seed0" first),
// `secondsApart` seconds apart; every `ownEvery`-th one, from the first, is
// the owner's and the others are received.
inline void writeLongConversation(const std::filesystem::path& historyFile,
                                  const std::string& owner, const std::string& partner, int count,
                                  int secondsApart, int ownEvery) {
  services::ImHistory history(historyFile);
  history.ensureConversation(owner, services::kConversationSingle, partner);
  for (int i = 0; i < count; ++i) {
    services::ChatMessage message;
    message.messageId = "seed" + std::to_string(i);
    message.contentKind = services::ChatContentKind::Text;
    message.status = services::kChatStatusDone;
    message.timestamp = 1450000000 + static_cast<std::int64_t>(i) * secondsApart;
    message.received = i % ownEvery != 0;
    message.targetId = partner;
    message.text = "message number " + std::to_string(i) + " of a long conversation";
    history.insert(owner, partner + "_1", message);
  }
}

}  // namespace bench
