/*
 * Works out the bubble size of one chat message. setChatModelWith stores the message and its time,
 * starts a thumbnail or voice fetch by kind, then measures text. contentSize_ and contentHeight_
 * are shared results that each measuring method overwrites, so the last call wins. Image sizes
 * arrive later through the thumbnail fetch and announce a change through sizeChanged_.
 */
#include "chat/common/ORVOChatModel.h"

#include <algorithm>

#include "chat/common/ORVOStringUtils.h"
#include "platform/foundation/Log.h"
#include "platform/services/im/Im.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/text/TextMeasurer.h"

namespace haldren {

using services::ChatContentKind;

namespace {

std::string describe(const services::ImError& error) {
  return std::to_string(error.code) + " " + error.description;
}

}  // namespace

services::ChatContentKind ORVOChatModel::contentKind() const {
  return message_ ? message_->contentKind : ChatContentKind::Unknown;
}

void ORVOChatModel::setChatModelWith(const services::ChatMessagePtr& message) {
  message_ = message;
  if (!message_) return;
  messageTime_ = static_cast<double>(message_->timestamp);
  switch (message_->contentKind) {
    case ChatContentKind::Image:
      measureThumbnail("get thumbImageData fail,with error ");
      break;
    case ChatContentKind::Voice:
      setupVoiceSize(message_->voiceDuration);
      // Asked ahead of playback so the client has it when the bubble is tapped.
      services::Im::client().fetchVoice(
          message_, [](const std::string&, const std::string&,
                       const std::optional<services::ImError>& error) {
            if (error) sys::Log::write("get message voiceData fail with error " + describe(*error));
          });
      break;
    default:
      break;
  }
  // Runs after the kind's own sizing; for images and voice its switch leaves the size alone,
  // unless the row is a time or error row, which takes the fixed text.
  getTextHeight();
}

void ORVOChatModel::setErrorMessageChatModelWithError(const services::ImError& error) {
  isErrorMessage_ = true;
  messageError_ = error;
  getTextSizeWithString(kReceiveErrorText);
}

float ORVOChatModel::getTextHeight() {
  if (isTime_ || isErrorMessage_ || !message_) {
    getTextSizeWithString(kUnknownContentText);
    return contentHeight_;
  }
  switch (message_->contentKind) {
    case ChatContentKind::Event:
      getNotificationWithString(message_->eventDescription);
      break;
    case ChatContentKind::Text:
      getTextSizeWithString(message_->text);
      break;
    case ChatContentKind::Unknown:
      getTextSizeWithString(kUnknownContentText);
      break;
    default:
      break;
  }
  return contentHeight_;
}

ui::Size ORVOChatModel::getTextSizeWithString(const std::string& text) {
  const ui::Size box =
      ORVOStringUtils::stringSizeWithWidthString(text, kTextWidth, ui::Font::system(kTextFontSize));
  // Text bubbles add 30 to the width and 20 to the height: a 100 by 40 box gives 130 by 60 and a
  // content height of 60.
  contentSize_ = ui::Size{box.width + 30, box.height + 20};
  contentHeight_ = static_cast<float>(box.height + 20);
  return contentSize_;
}

ui::Size ORVOChatModel::getNotificationWithString(const std::string& text) {
  // Event notices are measured without padding.
  contentSize_ = ORVOStringUtils::stringSizeWithWidthString(text, kEventWidth,
                                                            ui::Font::system(kEventFontSize));
  contentHeight_ = static_cast<float>(contentSize_.height);
  return contentSize_;
}

void ORVOChatModel::setupImageSize() {
  // A failed download takes the fixed failure size without fetching.
  if (message_ && message_->status == services::kChatStatusDownloadFailed) {
    setupImageSizeWithData({});
    return;
  }
  if (message_) measureThumbnail("get thumbImageData fail with error ");
}

void ORVOChatModel::measureThumbnail(const std::string& failureLine) {
  // The table asks again at every layout until the size is known; one
  // request on its way answers them all.
  if (thumbnailAsked_) return;
  thumbnailAsked_ = true;
  std::weak_ptr<ORVOChatModel> weak = weak_from_this();
  services::Im::client().fetchThumbnail(
      message_, [weak, failureLine](const std::string& data, const std::string&,
                                    const std::optional<services::ImError>& error) {
        auto self = weak.lock();
        // The flag clears on every answer, errors too, so a later layout may ask again; the error
        // is logged even when the model is gone.
        if (self) self->thumbnailAsked_ = false;
        if (error) {
          sys::Log::write(failureLine + describe(*error));
          return;
        }
        if (self) self->setupImageSizeWithData(data);
      });
}

void ORVOChatModel::setupImageSizeWithData(const std::string& thumbnailData) {
  const ui::Size before = contentSize_;
  const ui::Size imageBefore = imageSize_;
  if (message_ && message_->status == services::kChatStatusDownloadFailed) {
    contentSize_ = ui::Size{77, 57};
  } else {
    const ui::ImagePtr image =
        ui::Image::shownFromData(thumbnailData, ui::Image::shownSide({kImageSide, kImageSide}));
    // A thumbnail that fails to decode, or has no area, leaves both sizes and sizeChanged_
    // untouched.
    if (!image) return;
    const ui::Size size = image->size();
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    if (w <= 0 || h <= 0) return;
    // The longer side becomes kImageSide with the ratio kept. Writing S for it, a 200 by 100
    // thumbnail gives S by S/2, ratio 0.5, kept. A 300 by 100 one has ratio 1/3, under 0.47, and
    // takes the fixed 135 by 55 strip.
    float dw = kImageSide;
    float dh = kImageSide;
    if (h >= w) {
      dw = w / h * kImageSide;
    } else {
      dh = h / w * kImageSide;
    }
    const float ratio = std::min(dw, dh) / std::max(dw, dh);
    ui::Size shown{dw, dh};
    if (ratio < 0.47f) shown = dw > dh ? ui::Size{135, 55} : ui::Size{55, 135};
    imageSize_ = shown;
    contentSize_ = shown;
  }
  // The callback only runs when a size really changed, so the same thumbnail delivered twice does
  // not call it again.
  if ((contentSize_ != before || imageSize_ != imageBefore) && sizeChanged_) sizeChanged_();
}

float ORVOChatModel::voiceWidth(long d) {
  // Widths grow with whole seconds and meet at the bounds: 2 gives 60, 10 gives 85, 20 gives 110,
  // 25 gives 120, 40 gives 140, and 60 or more gives 160. 3 gives 67, as 67.5 is cut.
  if (d < 3) return 60;
  if (d <= 20) return static_cast<float>(static_cast<long>(2.5 * static_cast<double>(d) + 60));
  if (d <= 30) return static_cast<float>(2 * d + 70);
  if (d <= 59) return static_cast<float>(d + 100);
  return 160;
}

void ORVOChatModel::setupVoiceSize(double seconds) {
  // Seconds are cut to whole ones first, so 2.9 seconds counts as 2 and gets 60.
  contentSize_ = ui::Size{voiceWidth(static_cast<long>(seconds)), 50};
}

float ORVOChatModel::getLengthWithDuration(long seconds) {
  const float width = voiceWidth(seconds);
  contentSize_ = ui::Size{width, 50};
  return width;
}

}  // namespace haldren
