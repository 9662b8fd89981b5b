#pragma once
// The outline of a chat bubble, drawn as a path: a body with rounded corners
// (each corner a quadratic curve whose control point is the body rectangle's
// corner) and a triangular tail on the sender's side, 10 points wide and 12
// high, its tip 21 points below the top edge. A received message's tail is
// on the left, a sent one's on the right. Filled in the bubble blue; used as
// a mask it is the shape a picture shows through.
#include <string>

#include "platform/ui/views/Layer.h"

namespace haldren {

class ChatBubbleLayer : public ui::Layer {
 public:
  // The body's distance from the tail side, and the tail's place.
  static constexpr double kTailWidth = 10;
  static constexpr double kTailTop = 15, kTailTip = 21, kTailBottom = 27;
  static constexpr double kCornerRadius = 3;

  bool isReceivedBubble() const { return isReceivedBubble_; }
  // Takes effect at the next display.
  void setIsReceivedBubble(bool received) {
    if (received != isReceivedBubble_) setNeedsDisplay();
    isReceivedBubble_ = received;
  }

  // The tail first, then the body, filled with the nonzero rule. Points are
  // measured from the bounds' top-left corner whatever its origin, so only
  // the bounds' size matters.
  void drawInContext(ui::GraphicsContext& context) override;
  std::string describe() const override;

 private:
  bool isReceivedBubble_ = false;
};

}  // namespace haldren
