/*
 * Builds chat messages, their one-line summaries and picture facts, and passes upload progress to
 * a handler that may be swapped at any time. The three factories each set one content kind and
 * only the fields of that kind. thumbnailOf is shared by imageThumbnail and fillPictureFacts, so
 * both produce the same small JPEG from a picture turned upright. UploadProgressSlot keeps its
 * handler in a mutex-guarded state that report() and every function from reporter() read.
 */
#include "platform/services/ChatRecords.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/Image.h"

namespace services {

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

std::shared_ptr<ChatMessage> ChatMessage::voiceMessage(std::string voiceData, int seconds) {
  auto message = std::make_shared<ChatMessage>();
  message->contentKind = ChatContentKind::Voice;
  message->voiceData = std::move(voiceData);
  message->voiceDuration = seconds;
  return message;
}

std::string chatMessageSummary(const ChatMessage& message) {
  // Image, voice and custom messages get a fixed bracketed placeholder rather than their bytes; a
  // kind outside the enum gives an empty summary.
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

namespace {
// The thumbnail of an upright picture.
std::string thumbnailOf(ui::ImagePtr picture) {
  // Only a picture whose longer side exceeds kThumbnailSide is scaled, by the same factor on both
  // sides, so a 4000×3000 picture keeps its 4:3 shape; max(1.0, …) keeps a thin side, as in a
  // 10000×2 strip, from rounding to zero.
  const double width = picture->pixelWidth();
  const double height = picture->pixelHeight();
  const double longer = std::max(width, height);
  if (longer > kThumbnailSide) {
    const double factor = kThumbnailSide / longer;
    picture = picture->scaledTo(
        {std::max(1.0, std::round(width * factor)), std::max(1.0, std::round(height * factor))});
  }
  return picture->jpegData(0.7);
}
}  // namespace

std::string imageThumbnail(const std::string& imageData) {
  auto picture = ui::Image::fromData(imageData);
  // Bytes that do not decode give an empty thumbnail.
  if (!picture) return {};
  return thumbnailOf(picture->normalized());
}

void fillPictureFacts(ChatMessage& message) {
  // A width or height of zero or less counts as unknown and is read from the picture.
  const bool needsSize = message.imageWidth <= 0 || message.imageHeight <= 0;
  if (!message.thumbnailData.empty() && !needsSize) return;
  // One decoding serves both: a large picture is read once.
  auto picture = ui::Image::fromData(message.imageData);
  // Undecodable bytes leave the message as it was.
  if (!picture) return;
  picture = picture->normalized();
  if (message.thumbnailData.empty()) message.thumbnailData = thumbnailOf(picture);
  if (needsSize) {
    message.imageWidth = static_cast<int>(picture->pixelWidth());
    message.imageHeight = static_cast<int>(picture->pixelHeight());
  }
}

void UploadProgressSlot::set(ImUploadProgress handler) {
  std::lock_guard lock(state_->mutex);
  state_->handler = std::move(handler);
}

bool UploadProgressSlot::isSet() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<bool>(state_->handler);
}

// The handler is copied under the lock and called after it is released, so a handler that calls
// set() or isSet() does not wait on the mutex it would otherwise hold.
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

// The returned function reads the slot's state on each call, so a handler set later is the one it
// reaches.
std::function<void(float, const std::string&)> UploadProgressSlot::reporter() const {
  return [state = state_](float fraction, const std::string& messageId) {
    reportTo(*state, fraction, messageId);
  };
}

}  // namespace services
