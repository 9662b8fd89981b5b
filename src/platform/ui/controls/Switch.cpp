/*
 * Builds a 51 by 31 on/off control: the constructors and setFrame keep only the given origin. A
 * touch ending inside flips on_ and sends ValueChanged. setOn changes the state silently and
 * ignores its animated flag.
 */
#include "platform/ui/controls/Switch.h"

namespace ui {

namespace {
constexpr double kWidth = 51, kHeight = 31;
}

Switch::Switch() : Control(Rect{0, 0, kWidth, kHeight}) {}

Switch::Switch(const Rect& frame) : Control(Rect{frame.x(), frame.y(), kWidth, kHeight}) {}

void Switch::setFrame(const Rect& frame) {
  Control::setFrame({frame.x(), frame.y(), kWidth, kHeight});
}

Size Switch::sizeThatFits(Size) const {
  return {kWidth, kHeight};
}

void Switch::setOn(bool on, bool) {
  on_ = on;
}

void Switch::touchDidEnd(bool inside) {
  if (!inside) return;
  on_ = !on_;
  sendActions(ControlEvent::ValueChanged);
}

std::string Switch::dumpDetails() const {
  return Control::dumpDetails() + (on_ ? " on" : " off");
}

}  // namespace ui
