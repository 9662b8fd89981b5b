#pragma once
// The horizontal raising bar of the project rows: a grey track (white 0.86)
// and a red fill, both with corners rounded by half the bar's height. The
// fill is `percent` of the track's width, set at the next layout pass; a
// share outside 0 to 1 (or not a number) is drawn clamped, so the fill never
// leaves the track.
#include <memory>

#include "platform/ui/views/View.h"

namespace haldren {

class ProgressView : public ui::View {
 public:
  explicit ProgressView(const ui::Rect& frame);

  double percent() const { return percent_; }
  // Stores the share; asks for a layout pass only when it changed.
  void setPercent(double percent);

  const ui::ViewPtr& trackView() const { return track_; }
  const ui::ViewPtr& fillView() const { return fill_; }

  void layoutSubviews() override;

 private:
  double percent_ = 0;
  ui::ViewPtr track_;
  ui::ViewPtr fill_;
};

}  // namespace haldren
