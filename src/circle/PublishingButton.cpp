/*
 * Gives the publish button its rounded grey border whether it is built in code or loaded from a
 * nib.
 */
#include "circle/PublishingButton.h"

namespace haldren {

PublishingButton::PublishingButton(const ui::Rect& frame) : ui::Button(frame) {
  style();
}

void PublishingButton::awakeFromNib() {
  ui::Button::awakeFromNib();
  style();
}

void PublishingButton::style() {
  setCornerRadius(2);
  setBorderWidth(1);
  setBorderColor(ui::Color::gray());
}

}  // namespace haldren
