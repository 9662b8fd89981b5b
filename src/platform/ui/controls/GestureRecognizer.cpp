#include "platform/ui/controls/GestureRecognizer.h"

#include "platform/ui/views/View.h"

namespace ui {

std::shared_ptr<View> GestureRecognizer::view() const {
  return sharedOf(view_);
}

void GestureRecognizer::attach(View* v) {
  view_ = Weak<View>(v);
}

Point GestureRecognizer::locationInView(const View* v) const {
  if (!v) return location_;
  return v->convertPointFrom(location_, nullptr);
}

bool GestureRecognizer::fire(GestureState state) {
  if (!enabled_ || !view_.get()) return false;
  bool starting = state == GestureState::Began ||
                  (state == GestureState::Ended && state_ != GestureState::Began &&
                   state_ != GestureState::Changed);
  if (starting) {
    if (auto* d = delegate_.get())
      if (!d->gestureRecognizerShouldBegin(*this)) {
        state_ = GestureState::Failed;
        return false;
      }
  }
  state_ = state;
  // Keep the recogniser alive while its actions run (one may remove it).
  auto keep = weak_from_this().lock();
  auto actions = actions_;
  for (auto& a : actions) a(*this);
  if (state == GestureState::Ended || state == GestureState::Cancelled ||
      state == GestureState::Failed)
    state_ = state;  // the final state stays readable until the next gesture
  return true;
}

}  // namespace ui
