#pragma once
// A spinner. Stopped, it hides itself unless hidesWhenStopped is off.
#include "platform/ui/views/View.h"

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicatorView : public View {
 public:
  // Sized for its style: 37 by 37 for WhiteLarge, 20 by 20 otherwise.
  explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
  explicit ActivityIndicatorView(const Rect& frame);

  ActivityIndicatorStyle style() const { return style_; }
  void setStyle(ActivityIndicatorStyle s) { style_ = s; }
  const std::optional<Color>& color() const { return color_; }
  void setColor(std::optional<Color> c) { color_ = std::move(c); }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool h);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

  Size sizeThatFits(Size size) const override;
  std::string dumpDetails() const override;

 private:
  ActivityIndicatorStyle style_;
  std::optional<Color> color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};

}  // namespace ui
