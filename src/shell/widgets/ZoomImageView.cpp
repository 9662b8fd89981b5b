/*
 * Turns an image view into a tap-to-open viewer. A tap hides the view and puts a black full-screen
 * scroll layer on its window, holding a copy of the picture that grows from the view's spot. Pinch
 * and pan on the copy scale and move it, a tap on the layer shrinks it back and removes it, and a
 * long press asks whether to save the picture. scrollView_ and fullImageView_ are set only while a
 * layer belongs to the view; zoomOut and removeLayer clear them before the layer goes.
 */
#include "shell/widgets/ZoomImageView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"

namespace haldren {

ZoomImageView::ZoomImageView(const ui::Rect& frame) : ui::ImageView(frame) {
  setUp();
}

ZoomImageView::ZoomImageView(ui::ImagePtr image) : ui::ImageView(std::move(image)) {
  setUp();
}

void ZoomImageView::awakeFromNib() {
  ui::ImageView::awakeFromNib();
  setUp();
}

void ZoomImageView::setUp() {
  // Guards against a second set-up, as when a view made in code also gets awakeFromNib, which
  // would add a second tap recognizer.
  if (setUp_) return;
  setUp_ = true;
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(true);
  tap_ = std::make_shared<ui::TapGestureRecognizer>();
  tap_->addTarget(this, &ZoomImageView::zoomIn);
  addGestureRecognizer(tap_);

  const ui::Rect screen = ui::Screen::main().bounds();
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // A 40-point spinner centred on the screen: on 375 by 667 it sits at (167.5, 313.5).
  indicator_->setFrame({screen.width() / 2 - 20, screen.height() / 2 - 20, 40, 40});
}

ZoomImageView::~ZoomImageView() {
  // Its gestures call this view: the layer must not outlive it.
  removeLayer();
}

void ZoomImageView::didMoveToWindow() {
  ui::ImageView::didMoveToWindow();
  if (!window()) removeLayer();
}

void ZoomImageView::removeLayer() {
  if (!scrollView_) return;
  auto layer = std::move(scrollView_);
  scrollView_.reset();
  fullImageView_.reset();
  layer->removeFromSuperview();
}

void ZoomImageView::zoomIn() {
  auto window = this->window();
  if (!window) return;  // nothing to open the layer on
  setHidden(true);

  // The layer is built only when none is held; a layer still held is reused and only its picture's
  // frame is reset.
  if (!scrollView_) {
    scrollView_ = std::make_shared<ui::ScrollView>(ui::Screen::main().bounds());
    scrollView_->setBackgroundColor(ui::Color::black());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(true);
    window->addSubview(scrollView_);

    fullImageView_ = std::make_shared<ui::ImageView>();
    fullImageView_->setImage(image());
    fullImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    auto pinch = std::make_shared<ui::PinchGestureRecognizer>();
    pinch->addTarget(this, &ZoomImageView::pinchView);
    fullImageView_->addGestureRecognizer(pinch);
    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    pan->addTarget(this, &ZoomImageView::panView);
    fullImageView_->addGestureRecognizer(pan);
    scrollView_->addSubview(fullImageView_);

    auto close = std::make_shared<ui::TapGestureRecognizer>();
    close->addTarget(this, &ZoomImageView::zoomOut);
    scrollView_->addGestureRecognizer(close);
    auto press = std::make_shared<ui::LongPressGestureRecognizer>();
    press->addTarget(this, &ZoomImageView::savePhoto);
    scrollView_->addGestureRecognizer(press);
    scrollView_->addSubview(indicator_);

    // The view's picture was decoded at the view's small size: one loaded
    // from an address is asked for again at the screen's, for the layer and
    // its save (the small one shows meanwhile).
    if (auto url = ui::ImageLoader::shared().shownURL(*this)) {
      // Held weakly, so a download finishing after the layer is gone sets nothing.
      const ui::Weak<ui::ImageView> full(fullImageView_.get());
      ui::ImageLoader::shared().download(*url, [full](ui::ImagePtr picture, bool) {
        ui::ImageView* view = full.get();
        if (view && picture) view->setImage(std::move(picture));
      });
    }
  }

  // The picture starts exactly over the view and grows to the whole screen.
  fullImageView_->setFrame(frameInWindow());
  fullImageView_->setUserInteractionEnabled(true);
  fullImageView_->setMultipleTouchEnabled(true);
  auto full = fullImageView_;
  const ui::Rect target = scrollView_->frame();
  ui::animate(
      kZoomDuration, [full, target] { full->setFrame(target); },
      [full](bool) { full->setBackgroundColor(ui::Color::black()); });
}

void ZoomImageView::zoomOut() {
  if (!scrollView_) return;
  setHidden(false);
  // The layer leaves this view at once: a tap on the view while it is still
  // closing opens a new layer instead of one that is about to go.
  auto layer = std::move(scrollView_);
  auto full = std::move(fullImageView_);
  scrollView_.reset();
  fullImageView_.reset();
  layer->setBackgroundColor(ui::Color::clear());
  ui::Rect target = frameInWindow();
  // The picture's frame is in the scrolled content's coordinates, so the scroll offset is added.
  // With the view at y 300 in the window and an offset of 100, the picture shrinks to y 400, which
  // shows at 300.
  target.origin.y += layer->contentOffset().y;
  ui::animate(
      kZoomDuration, [full, target] { full->setFrame(target); },
      [layer](bool) { layer->removeFromSuperview(); });
}

void ZoomImageView::pinchView(ui::PinchGestureRecognizer& pinch) {
  if (pinch.state() != ui::GestureState::Began && pinch.state() != ui::GestureState::Changed)
    return;
  auto view = pinch.view();
  if (!view) return;
  const ui::Transform t = view->transform();
  // The current scale is the length of the transform's first column, which stays right if the
  // transform also holds a rotation; the guard avoids dividing by zero.
  const double current = std::hypot(t.a, t.b);
  if (current > 0) {
    // The resulting scale is clamped, not the step. At 3.5 with a pinch of 1.5, the wanted 5.25
    // becomes 4, so the factor applied is 4 / 3.5 ≈ 1.14.
    const double wanted = std::clamp(current * pinch.scale(), kMinimumScale, kMaximumScale);
    const double factor = wanted / current;
    view->setTransform(t.scaled(factor, factor));
  }
  // Resetting the recognizer's scale makes each callback a step from the last one instead of from
  // the pinch's start.
  pinch.setScale(1);
}

void ZoomImageView::panView(ui::PanGestureRecognizer& pan) {
  if (pan.state() != ui::GestureState::Began && pan.state() != ui::GestureState::Changed) return;
  auto view = pan.view();
  if (!view) return;
  auto parent = view->superview();
  const ui::Point move = pan.translationInView(parent.get());
  const ui::Point c = view->center();
  view->setCenter({c.x + move.x, c.y + move.y});
  // Zeroing the translation likewise moves the picture only by the change since the previous
  // callback.
  pan.setTranslation({0, 0}, parent.get());
}

void ZoomImageView::savePhoto(ui::LongPressGestureRecognizer& press) {
  if (press.state() != ui::GestureState::Began) return;
  pendingImage_ = fullImageView_ ? fullImageView_->image() : image();
  saveQuestion_ = ui::AlertView::show("提示", "是否保存图片", ui::Weak<ui::AlertViewDelegate>(this),
                                      std::string("否"), {"是"});
}

void ZoomImageView::alertViewClickedButton(ui::AlertView& alert, int index) {
  // Other alerts are ignored. The question and its picture are cleared before acting, so a second
  // click does nothing; index 1 is the second button.
  if (saveQuestion_.get() != &alert) return;
  saveQuestion_.reset();
  ui::ImagePtr image = std::move(pendingImage_);
  pendingImage_.reset();
  if (index != 1) return;
  // The save reports back later; the weak reference skips the report if the view is gone by then.
  ui::Weak<ZoomImageView> weak(this);
  services::PhotoLibrary::client().writeImageToSavedPhotosAlbum(
      image, [weak](const std::optional<services::PhotoLibraryError>& error) {
        if (auto* view = weak.get()) view->imageSaved(error);
      });
}

void ZoomImageView::imageSaved(const std::optional<services::PhotoLibraryError>& error) {
  if (error) {
    // A picture that did not reach the album must not look saved.
    sys::Log::write("error=" + error->description);
    ui::AlertView::show("", "保存失败", {}, std::string("确认"));
    return;
  }
  ui::AlertView::show("", "保存成功", {}, std::string("确认"));
}

}  // namespace haldren
