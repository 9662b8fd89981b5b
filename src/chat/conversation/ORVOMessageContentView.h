#pragma once
// The bubble of a message row: the own or the other side's bubble picture
// and, inside it, the text, the thumbnail clipped to the bubble's outline, or
// the speaker icon of a voice. A picture shows through the drawn bubble
// outline (ChatImageBubble's mask, tail on the sender's side, always the
// bubble's size); text and voice bubbles keep the bubble picture's own shape. A long press (one
// second) opens the edit menu: Copy (not for a voice) puts the text or the thumbnail on the
// pasteboard; Delete posts "DeleteMessage" with the message, for its screen to remove.
#include <memory>
#include <string>

#include "chat/conversation/ChatImageBubble.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/text/Label.h"

namespace haldren {

inline constexpr const char* kDeleteMessageNotification = "DeleteMessage";

class ORVOMessageContentView : public ChatImageBubble {
 public:
  // The platform's titles of the edit menu's two items.
  static constexpr const char* kCopyTitle = "拷贝";
  static constexpr const char* kDeleteTitle = "删除";
  static constexpr double kLongPressSeconds = 1.0;

  ORVOMessageContentView();

  // Draws `message` in the bubble's current frame.
  void setMessageContentWith(const services::ChatMessagePtr& message);

  bool canBecomeFirstResponder() const override { return true; }
  // The menu's items for this message: Delete alone for a voice, Copy and
  // Delete for every other kind.
  bool canPerformCopy() const;
  void copy();
  void deleteMessage();
  void handleTap(ui::GestureRecognizer& recognizer);

  bool isReceivedSide() const { return isReceivedSide_; }
  const std::shared_ptr<ui::Label>& textContent() const { return textContent_; }
  const std::shared_ptr<ui::ImageView>& voiceConent() const { return voiceConent_; }
  const services::ChatMessagePtr& message() const { return message_; }
  // The image view whose picture is the outline of a text or voice bubble
  // (always the bubble's size).
  const std::shared_ptr<ui::ImageView>& maskView() const { return maskView_; }

 private:
  void attachTapHandler();
  void showThumbnail();
  bool isReceivedSide_ = false;
  std::shared_ptr<ui::Label> textContent_;
  std::shared_ptr<ui::ImageView> voiceConent_;
  std::shared_ptr<ui::ImageView> maskView_;
  services::ChatMessagePtr message_;
};

}  // namespace haldren
