/*
 * Keeps a ChatBubbleLayer as the mask of an image view and refits it to the bounds at construction
 * and on every size change.
 */
#include "chat/conversation/ChatImageBubble.h"

namespace haldren {

ChatImageBubble::ChatImageBubble() : maskBubbleLayer_(std::make_shared<ChatBubbleLayer>()) {
  setMaskLayer(maskBubbleLayer_);
  fitMask();
}

void ChatImageBubble::setBubbleSide(bool received) {
  maskBubbleLayer_->setIsReceivedBubble(received);
  isReceivedBubble_ = received;
  // Redraws now instead of waiting for the next display pass.
  maskBubbleLayer_->displayIfNeeded();
}

void ChatImageBubble::boundsSizeChanged(ui::Size oldSize) {
  ui::ImageView::boundsSizeChanged(oldSize);
  fitMask();
}

void ChatImageBubble::fitMask() {
  // The frame is set at origin zero, so the mask matches the bounds.
  maskBubbleLayer_->setFrame(ui::Rect({0, 0}, bounds().size));
  maskBubbleLayer_->displayIfNeeded();
}

std::string ChatImageBubble::dumpDetails() const {
  std::string details = ui::ImageView::dumpDetails();
  // The mask is named only while the bubble layer is the mask in use.
  if (maskLayer() == maskBubbleLayer_) details += " mask=" + maskBubbleLayer_->describe();
  return details;
}

}  // namespace haldren
