/*
 * Fills a message bubble from a chat message and handles its long-press menu.
 * setMessageContentWith reads the bubble's current frame, so the owning cell sets that frame
 * first. It then picks the bubble picture and mask by side and shows the label, a thumbnail
 * fetched asynchronously, or the voice icon, depending on the content kind. The thumbnail callback
 * holds the view weakly and draws only if the view still shows the same message; menu actions also
 * hold it weakly.
 */
#include "chat/conversation/ORVOMessageContentView.h"

#include "chat/common/ORVOChatModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/im/Im.h"
#include "platform/ui/text/MenuController.h"

namespace haldren {

using services::ChatContentKind;

namespace {

ui::ImagePtr bubbleImage(bool received) {
  // The 28/20 cap insets keep the picture's edges unstretched when it is resized to the bubble.
  return ui::Image::named(received ? "otherChatBg" : "mychatBg")->resizable({28, 20, 28, 20});
}

}  // namespace

ORVOMessageContentView::ORVOMessageContentView() {
  textContent_ = std::make_shared<ui::Label>();
  textContent_->setNumberOfLines(0);
  textContent_->setBackgroundColor(ui::Color::clear());
  voiceConent_ = std::make_shared<ui::ImageView>();
  maskView_ = std::make_shared<ui::ImageView>();
  maskView_->setContentMode(ui::ContentMode::ScaleToFill);
  addSubview(textContent_);
  addSubview(voiceConent_);
  attachTapHandler();
}

void ORVOMessageContentView::attachTapHandler() {
  setUserInteractionEnabled(true);
  auto press =
      std::make_shared<ui::LongPressGestureRecognizer>(this, &ORVOMessageContentView::handleTap);
  press->setMinimumPressDuration(kLongPressSeconds);
  addGestureRecognizer(press);
}

void ORVOMessageContentView::setMessageContentWith(const services::ChatMessagePtr& message) {
  message_ = message;
  if (!message_) return;
  const bool received = message_->received;
  // Every child frame below derives from these.
  const double w = frame().width(), h = frame().height();
  setImage(bubbleImage(received));
  maskView_->setImage(bubbleImage(received));
  maskView_->setFrame(ui::Rect(0, 0, w, h));
  setContentMode(ui::ContentMode::ScaleToFill);
  // A picture is clipped to the drawn outline of the sender's side, which
  // follows the bubble's size; the other kinds show the bubble picture whole.
  const bool picture = message_->contentKind == ChatContentKind::Image;
  setMaskLayer(picture ? maskBubbleLayer() : nullptr);
  if (picture) setBubbleSide(received);

  // The wider inset is on the received side: a 200×60 received bubble puts the label at (20, 10),
  // 170×40.
  const double x = received ? 20 : 10;
  switch (message_->contentKind) {
    case ChatContentKind::Unknown:
    case ChatContentKind::Text:
      textContent_->setHidden(false);
      textContent_->setFrame(ui::Rect(x, 10, w - 30, h - 20));
      textContent_->setText(message_->contentKind == ChatContentKind::Text
                                ? message_->text
                                : ORVOChatModel::kUnknownContentText);
      voiceConent_->setHidden(true);
      break;
    case ChatContentKind::Image:
      textContent_->setHidden(true);
      voiceConent_->setHidden(true);
      setContentMode(ui::ContentMode::ScaleAspectFill);
      if (message_->status == services::kChatStatusDownloadFailed) {
        setImage(ui::Image::named("receiveFail"));
      } else {
        showThumbnail();
      }
      break;
    case ChatContentKind::Voice:
      textContent_->setHidden(true);
      voiceConent_->setHidden(false);
      // The 9×16 icon sits 20 in from the left when received, or 30 from the right when own: w =
      // 120 puts it at x 90.
      voiceConent_->setFrame(received ? ui::Rect(20, 15, 9, 16) : ui::Rect(w - 30, 15, 9, 16));
      voiceConent_->setImage(
          ui::Image::named(received ? "ReceiverVoiceNodePlaying" : "SenderVoiceNodePlaying"));
      break;
    default:
      break;
  }
}

void ORVOMessageContentView::showThumbnail() {
  ui::Weak<ORVOMessageContentView> weak(this);
  const services::ChatMessagePtr shown = message_;
  services::Im::client().fetchThumbnail(
      shown, [weak, shown](const std::string& data, const std::string&,
                           const std::optional<services::ImError>& error) {
        ORVOMessageContentView* self = weak.get();
        // A late answer for a message the bubble no longer shows is dropped.
        if (!self || self->message_ != shown) return;
        ui::ImagePtr image =
            error || data.empty()
                ? nullptr
                : ui::Image::shownFromData(data, ui::Image::shownSide(self->frame().size));
        // An error, empty data or undecodable data all end in the failure picture; until the
        // answer arrives the bubble picture stays.
        self->setImage(image ? image : ui::Image::named("receiveFail"));
      });
}

bool ORVOMessageContentView::canPerformCopy() const {
  // With no message the menu still offers Copy, and copy() then does nothing.
  return !message_ || message_->contentKind != ChatContentKind::Voice;
}

void ORVOMessageContentView::handleTap(ui::GestureRecognizer& recognizer) {
  // Only the gesture's start opens the menu, so one press gives one menu however long it is held.
  if (recognizer.state() != ui::GestureState::Began) return;
  // Taken before the menu is shown; canBecomeFirstResponder always answers true.
  becomeFirstResponder();
  auto& menu = ui::MenuController::shared();
  std::vector<ui::MenuItem> items;
  ui::Weak<ORVOMessageContentView> weak(this);
  if (canPerformCopy()) {
    items.push_back({kCopyTitle, [weak] {
                       if (auto* self = weak.get()) self->copy();
                     }});
  }
  items.push_back({kDeleteTitle, [weak] {
                     if (auto* self = weak.get()) self->deleteMessage();
                   }});
  menu.setMenuItems(std::move(items));
  // The menu points at the bubble's frame in its superview's coordinates.
  menu.setTargetRect(frame(), superview());
  menu.setMenuVisible(true, true);
}

void ORVOMessageContentView::copy() {
  if (!message_) return;
  if (message_->contentKind == ChatContentKind::Text) {
    ui::Pasteboard::general().setString(message_->text);
    return;
  }
  // Voice and unknown content copy nothing.
  if (message_->contentKind != ChatContentKind::Image) return;
  services::Im::client().fetchThumbnail(
      message_, [](const std::string& data, const std::string&,
                   const std::optional<services::ImError>& error) {
        if (error || data.empty()) return;
        // The pasteboard copy is decoded with the side for an empty size, not the bubble's.
        if (auto image = ui::Image::shownFromData(data, ui::Image::shownSide({})))
          ui::Pasteboard::general().setImage(image);
      });
}

void ORVOMessageContentView::deleteMessage() {
  if (!message_) return;
  sys::Value info = sys::Value::object();
  info["messageId"] = message_->messageId;
  // Carries the id in the info object and the message itself as the posting object; nothing is
  // removed here.
  sys::NotificationCenter::standard().post(kDeleteMessageNotification, info, message_.get());
}

}  // namespace haldren
