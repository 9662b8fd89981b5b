#include "chat/pictures/QXPhotoProgressView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace haldren {

namespace {
double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}
}  // namespace

QXPhotoProgressView::QXPhotoProgressView() : QXPhotoProgressView(ui::Rect{}) {}

QXPhotoProgressView::QXPhotoProgressView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());
}

ui::Color QXPhotoProgressView::trackTintColor() {
  if (!trackTintColor_) trackTintColor_ = ui::Color::rgb(0, 0, 0, 0.7);
  return *trackTintColor_;
}

ui::Color QXPhotoProgressView::progressTintColor() {
  if (!progressTintColor_) progressTintColor_ = ui::Color::whiteColor();
  return *progressTintColor_;
}

void QXPhotoProgressView::setProgress(float progress) {
  progress_ = progress;
  setNeedsDisplay();
}

double QXPhotoProgressView::endAngle(float progress) {
  return radians(static_cast<double>(progress) * 359.9 - 90);
}

void QXPhotoProgressView::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  const double w = rect.width(), h = rect.height();
  const ui::Point c{rect.x() + w / 2, rect.y() + h / 2};
  const double r = std::min(w, h) / 2;
  if (r <= 0) return;
  const double d = 0.3 * r;
  const double top = radians(270), a = endAngle(progress_);

  context.setBlendMode(ui::BlendMode::Normal);
  context.setFillColor(trackTintColor());
  context.moveTo(c);
  context.addArc(c, r, top, top + 2 * std::numbers::pi, true);
  context.closePath();
  context.fillPath();

  // At 0 the sector's arc would run from the top round to the top again: a
  // full ring for no progress. Nothing is filled until there is some.
  if (progress_ > 0) {
    context.setFillColor(progressTintColor());
    context.moveTo(c);
    context.addArc(c, r, top, a, true);
    context.closePath();
    context.fillPath();
    // The caps sit on the middle of the ring, 0.85 of the radius out.
    context.fillEllipseInRect({c.x - d / 2, c.y - 0.85 * r - d / 2, d, d});
    const ui::Point end{c.x + 0.85 * r * std::cos(a), c.y + 0.85 * r * std::sin(a)};
    context.fillEllipseInRect({end.x - d / 2, end.y - d / 2, d, d});
  }

  context.setBlendMode(ui::BlendMode::Clear);
  context.fillEllipseInRect({c.x - 0.7 * r, c.y - 0.7 * r, 1.4 * r, 1.4 * r});
  context.setBlendMode(ui::BlendMode::Normal);
}

}  // namespace haldren
