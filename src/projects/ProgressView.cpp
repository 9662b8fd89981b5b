/*
 * Sizes a red fill inside a grey track to the stored share. setPercent only records the value; the
 * fill width is set at the next layout pass.
 */
#include "projects/ProgressView.h"

#include <algorithm>
#include <cmath>

namespace haldren {

ProgressView::ProgressView(const ui::Rect& frame) : ui::View(frame) {
  const double height = frame.height();
  track_ = std::make_shared<ui::View>(ui::Rect(0, 0, frame.width(), height));
  track_->setBackgroundColor(ui::Color::white(0.86));
  track_->setCornerRadius(height / 2);
  track_->setClipsToBounds(true);
  addSubview(track_);
  fill_ = std::make_shared<ui::View>(ui::Rect(0, 0, 0, height));
  fill_->setBackgroundColor(ui::Color::red());
  fill_->setCornerRadius(height / 2);
  fill_->setClipsToBounds(true);
  addSubview(fill_);
}

void ProgressView::setPercent(double percent) {
  // NaN never equals itself, so a NaN share always schedules a layout.
  if (percent == percent_) return;
  percent_ = percent;
  setNeedsLayout();
}

void ProgressView::layoutSubviews() {
  ui::View::layoutSubviews();
  // A share of 0.4 on a 200-point track gives an 80-point fill. NaN or infinity gives no fill.
  const double share = std::isfinite(percent_) ? std::clamp(percent_, 0.0, 1.0) : 0.0;
  ui::Rect frame = fill_->frame();
  frame.size.width = share * track_->frame().width();
  fill_->setFrame(frame);
}

}  // namespace haldren
