/*
 * Lays out a picture under a fixed crop frame and cuts out what the frame covers. Gesture handlers
 * and setters go through setEdit, which stores zoom, rotation and translation and calls applyEdit.
 * applyEdit recomputes the frame from the bounds and ratio and sizes the picture to fill it, then
 * applies the user's scale and rotation as a transform. Every change to bounds, ratio or image
 * goes through applyEdit again. croppedImage samples the upright picture's RGBA by mapping each
 * output pixel back through the inverse of that transform.
 */
#include "platform/ui/images/ImageCropperView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

ImageCropperView::ImageCropperView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setUserInteractionEnabled(false);
  addSubview(imageView_);
  cropFrame_ = std::make_shared<View>();
  cropFrame_->setBackgroundColor(Color::clear());
  cropFrame_->setUserInteractionEnabled(false);
  cropFrame_->setBorderColor(cropBorderColor_);
  cropFrame_->setBorderWidth(cropBorderWidth_);
  addSubview(cropFrame_);

  auto pinch = std::make_shared<PinchGestureRecognizer>();
  pinch->addTarget(this, &ImageCropperView::pinched);
  addGestureRecognizer(pinch);
  auto pan = std::make_shared<PanGestureRecognizer>();
  pan->addTarget(this, &ImageCropperView::panned);
  addGestureRecognizer(pan);
  auto rotation = std::make_shared<RotationGestureRecognizer>();
  rotation->addTarget(this, &ImageCropperView::rotated);
  addGestureRecognizer(rotation);
  // With no image yet, this only places the frame and gives the image view a zero size.
  applyEdit();
}

void ImageCropperView::setImage(ImagePtr image) {
  image_ = std::move(image);
  imageView_->setImage(image_);
  reset();
}

void ImageCropperView::setCropAspectRatio(double ratio) {
  // A ratio of zero or below is ignored, but the layout is still refreshed.
  if (ratio > 0) ratio_ = ratio;
  applyEdit();
}

void ImageCropperView::setCropBorderColor(const Color& c) {
  cropBorderColor_ = c;
  cropFrame_->setBorderColor(c);
}

void ImageCropperView::setCropBorderWidth(double w) {
  cropBorderWidth_ = w;
  cropFrame_->setBorderWidth(w);
}

Rect ImageCropperView::cropRect() const {
  const Rect b = bounds();
  const double maxW = std::max(0.0, b.width() - 2 * kFrameMargin);
  const double maxH = std::max(0.0, b.height() - 2 * kFrameMargin);
  // Example: bounds 400×300 and ratio 2 give maxW 360 and maxH 260, so the frame is 360×180 at
  // (20, 60). With ratio 1, h would be 360 and exceed 260, so the frame is 260×260 at (70, 20).
  double w = maxW, h = maxW / ratio_;
  if (h > maxH) {
    h = maxH;
    w = maxH * ratio_;
  }
  return {b.x() + (b.width() - w) / 2, b.y() + (b.height() - h) / 2, w, h};
}

double ImageCropperView::fillScale() const {
  if (!image_ || !image_->hasPixels()) return 1;
  const Rect crop = cropRect();
  // Pixels of the upright picture.
  const double px = image_->size().width * image_->scale();
  const double py = image_->size().height * image_->scale();
  if (px <= 0 || py <= 0) return 1;
  // The larger factor makes the picture cover the frame. A 1000×500-pixel picture in a 260×260
  // frame gets max(0.26, 0.52) = 0.52, so it shows at 520×260.
  return std::max(crop.width() / px, crop.height() / py);
}

void ImageCropperView::setEdit(double zoomScale, double rotation, Point translation) {
  // A non-positive zoom keeps the previous scale; rotation and translation are taken as given.
  if (zoomScale > 0) userScale_ = zoomScale;
  rotation_ = rotation;
  translation_ = translation;
  applyEdit();
}

void ImageCropperView::reset() {
  setEdit(1, 0, {0, 0});
}

void ImageCropperView::boundsSizeChanged(Size) {
  applyEdit();
}

void ImageCropperView::applyEdit() {
  const Rect crop = cropRect();
  cropFrame_->setFrame(crop);
  // Bounds and centre are set on an untransformed view; scale and rotation then apply about that
  // centre.
  imageView_->setTransform(Transform::identity());
  double w = 0, h = 0;
  if (image_ && image_->hasPixels()) {
    const double fill = fillScale();
    w = image_->size().width * image_->scale() * fill;
    h = image_->size().height * image_->scale() * fill;
  }
  imageView_->setBounds({0, 0, w, h});
  // The translation is the offset of the picture's centre from the frame's centre, in view points.
  imageView_->setCenter({crop.midX() + translation_.x, crop.midY() + translation_.y});
  imageView_->setTransform(
      Transform::scale(userScale_, userScale_).concat(Transform::rotation(rotation_)));
}

void ImageCropperView::pinched(PinchGestureRecognizer& g) {
  // The gesture's scale is a total since Began, so it multiplies the zoom saved at Began instead
  // of compounding.
  if (g.state() == GestureState::Began) startScale_ = userScale_;
  if (g.state() == GestureState::Began || g.state() == GestureState::Changed)
    if (g.scale() > 0) setEdit(startScale_ * g.scale(), rotation_, translation_);
}

void ImageCropperView::panned(PanGestureRecognizer& g) {
  if (g.state() == GestureState::Began) startTranslation_ = translation_;
  if (g.state() == GestureState::Began || g.state() == GestureState::Changed) {
    // This is the total movement since Began, added to the translation saved then.
    const Point t = g.translationInView(this);
    setEdit(userScale_, rotation_, {startTranslation_.x + t.x, startTranslation_.y + t.y});
  }
}

void ImageCropperView::rotated(RotationGestureRecognizer& g) {
  if (g.state() == GestureState::Began) startRotation_ = rotation_;
  if (g.state() == GestureState::Began || g.state() == GestureState::Changed)
    setEdit(userScale_, startRotation_ + g.rotation(), translation_);
}

ImagePtr ImageCropperView::croppedImage() const {
  if (!image_ || !image_->hasPixels()) return nullptr;
  ImagePtr up = image_->normalized();
  const int iw = up->pixelWidth(), ih = up->pixelHeight();
  // Example: fill 0.52 and zoom 2 give s = 1.04, so a 260-point frame yields 250 output pixels.
  const double s = fillScale() * userScale_;  // points per picture pixel
  const Rect crop = cropRect();
  const int ow = std::max(1, static_cast<int>(std::lround(crop.width() / s)));
  const int oh = std::max(1, static_cast<int>(std::lround(crop.height() / s)));
  // Rotating by the negative angle undoes the view's turn.
  const double cosR = std::cos(-rotation_), sinR = std::sin(-rotation_);
  const auto& src = up->rgba();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(ow) * oh * 4, 0);
  for (int y = 0; y < oh; ++y)
    for (int x = 0; x < ow; ++x) {
      // The pixel's centre, from the picture's centre, in view points.
      const double vx = ((x + 0.5) / ow - 0.5) * crop.width() - translation_.x;
      const double vy = ((y + 0.5) / oh - 0.5) * crop.height() - translation_.y;
      // Turned back and scaled back into picture pixels.
      const double ux = (vx * cosR - vy * sinR) / s + iw / 2.0;
      const double uy = (vx * sinR + vy * cosR) / s + ih / 2.0;
      const int sx = static_cast<int>(std::floor(ux)), sy = static_cast<int>(std::floor(uy));
      // Pixels that land off the picture keep their zeros, so they stay transparent.
      if (sx < 0 || sy < 0 || sx >= iw || sy >= ih) continue;
      const std::size_t o = (static_cast<std::size_t>(y) * ow + x) * 4;
      const std::size_t i = (static_cast<std::size_t>(sy) * iw + sx) * 4;
      // Nearest-neighbour sampling copies the four RGBA bytes of the source pixel.
      for (int c = 0; c < 4; ++c) out[o + c] = src[i + c];
    }
  return Image::fromPixels(ow, oh, std::move(out));
}

}  // namespace ui
