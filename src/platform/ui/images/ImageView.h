#pragma once
// An image view: a picture (or a highlighted one), its content mode, and a
// frame animation over a list of pictures.
#include <vector>

#include "platform/ui/views/View.h"

namespace ui {

class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(const Rect& frame);
  explicit ImageView(ImagePtr image);  // frame: the picture's size at (0, 0)

  const ImagePtr& image() const { return image_; }
  virtual void setImage(ImagePtr image);
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image) { highlightedImage_ = std::move(image); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; }
  // The picture shown now: highlighted when set and highlighted, else image;
  // while animating, the frame of the animation at the loop's time.
  ImagePtr displayedImage() const;

  const std::vector<ImagePtr>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<ImagePtr> images) { animationImages_ = std::move(images); }
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double d) { animationDuration_ = d; }
  int animationRepeatCount() const { return animationRepeatCount_; }
  void setAnimationRepeatCount(int n) { animationRepeatCount_ = n; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const;

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  std::string dumpDetails() const override;

 private:
  ImagePtr image_;
  ImagePtr highlightedImage_;
  bool highlighted_ = false;
  std::vector<ImagePtr> animationImages_;
  double animationDuration_ = 0;
  int animationRepeatCount_ = 0;
  bool animating_ = false;
  double animationStart_ = 0;
};

}  // namespace ui
