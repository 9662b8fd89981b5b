#pragma once
// An on/off switch, 51 by 31 points whatever frame it is given. A tap turns
// it over and sends ValueChanged; setOn() by code sends nothing.
#include <optional>

#include "platform/ui/controls/Control.h"

namespace ui {

class Switch : public Control {
 public:
  Switch();
  explicit Switch(const Rect& frame);

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);

  const std::optional<Color>& onTintColor() const { return onTintColor_; }
  void setOnTintColor(std::optional<Color> c) { onTintColor_ = std::move(c); }
  const std::optional<Color>& thumbTintColor() const { return thumbTintColor_; }
  void setThumbTintColor(std::optional<Color> c) { thumbTintColor_ = std::move(c); }
  const ImagePtr& onImage() const { return onImage_; }
  void setOnImage(ImagePtr i) { onImage_ = std::move(i); }
  const ImagePtr& offImage() const { return offImage_; }
  void setOffImage(ImagePtr i) { offImage_ = std::move(i); }

  void setFrame(const Rect& frame) override;
  Size sizeThatFits(Size size) const override;
  std::string dumpDetails() const override;

 protected:
  void touchDidEnd(bool inside) override;

 private:
  bool on_ = false;
  std::optional<Color> onTintColor_, thumbTintColor_;
  ImagePtr onImage_, offImage_;
};

}  // namespace ui
