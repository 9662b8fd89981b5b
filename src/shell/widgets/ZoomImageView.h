#pragma once
// An image view for small pictures (avatars, project pictures) that opens its
// picture full screen when tapped. On the full-screen layer, which it puts on
// its own window, the member pinches to zoom (between kMinimumScale and
// kMaximumScale of the fitted size), drags the picture, taps to close and
// long-presses to save the picture to the photo album.
//
// Made in code or from an interface file (awakeFromNib runs the same
// set-up).
#include <memory>

#include "platform/services/PhotoLibrary.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/ScrollView.h"

namespace haldren {

class ZoomImageView : public ui::ImageView, public ui::AlertViewDelegate {
 public:
  static constexpr double kZoomDuration = 0.6;
  // Bounds of the pinch, relative to the picture fitted to the screen: never
  // so small that it can't be pinched again, never beyond a useful size.
  static constexpr double kMinimumScale = 0.5;
  static constexpr double kMaximumScale = 4.0;

  explicit ZoomImageView(const ui::Rect& frame);
  // Framed as the picture's size at (0, 0).
  explicit ZoomImageView(ui::ImagePtr image);
  // The layer goes with the view: when the view leaves its window (its
  // screen replaced) or is destroyed, an open layer is taken off at once.
  ~ZoomImageView() override;
  void awakeFromNib() override;
  void didMoveToWindow() override;

  // The layer while it is open (null when closed).
  const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<ui::ImageView>& fullImageView() const { return fullImageView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  // The tap on the view that opens the layer.
  const std::shared_ptr<ui::TapGestureRecognizer>& tapGesture() const { return tap_; }
  bool isOpen() const { return scrollView_ != nullptr; }

  // Gesture handlers.
  void zoomIn();
  void zoomOut();
  void pinchView(ui::PinchGestureRecognizer& pinch);
  void panView(ui::PanGestureRecognizer& pan);
  void savePhoto(ui::LongPressGestureRecognizer& press);

  // The save question's buttons: 0 "否", 1 "是".
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

 private:
  void setUp();
  void removeLayer();
  void imageSaved(const std::optional<services::PhotoLibraryError>& error);

  bool setUp_ = false;
  std::shared_ptr<ui::TapGestureRecognizer> tap_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<ui::ImageView> fullImageView_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<ui::AlertView> saveQuestion_;
  ui::ImagePtr pendingImage_;  // the picture the save question is about
};

}  // namespace haldren
