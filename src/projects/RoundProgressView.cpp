/*
 * Builds the ring as a list of filled shapes: each draw() call rebuilds the list from the share,
 * the width and the four optional colours. Only setPercent asks for a redraw. The width and colour
 * setters change state that shows at the next pass something else requests.
 */
#include "projects/RoundProgressView.h"

#include <numbers>

#include "projects/ProjectText.h"

namespace haldren {

RoundProgressView::RoundProgressView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());
}

void RoundProgressView::setPercent(float percent) {
  percent_ = percent;
  setNeedsDisplay();
}

std::vector<RoundProgressView::Shape> RoundProgressView::draw() const {
  const ui::Rect box = bounds();
  const ui::Point center{box.origin.x + box.width() / 2, box.origin.y + box.height() / 2};
  const double radius = box.width() / 2;
  constexpr double pi = std::numbers::pi;
  std::vector<Shape> shapes;
  shapes.push_back({Shape::Kind::Disc, center, radius, 0, 2 * pi,
                    arcBackColor_.value_or(ui::Color::lightGray())});
  // This is an exact float comparison: only a share of exactly 1 fills the disc, and one above 1
  // draws no arc.
  if (percent_ == 1) {
    shapes.push_back({Shape::Kind::Disc, center, radius, 0, 2 * pi,
                      arcFinishColor_.value_or(ui::Color::orange())});
  } else if (percent_ > 0 && percent_ < 1) {
    // The start angle −π/2 is twelve o'clock. A share of 0.25 ends at 0.25×2π − π/2 = 0, three
    // o'clock, a quarter turn clockwise.
    const float end = percent_ * 2 * static_cast<float>(pi) - static_cast<float>(pi) / 2;
    shapes.push_back({Shape::Kind::Slice, center, radius, -pi / 2, end,
                      arcUnfinishColor_.value_or(ui::Color::blue())});
  }
  // The centre disc covers everything but a ring of this width, e.g. radius 147.5 with width 3
  // leaves a disc of 144.5.
  const double ring = width_ == 0 ? 5 : width_;
  shapes.push_back({Shape::Kind::Disc, center, radius - ring, 0, 2 * pi,
                    centerColor_.value_or(ui::Color::whiteColor())});
  return shapes;
}

std::string RoundProgressView::dumpDetails() const {
  return projecttext::format("percent=%.3f", static_cast<double>(percent_));
}

}  // namespace haldren
