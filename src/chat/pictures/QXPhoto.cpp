/*
 * Sets a picture's source bubble, taking what it shows as the placeholder and, for a bubble that
 * clips, an opaque snapshot made by capture.
 */
#include "chat/pictures/QXPhoto.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/ui/views/Screen.h"

namespace haldren {

void QXPhoto::setSrcImageView(std::shared_ptr<ui::ImageView> view) {
  srcImageView_ = std::move(view);
  placeholder_ = srcImageView_ ? srcImageView_->image() : nullptr;
  // A bubble that does not clip clears the capture, so a snapshot from an earlier bubble does not
  // linger.
  capture_ = srcImageView_ && srcImageView_->clipsToBounds() ? capture(*srcImageView_) : nullptr;
}

ui::ImagePtr QXPhoto::capture(const ui::ImageView& view) {
  const ui::Size size = view.bounds().size;
  if (size.width <= 0 || size.height <= 0) return nullptr;
  const double scale = ui::Screen::main().scale();
  const ui::ImagePtr shown = view.displayedImage();
  if (shown && shown->hasPixels()) return shown->scaledTo(size, scale);
  const ui::Color c = view.backgroundColor().value_or(ui::Color::whiteColor());
  // Each channel is multiplied by alpha, then clamped and rounded, e.g. r 0.5 at alpha 0.5 gives
  // lround(63.75) = 64.
  auto byte = [](double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  // Opaque: a clear background renders black.
  return ui::Image::filled(size, byte(c.r * c.a), byte(c.g * c.a), byte(c.b * c.a), 255, scale);
}

}  // namespace haldren
