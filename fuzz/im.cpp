// Messages through the local message history: any message the service can
// deliver (texts, names and ids as UTF-8, any numbers, picture and voice
// bytes) is stored and read back field for field, under its owner and
// conversation only; its summary line is what its kind shows.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Utf8.h"
#include "platform/services/ChatRecords.h"
#include "platform/services/ImHistory.h"

namespace {

// A text as the service delivers it: UTF-8 (bytes that are not become "?").
std::string utf8Text(FuzzedDataProvider& input, std::size_t most = 64) {
  std::string text = input.ConsumeRandomLengthString(most);
  if (!fuzztext::wellFormed(text)) {
    for (char& c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
  }
  return text;
}

void expect(bool holds) {
  if (!holds) std::abort();
}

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
  expect(fuzztext::wellFormed(summary));
  if (sent.contentKind == services::ChatContentKind::Text) expect(summary == sent.text);

  services::ImHistory history{std::filesystem::path()};
  const std::string conversation = sent.targetId.empty() ? "c" : sent.targetId;
  history.insert("owner", conversation, sent);
  expect(history.count("owner", conversation) == 1);
  expect(!history.message("someone else", conversation, sent.messageId));

  const auto read = history.message("owner", conversation, sent.messageId);
  expect(read.has_value());
  expect(read->messageId == sent.messageId);
  expect(read->contentKind == sent.contentKind);
  expect(read->status == sent.status);
  expect(read->timestamp == sent.timestamp);
  expect(read->received == sent.received);
  expect(read->sender.has_value() == sent.sender.has_value());
  if (sent.sender) {
    expect(read->sender->userName == sent.sender->userName);
    expect(read->sender->nickname == sent.sender->nickname);
  }
  expect(read->conversationKind == sent.conversationKind);
  expect(read->targetId == sent.targetId);
  expect(read->targetGroup.has_value() == sent.targetGroup.has_value());
  if (sent.targetGroup) {
    expect(read->targetGroup->groupId == sent.targetGroup->groupId);
    expect(read->targetGroup->name == sent.targetGroup->name);
    expect(read->targetGroup->owner == sent.targetGroup->owner);
  }
  expect(read->played == sent.played);
  expect(read->text == sent.text);
  expect(read->imageWidth == sent.imageWidth && read->imageHeight == sent.imageHeight);
  expect(read->voiceDuration == sent.voiceDuration);
  expect(read->eventType == sent.eventType);
  expect(read->eventDescription == sent.eventDescription);
  expect(read->customData == sent.customData);
  expect(read->imageData == sent.imageData);
  expect(read->thumbnailData == sent.thumbnailData);
  expect(read->voiceData == sent.voiceData);
  expect(history.remove("owner", conversation, sent.messageId));
  expect(history.count("owner", conversation) == 0);
  return 0;
}
