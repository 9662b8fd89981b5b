#pragma once
// The viewer's circular progress indicator: a dark track circle with a ring
// that fills clockwise from the top, with round caps at both ends of the
// filled part.
#include <optional>

#include "platform/ui/views/Color.h"
#include "platform/ui/views/GraphicsContext.h"
#include "platform/ui/views/View.h"

namespace haldren {

class QXPhotoProgressView : public ui::View {
 public:
  QXPhotoProgressView();
  explicit QXPhotoProgressView(const ui::Rect& frame);

  // Black at alpha 0.7 unless set.
  ui::Color trackTintColor();
  void setTrackTintColor(ui::Color c) { trackTintColor_ = c; }
  // White unless set.
  ui::Color progressTintColor();
  void setProgressTintColor(ui::Color c) { progressTintColor_ = c; }

  // 0 to 1; redraws.
  float progress() const { return progress_; }
  void setProgress(float progress);

  // The track, the filled sector from the top to the progress with its two
  // caps, and the centre cut out (a ring 0.3 of the radius wide), around the
  // centre of `rect`. Nothing of the filled part at a progress of 0 or less.
  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;

  // The angle (radians, 0 at the right, growing clockwise on screen) where
  // the filled part ends.
  static double endAngle(float progress);

 private:
  std::optional<ui::Color> trackTintColor_;
  std::optional<ui::Color> progressTintColor_;
  float progress_ = 0;
};

}  // namespace haldren
