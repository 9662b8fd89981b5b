#pragma once
// A crop-and-rotate editor: a picture under a fixed crop frame of a given
// aspect ratio (1: a square). Pinch scales, pan moves and two fingers turn
// the picture under the frame; the output is the part of the picture inside
// the frame, upright to the frame, at the picture's own pixel density (a
// frame covering 300 of the picture's pixels gives a 300-pixel side).
//
// The picture starts filling the frame (aspect fill), centred on it.
// Outside the picture the output is transparent.
#include <memory>

#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/Color.h"
#include "platform/ui/views/View.h"

namespace ui {

class ImageCropperView : public View {
 public:
  // Space kept between the crop frame and the view's edges.
  static constexpr double kFrameMargin = 20;

  explicit ImageCropperView(const Rect& frame);

  const ImagePtr& image() const { return image_; }
  // Sets the picture and puts it back under the frame unturned.
  void setImage(ImagePtr image);
  // Width over height of the crop frame (1 at first).
  double cropAspectRatio() const { return ratio_; }
  void setCropAspectRatio(double ratio);
  // The crop frame's line.
  const Color& cropBorderColor() const { return cropBorderColor_; }
  void setCropBorderColor(const Color& c);
  double cropBorderWidth() const { return cropBorderWidth_; }
  void setCropBorderWidth(double w);

  // The crop frame, in this view's coordinates.
  Rect cropRect() const;
  // The picture's transformation under the frame.
  double zoomScale() const { return userScale_; }
  double rotation() const { return rotation_; }  // radians, clockwise
  Point translation() const { return translation_; }
  // Sets them directly (a screen restoring an edit; tests).
  void setEdit(double zoomScale, double rotation, Point translation);
  // Back to the start: filling the frame, centred, unturned.
  void reset();

  // The picture inside the frame; nullptr without a picture with pixels.
  ImagePtr croppedImage() const;

  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<View>& cropFrameView() const { return cropFrame_; }

 protected:
  void boundsSizeChanged(Size oldSize) override;

 private:
  void pinched(PinchGestureRecognizer& g);
  void panned(PanGestureRecognizer& g);
  void rotated(RotationGestureRecognizer& g);
  // Points of the view per pixel of the picture before the member's zoom.
  double fillScale() const;
  void applyEdit();

  ImagePtr image_;
  double ratio_ = 1;
  Color cropBorderColor_ = Color::gray();
  double cropBorderWidth_ = 1;
  double userScale_ = 1;
  double rotation_ = 0;
  Point translation_;
  double startScale_ = 1, startRotation_ = 0;
  Point startTranslation_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<View> cropFrame_;
};

}  // namespace ui
