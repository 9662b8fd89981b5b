/*
 * Draws a fixed 150-point dark box with a microphone picture, a level picture and a hint label,
 * and centres it on a view. The two hint methods switch between the normal look and a red
 * release-to-cancel look that hides both pictures. stop and cancel share one fade-out that removes
 * the box and then runs the completion.
 */
#include "platform/ui/alerts/RecordingIndicator.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/views/Animation.h"

namespace ui {

namespace {
constexpr double kBoxSize = 150;
}

RecordingIndicator::RecordingIndicator() : View(Rect{0, 0, kBoxSize, kBoxSize}) {
  setBackgroundColor(Color::rgb(0, 0, 0, 0.6));
  setCornerRadius(8);
  microphone_ = std::make_shared<ImageView>(Rect{30, 20, 50, 90});
  microphone_->setImage(Image::named("record_microphone"));
  addSubview(microphone_);
  levelView_ = std::make_shared<ImageView>(Rect{90, 30, 30, 70});
  addSubview(levelView_);
  hint_ = std::make_shared<Label>(Rect{8, 118, kBoxSize - 16, 24});
  hint_->setFont(Font::system(13));
  hint_->setTextColor(Color::white(1));
  hint_->setTextAlignment(TextAlignment::Center);
  hint_->setCornerRadius(4);
  addSubview(hint_);
  setPeakPower(0);
  showNormalHint();
}

void RecordingIndicator::showInView(const std::shared_ptr<View>& view) {
  if (!view) return;
  Rect bounds = view->bounds();
  setFrame(Rect{(bounds.size.width - kBoxSize) / 2, (bounds.size.height - kBoxSize) / 2, kBoxSize,
                kBoxSize});
  setAlpha(1);
  // Adds itself through shared_from_this, so the indicator must already be owned by a shared_ptr.
  view->addSubview(std::static_pointer_cast<View>(shared_from_this()));
  showNormalHint();
}

void RecordingIndicator::showNormalHint() {
  releaseToCancel_ = false;
  hint_->setText(kNormalHint);
  hint_->setBackgroundColor(Color::clear());
  microphone_->setHidden(false);
  levelView_->setHidden(false);
}

void RecordingIndicator::showReleaseToCancelHint() {
  releaseToCancel_ = true;
  hint_->setText(kReleaseHint);
  hint_->setBackgroundColor(Color::rgb(0.8, 0.1, 0.1, 1));
  microphone_->setHidden(true);
  levelView_->setHidden(true);
}

void RecordingIndicator::setPeakPower(double level) {
  level = std::clamp(std::isnan(level) ? 0.0 : level, 0.0, 1.0);
  // Example: 0.3 gives ceil(2.4)=3, so "record_level_3". Zero, a negative value or NaN gives
  // ceil(0)=0, which is raised to level 1. 1.5 is clamped to 1 and gives level 8.
  level_ = std::clamp(static_cast<int>(std::ceil(level * kLevels)), 1, kLevels);
  levelView_->setImage(Image::named("record_level_" + std::to_string(level_)));
}

void RecordingIndicator::dismiss(std::function<void()> completion) {
  // The animation closures capture a strong pointer, which keeps the box alive until it has been
  // removed and the completion has run.
  auto self = std::static_pointer_cast<RecordingIndicator>(shared_from_this());
  animate(
      0.3, [self] { self->setAlpha(0); },
      [self, completion = std::move(completion)](bool) {
        self->removeFromSuperview();
        if (completion) completion();
      });
}

void RecordingIndicator::stop(std::function<void()> completion) {
  dismiss(std::move(completion));
}

void RecordingIndicator::cancel(std::function<void()> completion) {
  dismiss(std::move(completion));
}

}  // namespace ui
