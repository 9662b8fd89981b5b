/*
 * Lays out the sent-message row: the avatar against the right edge and the bubble against the
 * container's right side, sized to the text's estimated width.
 */
#include "chat/plain/MeChatCell.h"

namespace haldren {

void MeChatCell::layoutSides(double width, double height) {
  headImg()->setFrame({width - 50, 10, 40, 40});
  backView()->setFrame({60, 10, width - 120, height - 20});
}

void MeChatCell::layoutBubble(double width, double height, double characters) {
  const double textWidth = characters * kCharWidth;
  // Text that would pass width - 135 switches to a left-aligned bubble filling the whole
  // container.
  if (textWidth > width - 135) {
    label()->setTextAlignment(ui::TextAlignment::Left);
    view()->setFrame({0, 0, width - 120, height - 20});
    return;
  }
  label()->setTextAlignment(ui::TextAlignment::Right);
  // The right edge works out to width - 120, the container's own width, so a short bubble hugs the
  // right side.
  view()->setFrame({width - 120 - (textWidth + 25), 0, textWidth + 25, 40});
}

}  // namespace haldren
