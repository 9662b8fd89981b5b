// A message's JSON text written straight out (its media's Base64 appended,
// as a poll's answer carries it) is the same bytes as the message's JSON
// value written out, for every kind of message, and keeps the wire's order
// of fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/JsonText.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImWire.h"

namespace {

using services::ChatMessage;
using services::ImWire;

// Gives a message the fields every wire message carries (an id, a timestamp, a single conversation
// and its target). Each case then differs only in its own kind's fields. The message is taken by
// value, changed and returned.
ChatMessage addressed(ChatMessage message) {
  message.messageId = "m7.3";
  message.timestamp = 1700000000;
  message.conversationKind = services::kConversationSingle;
  message.targetId = "partner";
  return message;
}

TEST(ImWireTextTest, AMessageWrittenStraightOutIsTheSameBytesAsItsJsonValue) {
  std::string bytes;
  // Every byte value from 0 to 255 once, so the media's Base64 must cover all inputs. The picture
  // holds these bytes twice, 512 in all.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  ChatMessage picture = addressed(*ChatMessage::imageMessage(bytes + bytes));
  picture.thumbnailData = "thumb";
  picture.imageWidth = 640;
  picture.imageHeight = 480;
  services::ChatUser sender;
  sender.userName = "sender";
  // Non-ASCII letters, a quote, a backslash and a newline, so both writers must escape the
  // nickname in exactly the same way.
  sender.nickname = "名字 \"quoted\" \\ \n";
  picture.sender = sender;
  // The explicit length of 5 keeps the two bytes that are not UTF-8, which a plain C string would
  // still hold but a length would make certain. Both writers must pass them on alike.
  ChatMessage invalidText = addressed(*ChatMessage::textMessage(std::string("a\xff\xfe b", 5)));
  ChatMessage event = addressed(*ChatMessage::textMessage("hi"));
  event.eventType = 3;
  event.eventDescription = "joined";
  event.customData = "{\"k\":1}";
  struct Case {
    const char* what;
    ChatMessage message;
  };
  const std::vector<Case> cases = {
      {"a text", addressed(*ChatMessage::textMessage("hello"))},
      {"a text that is not UTF-8", invalidText},
      {"a picture with its thumbnail, size and sender", picture},
      {"a voice", addressed(*ChatMessage::voiceMessage(bytes, 4))},
      {"an event with custom data", event},
      {"an empty message", ChatMessage{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both sides begin with "[" so the check shows that appendMessageText adds to what the string
    // already holds rather than replacing it.
    std::string written = "[";
    ImWire::appendMessageText(written, c.message);
    EXPECT_EQ(written, "[" + ImWire::text(ImWire::message(c.message)));
  }
}

TEST(ImWireTextTest, AMessagesFieldsKeepTheWireOrder) {
  ChatMessage message = addressed(*ChatMessage::imageMessage("picture"));
  message.text = "caption";
  message.thumbnailData = "thumb";
  message.imageWidth = 2;
  message.imageHeight = 1;
  message.voiceData = "voice";
  message.voiceDuration = 1;
  message.eventType = 1;
  message.eventDescription = "d";
  message.customData = "c";
  std::string written;
  ImWire::appendMessageText(written, message);
  const auto value = sys::JsonText::read(written);
  ASSERT_TRUE(value);
  std::vector<std::string> keys;
  // The keys are gathered in the order JsonText read them, so the comparison below checks the
  // written order and not just which keys are present.
  for (auto it = value->begin(); it != value->end(); ++it) keys.push_back(it.key());
  const std::vector<std::string> expected = {
      "messageId",   "kind",   "status",        "timestamp", "received",         "conversationKind",
      "targetId",    "played", "text",          "image",     "thumbnail",        "imageWidth",
      "imageHeight", "voice",  "voiceDuration", "eventType", "eventDescription", "custom"};
  EXPECT_EQ(keys, expected);
  // The image travels as the Base64 of its data, and readMessage turns it back into the same
  // bytes.
  EXPECT_EQ((*value)["image"], "cGljdHVyZQ==");
  const auto read = ImWire::readMessage(*value);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->imageData, "picture");
  EXPECT_EQ(read->voiceData, "voice");
}

}  // namespace
