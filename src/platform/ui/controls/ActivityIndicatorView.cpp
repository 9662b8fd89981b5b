/*
 * Builds a spinner view that is sized by its style, ignores touches and starts hidden. Starting
 * the animation shows it, and stopping hides it again only while hidesWhenStopped is on.
 */
#include "platform/ui/controls/ActivityIndicatorView.h"

namespace ui {

namespace {
double sideFor(ActivityIndicatorStyle s) {
  return s == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
}
}  // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(Rect{0, 0, sideFor(style), sideFor(style)}), style_(style) {
  setUserInteractionEnabled(false);
  setHidden(true);
}

ActivityIndicatorView::ActivityIndicatorView(const Rect& frame)
    : View(frame), style_(ActivityIndicatorStyle::White) {
  setUserInteractionEnabled(false);
  setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
  hidesWhenStopped_ = h;
  // While animating, the view stays visible, and the new setting first takes effect at the next
  // stop.
  if (!animating_) setHidden(h);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
  return {sideFor(style_), sideFor(style_)};
}

std::string ActivityIndicatorView::dumpDetails() const {
  // Indexed by the style's enum value, so the order must follow the declaration of
  // ActivityIndicatorStyle.
  const char* names[] = {"whiteLarge", "white", "gray"};
  return std::string(" style=") + names[static_cast<int>(style_)] +
         (animating_ ? " animating" : " stopped");
}

}  // namespace ui
