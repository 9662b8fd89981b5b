/*
 * Builds chat messages of the sendable kinds, gives each message the summary line a conversation
 * list shows, and fills a picture message's missing thumbnail and pixel size from one bounded
 * decoding. It also implements the upload-progress slot, which keeps its handler in a shared State
 * guarded by one mutex. That way set() on one thread and report(), or a reporter() copy, on
 * another thread always see the same handler. reporter() holds the State by shared_ptr, so it
 * keeps working after the slot's message is gone.
 */
#include "platform/imwire/ChatRecords.h"

#include <utility>

#include "platform/images/PictureDecoding.h"
#include "platform/images/PictureEncoding.h"

namespace services {

// Each factory sets only the kind and its content; status stays at sending, and id, target and
// timestamp stay at their defaults.
std::shared_ptr<ChatMessage> ChatMessage::textMessage(std::string text) {
  auto message = std::make_shared<ChatMessage>();
  message->contentKind = ChatContentKind::Text;
  message->text = std::move(text);
  return message;
}

std::shared_ptr<ChatMessage> ChatMessage::imageMessage(std::string imageData) {
  auto message = std::make_shared<ChatMessage>();
  message->contentKind = ChatContentKind::Image;
  message->imageData = std::move(imageData);
  return message;
}

// The duration is stored as given, without a range check.
std::shared_ptr<ChatMessage> ChatMessage::voiceMessage(std::string voiceData, int seconds) {
  auto message = std::make_shared<ChatMessage>();
  message->contentKind = ChatContentKind::Voice;
  message->voiceData = std::move(voiceData);
  message->voiceDuration = seconds;
  return message;
}

// Text and event messages show their own text, while image, voice and custom messages show a fixed
// bracketed placeholder. Unknown, or any value outside the enum, falls to the default and gives an
// empty string.
std::string chatMessageSummary(const ChatMessage& message) {
  switch (message.contentKind) {
    case ChatContentKind::Text:
      return message.text;
    case ChatContentKind::Image:
      return "[图片]";
    case ChatContentKind::Voice:
      return "[语音]";
    case ChatContentKind::Event:
      return message.eventDescription;
    case ChatContentKind::Custom:
      return "[自定义消息]";
    default:
      return "";
  }
}

PictureFacts fillPictureFacts(ChatMessage& message) {
  // A width or height of zero or below counts as unknown.
  const bool needsSize = message.imageWidth <= 0 || message.imageHeight <= 0;
  // This returns early only when both facts are present: a thumbnail alone still needs the size,
  // and a size alone still needs the thumbnail.
  if (!message.thumbnailData.empty() && !needsSize) return PictureFacts::Filled;
  // One decoding serves both, and it never holds the picture at full size.
  auto fitted = images::decodeFitted(message.imageData, kThumbnailSide);
  // Without pixels the message stays untouched. A busy decoder gives NotFilledYet, so the caller
  // may try again; anything else means the data is no decodable picture.
  if (!fitted.pixels) return fitted.busy ? PictureFacts::NotFilledYet : PictureFacts::NotFilled;
  if (message.thumbnailData.empty())
    message.thumbnailData = images::encodeJpeg(*fitted.pixels, 0.7);
  if (needsSize) {
    message.imageWidth = fitted.width;
    message.imageHeight = fitted.height;
  }
  return PictureFacts::Filled;
}

void UploadProgressSlot::set(ImUploadProgress handler) {
  std::lock_guard lock(state_->mutex);
  state_->handler = std::move(handler);
}

bool UploadProgressSlot::isSet() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<bool>(state_->handler);
}

// The handler is copied under the lock and called after the lock is released. A handler that calls
// set() or isSet() on the same slot therefore cannot deadlock, and a concurrent set() cannot
// destroy the function while it runs.
void UploadProgressSlot::reportTo(const State& state, float fraction,
                                  const std::string& messageId) {
  ImUploadProgress handler;
  {
    std::lock_guard lock(state.mutex);
    handler = state.handler;
  }
  if (handler) handler(fraction, messageId);
}

void UploadProgressSlot::report(float fraction, const std::string& messageId) const {
  reportTo(*state_, fraction, messageId);
}

std::function<void(float, const std::string&)> UploadProgressSlot::reporter() const {
  // The lambda captures the shared State, not this, so it stays valid after the slot and its
  // message are destroyed.
  return [state = state_](float fraction, const std::string& messageId) {
    reportTo(*state, fraction, messageId);
  };
}

}  // namespace services
