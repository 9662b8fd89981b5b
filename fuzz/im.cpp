// Messages through the local message history: any message a peer can send
// (texts, names and ids of any bytes, any numbers, picture and voice bytes)
// is stored and read back field for field, under its owner and conversation
// only; a text that is not UTF-8 comes back with U+FFFD in place of its
// ill-formed bytes rather than being lost; its summary line is what its kind
// shows.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Utf8.h"
#include "platform/foundation/Utf8.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/services/im/ImHistory.h"

namespace {

// A text as a peer may send it: any bytes.
std::string utf8Text(FuzzedDataProvider& input, std::size_t most = 64) {
  return input.ConsumeRandomLengthString(most);
}

// What the history gives back for a text: the same text when it is UTF-8,
// U+FFFD in place of what is not.
std::string kept(const std::string& text) {
  const std::string repaired = sys::repairedUtf8(text);
  if (!fuzztext::wellFormed(repaired)) std::abort();
  if (fuzztext::wellFormed(text) && repaired != text) std::abort();
  return repaired;
}

// A property that must hold; a crash report names the one that did not.
#define EXPECT_HOLDS(condition)                                        \
  do {                                                                 \
    if (!(condition)) {                                                \
      std::fprintf(stderr, "fuzz_im: %s does not hold\n", #condition); \
      std::abort();                                                    \
    }                                                                  \
  } while (false)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  services::ChatMessage sent;
  sent.messageId = utf8Text(input, 24);
  if (sent.messageId.empty()) return 0;
  sent.contentKind = static_cast<services::ChatContentKind>(input.ConsumeIntegralInRange(0, 6));
  sent.status = input.ConsumeIntegral<int>();
  sent.timestamp = input.ConsumeIntegral<std::int64_t>();
  sent.received = input.ConsumeBool();
  if (input.ConsumeBool()) {
    services::ChatUser user;
    user.userName = utf8Text(input);
    user.nickname = utf8Text(input);
    sent.sender = user;
  }
  sent.conversationKind =
      input.ConsumeBool() ? services::kConversationGroup : services::kConversationSingle;
  sent.targetId = utf8Text(input);
  if (sent.conversationKind == services::kConversationGroup) {
    services::ChatGroup group;
    group.groupId = sent.targetId;
    group.name = utf8Text(input);
    group.owner = utf8Text(input);
    sent.targetGroup = group;
  }
  sent.played = input.ConsumeIntegralInRange(0, 1);
  sent.imageWidth = input.ConsumeIntegral<int>();
  sent.imageHeight = input.ConsumeIntegral<int>();
  sent.voiceDuration = input.ConsumeIntegral<int>();
  sent.eventType = input.ConsumeIntegral<int>();
  sent.eventDescription = utf8Text(input);
  sent.customData = utf8Text(input);
  sent.imageData = input.ConsumeRandomLengthString(64);
  sent.thumbnailData = input.ConsumeRandomLengthString(32);
  sent.voiceData = input.ConsumeRandomLengthString(64);
  sent.text = utf8Text(input, 4096);

  const std::string summary = services::chatMessageSummary(sent);
  if (sent.contentKind == services::ChatContentKind::Text) EXPECT_HOLDS(summary == sent.text);

  services::ImHistory history{std::filesystem::path()};
  const std::string conversation = sent.targetId.empty() ? "c" : sent.targetId;
  history.insert("owner", conversation, sent);
  EXPECT_HOLDS(history.count("owner", conversation) == 1);
  EXPECT_HOLDS(!history.message("someone else", conversation, sent.messageId));

  const auto read = history.message("owner", conversation, sent.messageId);
  EXPECT_HOLDS(read.has_value());
  EXPECT_HOLDS(read->messageId == sent.messageId);
  EXPECT_HOLDS(read->contentKind == sent.contentKind);
  EXPECT_HOLDS(read->status == sent.status);
  EXPECT_HOLDS(read->timestamp == sent.timestamp);
  EXPECT_HOLDS(read->received == sent.received);
  EXPECT_HOLDS(read->sender.has_value() == sent.sender.has_value());
  if (sent.sender) {
    EXPECT_HOLDS(read->sender->userName == kept(sent.sender->userName));
    EXPECT_HOLDS(read->sender->nickname == kept(sent.sender->nickname));
  }
  EXPECT_HOLDS(read->conversationKind == sent.conversationKind);
  EXPECT_HOLDS(read->targetId == kept(sent.targetId));
  EXPECT_HOLDS(read->targetGroup.has_value() == sent.targetGroup.has_value());
  if (sent.targetGroup) {
    EXPECT_HOLDS(read->targetGroup->groupId == kept(sent.targetGroup->groupId));
    EXPECT_HOLDS(read->targetGroup->name == kept(sent.targetGroup->name));
    EXPECT_HOLDS(read->targetGroup->owner == kept(sent.targetGroup->owner));
  }
  EXPECT_HOLDS(read->played == sent.played);
  EXPECT_HOLDS(read->text == kept(sent.text));
  EXPECT_HOLDS(read->imageWidth == sent.imageWidth && read->imageHeight == sent.imageHeight);
  EXPECT_HOLDS(read->voiceDuration == sent.voiceDuration);
  EXPECT_HOLDS(read->eventType == sent.eventType);
  EXPECT_HOLDS(read->eventDescription == kept(sent.eventDescription));
  EXPECT_HOLDS(read->customData == kept(sent.customData));
  EXPECT_HOLDS(read->imageData == sent.imageData);
  EXPECT_HOLDS(read->thumbnailData == sent.thumbnailData);
  EXPECT_HOLDS(read->voiceData == sent.voiceData);
  EXPECT_HOLDS(history.remove("owner", conversation, sent.messageId));
  EXPECT_HOLDS(history.count("owner", conversation) == 0);
  return 0;
}
