/*
 * Drives one viewer page along a fixed path. setPhoto stores the picture and calls showImage,
 * which bumps generation_ and then either prepares the grow from the bubble or goes straight to
 * photoStartLoad; adjustFrame then fits the picture. Every IM answer and animation end captures
 * the generation it was asked at, and drops itself once current() shows a later showImage has run.
 * photoStartLoad asks for the thumbnail and the large picture together, and the large one ends in
 * photoDidFinishLoadWithImage, which removes the ring or shows failure. A single tap arms a
 * delayed hide that a double tap cancels; hide animates the picture back to the bubble's frame.
 */
#include "chat/pictures/QXPhotoView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/services/im/Im.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/views/Animation.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

namespace {

// The large picture as the viewer keeps it: larger than the screen, for the
// zoom, up to the bound of any view, or as large as the memory bound lets a
// decoding be (a progressive photo of many megapixels keeps all its
// coefficients besides). Data refused for what it is is decoded once.
ui::ImagePtr largePicture(const std::string& data) {
  return ui::Image::shownFromData(data, ui::Image::kMostShownSide);
}

}  // namespace

QXPhotoView::QXPhotoView() : QXPhotoView(ui::Rect{}) {}

QXPhotoView::QXPhotoView(const ui::Rect& frame) : ui::ScrollView(frame) {
  setUp();
}

QXPhotoView::~QXPhotoView() {
  // Stops whatever the shared loader still does for this page's image view.
  if (imageView_) ui::ImageLoader::shared().cancel(*imageView_);
}

void QXPhotoView::setUp() {
  setClipsToBounds(true);
  imageView_ = std::make_shared<ui::ImageView>();
  addSubview(imageView_);
  // The ring is made here but added as a subview only when a load starts or fails.
  photoLoadingView_ = std::make_shared<QXPhotoLoadingView>();
  setBackgroundColor(ui::Color::clear());
  // The page is its own scroll delegate, so viewForZooming and scrollViewDidZoom below answer for
  // it.
  setDelegate(ui::Weak<ui::ScrollViewDelegate>(this));
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  setDecelerationRate(0.99);
  setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);

  singleTap_ = std::make_shared<ui::TapGestureRecognizer>();
  singleTap_->setDelaysTouchesBegan(true);
  singleTap_->setNumberOfTapsRequired(1);
  singleTap_->addTarget(this, &QXPhotoView::handleSingleTap);
  addGestureRecognizer(singleTap_);
  doubleTapGesture_ = std::make_shared<ui::TapGestureRecognizer>();
  doubleTapGesture_->setNumberOfTapsRequired(2);
  doubleTapGesture_->addTarget(this, &QXPhotoView::handleDoubleTap);
  addGestureRecognizer(doubleTapGesture_);
  // Two fingers spreading or pinching: the scroll view's own zooming.
  auto pinch = std::make_shared<ui::PinchGestureRecognizer>();
  pinch->addTarget(this, &QXPhotoView::handlePinch);
  addGestureRecognizer(pinch);
}

void QXPhotoView::setPhoto(QXPhotoPtr photo) {
  photo_ = std::move(photo);
  showImage();
}

void QXPhotoView::showImage() {
  // The bump comes before any early return, so even a null photo makes answers still in flight for
  // the previous picture stale.
  ++generation_;
  // A hide armed by a tap on the previous picture must not fire on this one.
  hideTimer_.cancel();
  doubleTap_ = false;
  if (!photo_) return;
  if (photo_->firstShow() && !photo_->placeholder()) {
    // An empty bubble has nothing to grow out of: the page loads at once.
    photo_->setFirstShow(false);
  }
  if (photo_->firstShow()) {
    // The picture seems to leave the bubble; the grow animation's end starts
    // the load.
    imageView_->setImage(photo_->placeholder());
    // The bubble is emptied so only the moving copy is seen while the picture grows.
    if (const auto& src = photo_->srcImageView()) src->setImage(nullptr);
    // For a URL ending in "gif" no large picture is asked for here; photoStartLoad, run at the
    // grow's end, asks for it.
    if (!photo_->url().ends_with("gif")) firstShowLoad();
  } else {
    photoStartLoad();
  }
  // On a first show this is where the grow animation starts. If the page bounds are still empty,
  // fit fails and the first-show flag stays set for a later call.
  adjustFrame();
}

void QXPhotoView::firstShowLoad() {
  const services::ChatMessagePtr shown = photo_->message() ? photo_->message()->message() : nullptr;
  // Without a message id nothing is loaded early; the grow's end still calls photoStartLoad.
  if (!shown || shown->messageId.empty()) {
    sys::Log::write("messageid is nil");
    return;
  }
  // Asked through the page's conversation, which a page made for this
  // showing does not have yet (the viewer gives it after the picture).
  if (!conversation_) return;
  const services::ChatMessagePtr message =
      services::Im::client().messageById(conversation_->conversationId(), shown->messageId);
  if (!message) return;
  const std::uint64_t generation = generation_;
  services::Im::client().fetchLargeImage(
      message, loadingProgress(generation),
      ui::whileAlive(this, ui::keepAlive,
                     [this, generation](const std::string& data, const std::string&,
                                        const std::optional<services::ImError>& error) {
                       if (!current(generation)) return;
                       if (error) {
                         sys::Log::write("large image failed: " + error->description);
                         ProgressIndicator::showMessage("下载大图失败！", ui::sharedOf(this));
                       } else {
                         sys::Log::write("large image loaded");
                         // Data that does not decode leaves both the photo and the view as they
                         // were; the frame is still refit below.
                         if (auto image = largePicture(data)) {
                           if (photo_) photo_->setImage(image);
                           imageView_->setImage(image);
                         }
                       }
                       // Runs after success and error alike, refitting on whatever image the view
                       // holds.
                       adjustFrame();
                     }));
}

services::ImProgress QXPhotoView::loadingProgress(std::uint64_t generation) {
  return ui::whileAlive(this, ui::checkOnly,
                        [this, generation](double progress, const std::string&) {
                          // Progress from a stale load is dropped, so the ring follows only the
                          // current picture.
                          if (current(generation))
                            photoLoadingView_->setProgress(static_cast<float>(progress));
                        });
}

void QXPhotoView::photoStartLoad() {
  if (!photo_) return;
  // Scrolling stays off until a large picture arrives; photoDidFinishLoadWithImage turns it back
  // on.
  setScrollEnabled(false);
  imageView_->setImage(photo_->placeholder());
  photoLoadingView_->showLoading();
  addSubview(photoLoadingView_);

  const services::ChatMessagePtr message =
      photo_->message() ? photo_->message()->message() : nullptr;
  if (!message) {
    sys::Log::write("messageid is nil");
    return;
  }
  const std::uint64_t generation = generation_;
  auto& client = services::Im::client();
  client.fetchThumbnail(
      message, ui::whileAlive(this, ui::keepAlive,
                              [this, generation](const std::string& data, const std::string&,
                                                 const std::optional<services::ImError>& error) {
                                // A failed thumbnail is ignored silently; the large picture's
                                // answer alone decides success or failure.
                                if (!current(generation) || error) return;
                                // The large picture, once there, is not replaced by its thumbnail.
                                if (photo_->image()) return;
                                // The thumbnail is decoded only to a side that suits the image
                                // view's current frame, not at full size.
                                if (auto thumbnail = ui::Image::shownFromData(
                                        data, ui::Image::shownSide(imageView_->frame().size)))
                                  imageView_->setImage(thumbnail);
                              }));
  client.fetchLargeImage(
      message, loadingProgress(generation),
      ui::whileAlive(this, ui::keepAlive,
                     [this, generation](const std::string& data, const std::string&,
                                        const std::optional<services::ImError>& error) {
                       if (!current(generation)) return;
                       if (error) {
                         sys::Log::write("large image failed: " + error->description);
                         ProgressIndicator::showMessage("下载大图失败!！", ui::sharedOf(this));
                         return;
                       }
                       sys::Log::write("large image loaded: " +
                                       photo_->message()->message()->messageId);
                       const ui::ImagePtr image = largePicture(data);
                       // A null image, from data that does not decode, puts the ring into its
                       // failure state; the view keeps the placeholder or thumbnail.
                       photoDidFinishLoadWithImage(image);
                       if (image) imageView_->setImage(image);
                       adjustFrame();
                     }));
}

void QXPhotoView::photoDidFinishLoadWithImage(const ui::ImagePtr& image) {
  if (image) {
    setScrollEnabled(true);
    if (photo_) photo_->setImage(image);
    photoLoadingView_->removeFromSuperview();
    if (auto* d = delegate_.get()) d->photoViewImageFinishLoad(*this);
  } else {
    addSubview(photoLoadingView_);
    photoLoadingView_->showFailure();
  }
  adjustFrame();
}

std::optional<QXPhotoView::Fit> QXPhotoView::fit(ui::Size page, ui::Size picture) {
  const double W = page.width, H = page.height, w = picture.width, h = picture.height;
  // Any non-positive side gives no fit, and adjustFrame then leaves zoom, content size and frame
  // unchanged.
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return std::nullopt;
  // For a page 375×667 and a picture 750×1000, s = min(0.5, 0.667) = 0.5.
  double s = std::min(W / w, H / h);
  // A picture that fits at full size or larger gets 0.8 instead: a 300×400 picture on that page
  // gives 1.25, which becomes 0.8.
  if (s >= 1) s = 0.8;
  // The picture's height at the page's width: 375 × 1000 / 750 = 500.
  const double F = W * h / w;
  // Centres vertically: floor((667 − 500) / 2) = 83.
  double x = 0, y = std::floor((H - F) / 2);
  // Only a portrait or square picture shorter than the page passes; for 300×400, y becomes 0.8 ×
  // 83 = 66.4 and x stays 0.
  if (w <= h && h < H) {
    y = s * y;
    x = s * x;
  }
  return Fit{{x, y, W, F}, s};
}

ui::Rect QXPhotoView::sourceFrameInWindow() const {
  const auto& src = photo_ ? photo_->srcImageView() : nullptr;
  // With no bubble the shrink target is the current frame, so the picture stays in place while the
  // view fades out.
  if (!src) return imageView_->frame();
  // The bubble's place on screen, in the page's coordinates.
  return src->convertRect(src->bounds(), this);
}

void QXPhotoView::adjustFrame() {
  const ui::ImagePtr image = imageView_->image();
  if (!image) return;
  const auto f = fit(bounds().size, image->size());
  if (!f) return;
  setMaximumZoomScale(kMaximumZoom);
  setMinimumZoomScale(f->scale);
  setZoomScale(f->scale);
  // Width 0 with height F: the page scrolls only vertically, over the fitted picture's height.
  setContentSize({0, f->frame.height()});

  if (photo_ && photo_->firstShow()) {
    // Cleared before the animation, so any later adjustFrame just sets the fitted frame.
    photo_->setFirstShow(false);
    // The picture starts at the bubble's place and the animation moves it to the fitted frame.
    imageView_->setFrame(sourceFrameInWindow());
    auto imageView = imageView_;
    const ui::Rect target = f->frame;
    const std::uint64_t generation = generation_;
    ui::animate(
        kGrowSeconds, [imageView, target] { imageView->setFrame(target); },
        ui::whileAlive(this, ui::keepAlive, [this, generation](bool) {
          // A stale grow, or a page with no picture left, starts no load.
          if (!current(generation) || !photo_) return;
          if (const auto& src = photo_->srcImageView()) {
            // The bubble gets its picture back once the grow is over.
            src->setImage(photo_->placeholder());
          }
          photoStartLoad();
        }));
  } else {
    imageView_->setFrame(f->frame);
  }
}

void QXPhotoView::handleSingleTap(ui::TapGestureRecognizer&) {
  doubleTap_ = false;
  // The delay leaves room for a second tap, whose handler cancels this timer.
  hideTimer_ = sys::RunLoop::main().after(kSingleTapDelay, ui::weakCall(this, &QXPhotoView::hide));
}

void QXPhotoView::handleDoubleTap(ui::TapGestureRecognizer& tap) {
  doubleTap_ = true;
  // A hide that already fired also returns at once, because doubleTap_ is set here.
  hideTimer_.cancel();
  if (zoomScale() != maximumZoomScale()) {
    const ui::Point p = tap.locationInView(this);
    // Zooms toward a one-point rect at the tap, so the zoom centres there.
    zoomToRect({p.x, p.y, 1, 1}, true);
  } else {
    setZoomScale(minimumZoomScale(), true);
  }
}

void QXPhotoView::handlePinch(ui::PinchGestureRecognizer& pinch) {
  if (pinch.state() != ui::GestureState::Began && pinch.state() != ui::GestureState::Changed) {
    return;
  }
  // The pinch's scale is reset to 1 after each step, so every change multiplies the zoom by only
  // the increment: zoom 2 with a step of 1.1 gives 2.2.
  setZoomScale(zoomScale() * pinch.scale());
  pinch.setScale(1);
}

void QXPhotoView::hide() {
  if (doubleTap_) return;
  photoLoadingView_->removeFromSuperview();
  // The offset is reset first so the picture shrinks from the unscrolled position.
  setContentOffset({0, 0});
  const std::shared_ptr<ui::ImageView> src = photo_ ? photo_->srcImageView() : nullptr;
  if (src) {
    src->setImage(nullptr);
    if (src->clipsToBounds()) {
      // When the bubble clips its content, reset puts the captured picture in after a short delay.
      sys::RunLoop::main().after(kCaptureDelay, ui::weakCall(this, &QXPhotoView::reset));
    }
  }
  const ui::Rect target = sourceFrameInWindow();
  auto imageView = imageView_;
  ui::animate(
      kShrinkSeconds,
      [this, imageView, target] {
        imageView->setFrame(target);
        // Called inside the animation block, so the viewer is told at the start of the shrink, not
        // at its end.
        if (auto* d = delegate_.get()) d->photoViewSingleTap(*this);
      },
      ui::whileAlive(this, ui::keepAlive, [this, src](bool) {
        if (src && photo_) src->setImage(photo_->placeholder());
        // Runs after the animation ends, once the bubble shows its picture again.
        if (auto* d = delegate_.get()) d->photoViewDidEndZoom(*this);
      }));
}

void QXPhotoView::reset() {
  if (!photo_) return;
  // The capture is stretched to the view's frame, whatever its proportions.
  imageView_->setImage(photo_->capture());
  imageView_->setContentMode(ui::ContentMode::ScaleToFill);
}

std::shared_ptr<ui::View> QXPhotoView::viewForZooming(ui::ScrollView&) {
  return imageView_;
}

void QXPhotoView::scrollViewDidZoom(ui::ScrollView&) {
  const ui::Size content = contentSize();
  const ui::Rect b = bounds();
  const double dx = b.width() > content.width ? (b.width() - content.width) / 2 : 0;
  const double dy = b.height() > content.height ? (b.height() - content.height) / 2 : 0;
  // Centres the picture while it is smaller than the page: bounds 375×667 with content 375×500
  // give dy = 83.5 and a centre of (187.5, 333.5).
  imageView_->setCenter({content.width / 2 + dx, content.height / 2 + dy});
}

}  // namespace haldren
