#pragma once
// A ring drawn in the view's bounds, the raising ring of the buy-now card.
// Each drawing pass paints, about the centre, with R half the view's width:
//   1. a full disc of radius R in `arcBackColor` (light grey when unset);
//   2. for a share above 0 and below 1 a pie slice from twelve o'clock,
//      clockwise, of share × 360 degrees in `arcUnfinishColor` (blue when
//      unset); for exactly 1 the full disc in `arcFinishColor` (orange when
//      unset); nothing for 0 or above 1;
//   3. a centre disc of radius R − `width` (5 when `width` is 0) in
//      `centerColor` (white when unset).
// The headless toolkit keeps what a pass painted as a list of shapes.
#include <optional>
#include <vector>

#include "platform/ui/views/Color.h"
#include "platform/ui/views/View.h"

namespace haldren {

class RoundProgressView : public ui::View {
 public:
  // A filled disc or pie slice; angles in radians, 0 at three o'clock,
  // growing clockwise on screen.
  struct Shape {
    enum class Kind { Disc, Slice };
    Kind kind = Kind::Disc;
    ui::Point center;
    double radius = 0;
    double startAngle = 0;
    double endAngle = 0;
    ui::Color color;
  };

  explicit RoundProgressView(const ui::Rect& frame);

  float percent() const { return percent_; }
  // Stores the share and asks for a redraw every time.
  void setPercent(float percent);
  float width() const { return width_; }
  void setWidth(float width) { width_ = width; }
  void setCenterColor(const ui::Color& color) { centerColor_ = color; }
  void setArcBackColor(const ui::Color& color) { arcBackColor_ = color; }
  void setArcUnfinishColor(const ui::Color& color) { arcUnfinishColor_ = color; }
  void setArcFinishColor(const ui::Color& color) { arcFinishColor_ = color; }

  // One drawing pass over the current state.
  std::vector<Shape> draw() const;

  std::string dumpDetails() const override;

 private:
  float percent_ = 0;
  float width_ = 0;
  std::optional<ui::Color> centerColor_;
  std::optional<ui::Color> arcBackColor_;
  std::optional<ui::Color> arcUnfinishColor_;
  std::optional<ui::Color> arcFinishColor_;
};

}  // namespace haldren
