#include "chat/conversation/ChatBubbleLayer.h"

namespace haldren {

void ChatBubbleLayer::drawInContext(ui::GraphicsContext& context) {
  const double W = bounds().width(), H = bounds().height();
  const double r = kCornerRadius;
  // The body's left and right edges: the tail takes its width on its side.
  const double left = isReceivedBubble_ ? kTailWidth : 0;
  const double right = isReceivedBubble_ ? W : W - kTailWidth;

  // Tail: from the body's edge out to the tip and back.
  const double edge = isReceivedBubble_ ? left : right;
  const double tip = isReceivedBubble_ ? 0 : W;
  context.moveTo({edge, kTailTop});
  context.addLineTo({tip, kTailTip});
  context.addLineTo({edge, kTailBottom});
  context.closePath();

  // Body: from the lower right corner, counter-clockwise on screen.
  context.moveTo({right, H - r});
  context.addQuadCurveTo({right, H}, {right - r, H});
  context.addLineTo({left + r, H});
  context.addQuadCurveTo({left, H}, {left, H - r});
  context.addLineTo({left, r});
  context.addQuadCurveTo({left, 0}, {left + r, 0});
  context.addLineTo({right - r, 0});
  context.addQuadCurveTo({right, 0}, {right, r});
  context.closePath();

  context.setFillColor(ui::Color::rgb(29 / 255.0, 163 / 255.0, 255 / 255.0, 1));
  context.fillPath(ui::FillRule::NonZero);
}

std::string ChatBubbleLayer::describe() const {
  return isReceivedBubble_ ? "bubble tail left" : "bubble tail right";
}

}  // namespace haldren
