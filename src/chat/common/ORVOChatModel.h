#pragma once
// The record behind one row of the conversation screen. Three kinds of row
// share the class: a message row wraps a ChatMessage and carries the sizes
// its bubble is drawn with; a time row carries only a moment; an error row
// carries an error the instant-messaging client reported while receiving.
//
// A message row measures itself when it is filled: text, event and
// unknown-content rows from their text, voice rows from the duration, image
// rows from the thumbnail, which the client delivers later. When the
// thumbnail's size arrives after the row was first measured, `sizeChanged`
// (set by the screen) is called so the row's height is read again.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/imwire/ChatRecords.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/views/Geometry.h"

namespace haldren {

class ORVOChatModel;
using ORVOChatModelPtr = std::shared_ptr<ORVOChatModel>;

class ORVOChatModel : public std::enable_shared_from_this<ORVOChatModel> {
 public:
  // The text an unknown (or unmeasurable) content shows and is measured by.
  static constexpr const char* kUnknownContentText = "收到新消息类型无法解析的数据，请升级查看";
  static constexpr const char* kReceiveErrorText = "接收消息错误";
  // Bubble text: 18-point system font within 200 points; bubble 30 wider and
  // 20 higher than its text.
  static constexpr double kTextWidth = 200;
  static constexpr double kTextFontSize = 18;
  // Event text: 14-point system font within 280 points.
  static constexpr double kEventWidth = 280;
  static constexpr double kEventFontSize = 14;
  // The longer side of an image bubble.
  static constexpr float kImageSide = 135;

  ORVOChatModel() = default;

  // Fills a message row (the conversation argument of the phone is unused).
  void setChatModelWith(const services::ChatMessagePtr& message);
  // Turns the model into an error row.
  void setErrorMessageChatModelWithError(const services::ImError& error);
  // Measures the row's text by its content kind; returns contentHeight.
  float getTextHeight();
  // Measures a bubble text; returns the new contentSize.
  ui::Size getTextSizeWithString(const std::string& text);
  // Measures an event text; returns the new contentSize.
  ui::Size getNotificationWithString(const std::string& text);
  // Measures an image row from its thumbnail (asks the client for it).
  void setupImageSize();
  // The same with thumbnail data at hand.
  void setupImageSizeWithData(const std::string& thumbnailData);
  // Sizes a voice bubble from its duration in seconds.
  void setupVoiceSize(double seconds);
  // The voice width rule; sets contentSize to (width, 50) and returns it.
  float getLengthWithDuration(long seconds);
  // The width of a voice bubble of `seconds` (whole seconds).
  static float voiceWidth(long seconds);

  // The content kind, Unknown without a message (time and error rows).
  services::ChatContentKind contentKind() const;

  const services::ChatMessagePtr& message() const { return message_; }
  void setMessage(services::ChatMessagePtr message) { message_ = std::move(message); }
  double messageTime() const { return messageTime_; }
  void setMessageTime(double t) { messageTime_ = t; }
  std::int64_t photoIndex() const { return photoIndex_; }
  void setPhotoIndex(std::int64_t i) { photoIndex_ = i; }
  float contentHeight() const { return contentHeight_; }
  void setContentHeight(float h) { contentHeight_ = h; }
  ui::Size imageSize() const { return imageSize_; }
  void setImageSize(ui::Size s) { imageSize_ = s; }
  ui::Size contentSize() const { return contentSize_; }
  void setContentSize(ui::Size s) { contentSize_ = s; }
  const std::string& timeId() const { return timeId_; }
  void setTimeId(std::string id) { timeId_ = std::move(id); }
  bool isTime() const { return isTime_; }
  void setIsTime(bool t) { isTime_ = t; }
  bool isErrorMessage() const { return isErrorMessage_; }
  void setIsErrorMessage(bool e) { isErrorMessage_ = e; }
  const std::optional<services::ImError>& messageError() const { return messageError_; }
  void setMessageError(std::optional<services::ImError> e) { messageError_ = std::move(e); }

  // Called when the sizes changed after the model was filled (a thumbnail
  // measured late).
  void setSizeChanged(std::function<void()> sizeChanged) { sizeChanged_ = std::move(sizeChanged); }

 private:
  // Asks the client for the thumbnail and measures it when it comes; an
  // error is logged after `failureLine`. Nothing while an earlier request
  // is on its way.
  void measureThumbnail(const std::string& failureLine);
  services::ChatMessagePtr message_;
  double messageTime_ = 0;
  std::int64_t photoIndex_ = 0;
  float contentHeight_ = 0;
  ui::Size imageSize_;
  ui::Size contentSize_;
  std::string timeId_;
  bool isTime_ = false;
  bool isErrorMessage_ = false;
  std::optional<services::ImError> messageError_;
  std::function<void()> sizeChanged_;
  bool thumbnailAsked_ = false;  // a thumbnail request is on its way
};

}  // namespace haldren
