/*
 * Lays out the received-message row: the avatar at the left and the bubble at the container's
 * left, sized to the text's estimated width.
 */
#include "chat/plain/OtherChatCell.h"

namespace haldren {

void OtherChatCell::layoutSides(double width, double height) {
  headImg()->setFrame({10, 10, 40, 40});
  backView()->setFrame({60, 10, width - 120, height - 20});
}

void OtherChatCell::layoutBubble(double width, double height, double characters) {
  const double textWidth = characters * kCharWidth;
  label()->setTextAlignment(ui::TextAlignment::Left);
  // This is the same test as the sent row, textWidth > width - 135; wider text gets a bubble
  // filling the container.
  if (textWidth + 15 > width - 120) {
    view()->setFrame({0, 0, width - 120, height - 20});
    return;
  }
  view()->setFrame({0, 0, textWidth + 25, 40});
}

}  // namespace haldren
