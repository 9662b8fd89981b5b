/*
 * Shows one picture, a highlighted alternative, or a timed frame animation. The animation has no
 * timer of its own: the frame and whether it has ended are worked out from the main run loop's
 * clock each time displayedImage or isAnimating is read.
 */
#include "platform/ui/images/ImageView.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace ui {

ImageView::ImageView() {
  // Every constructor turns off user interaction.
  setUserInteractionEnabled(false);
}

ImageView::ImageView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

ImageView::ImageView(ImagePtr image) {
  setUserInteractionEnabled(false);
  Size s = image ? image->size() : Size{};
  setFrame({0, 0, s.width, s.height});
  image_ = std::move(image);
}

void ImageView::setImage(ImagePtr image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

ImagePtr ImageView::displayedImage() const {
  if (isAnimating() && !animationImages_.empty()) {
    // With no duration set, each frame lasts 1/30 s. Example: 6 frames and duration 0 give d =
    // 0.2; at t = 0.25, cycle is 0.25 and frame 1 shows.
    double d = animationDuration_ > 0 ? animationDuration_ : animationImages_.size() / 30.0;
    double t = sys::RunLoop::main().now() - animationStart_;
    double cycle = std::fmod(t, d) / d;
    auto idx = static_cast<std::size_t>(cycle * animationImages_.size());
    // The min keeps a cycle value rounding up to 1.0 from indexing past the last frame.
    return animationImages_[std::min(idx, animationImages_.size() - 1)];
  }
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

void ImageView::startAnimating() {
  if (animationImages_.empty()) return;
  animating_ = true;
  animationStart_ = sys::RunLoop::main().now();
}

void ImageView::stopAnimating() {
  animating_ = false;
}

bool ImageView::isAnimating() const {
  if (!animating_) return false;
  if (animationRepeatCount_ > 0) {
    double d = animationDuration_ > 0 ? animationDuration_ : animationImages_.size() / 30.0;
    // A repeat count of 0 or less never ends; otherwise the animation stops after d × count
    // seconds.
    if (sys::RunLoop::main().now() - animationStart_ >= d * animationRepeatCount_) return false;
  }
  return true;
}

Size ImageView::sizeThatFits(Size) const {
  return image_ ? image_->size() : Size{};
}

Size ImageView::intrinsicContentSize() const {
  // With no picture this reports -1 by -1, while sizeThatFits reports zero.
  return image_ ? image_->size() : Size{-1, -1};
}

std::string ImageView::dumpDetails() const {
  std::string s = " image=" + describe(displayedImage());
  if (isAnimating()) s += " animating";
  if (highlighted_) s += " highlighted";
  return s;
}

}  // namespace ui
