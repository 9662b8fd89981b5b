#pragma once
// One page of the image viewer: a zoomable scroll view showing one picture of
// the conversation. It shows the bubble's small picture first, then the
// thumbnail and the large picture from the IM client, with the progress
// ring while the large one loads. The page that opens the viewer grows its
// picture out of the bubble; a single tap shrinks it back and closes the
// viewer; a double tap zooms in to the maximum around the tap, or back out;
// a pinch zooms between the page's bounds.
//
// Answers of the IM client act only while the page still shows the picture
// they were asked for (a recycled page drops the late answers of its last
// picture), and a thumbnail that comes after the large picture is dropped.
#include <cstdint>
#include <memory>
#include <optional>

#include "chat/pictures/QXPhoto.h"
#include "chat/pictures/QXPhotoLoadingView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/ScrollView.h"

namespace haldren {

class QXPhotoView;

// The page's calls to the viewer.
class QXPhotoViewDelegate {
 public:
  virtual ~QXPhotoViewDelegate() = default;
  virtual void photoViewImageFinishLoad(QXPhotoView& photoView) = 0;
  virtual void photoViewSingleTap(QXPhotoView& photoView) = 0;
  virtual void photoViewDidEndZoom(QXPhotoView& photoView) = 0;
};

class QXPhotoView : public ui::ScrollView, public ui::ScrollViewDelegate {
 public:
  static constexpr double kGrowSeconds = 0.3;
  static constexpr double kShrinkSeconds = 0.25;
  static constexpr double kSingleTapDelay = 0.2;
  static constexpr double kCaptureDelay = 0.15;
  static constexpr double kMaximumZoom = 4;

  QXPhotoView();
  explicit QXPhotoView(const ui::Rect& frame);
  // Stops the image loader's work for the picture (it never points the
  // loader anywhere else).
  ~QXPhotoView() override;

  const QXPhotoPtr& photo() const { return photo_; }
  // Shows `photo` (the display starts at once).
  void setPhoto(QXPhotoPtr photo);
  const std::optional<services::ChatConversation>& conversation() const { return conversation_; }
  void setConversation(std::optional<services::ChatConversation> c) {
    conversation_ = std::move(c);
  }
  ui::Weak<QXPhotoViewDelegate> photoViewDelegate() const { return delegate_; }
  void setPhotoViewDelegate(ui::Weak<QXPhotoViewDelegate> d) { delegate_ = std::move(d); }

  void showImage();
  // The large picture asked for at the first show, through the page's
  // conversation (a page the viewer has just made has none yet).
  void firstShowLoad();
  void photoStartLoad();
  void photoDidFinishLoadWithImage(const ui::ImagePtr& image);
  // Fits the picture to the page: the zoom bounds, the content size and the
  // picture's frame (the grow animation on the first show).
  void adjustFrame();
  void handleSingleTap(ui::TapGestureRecognizer& tap);
  void handleDoubleTap(ui::TapGestureRecognizer& tap);
  void handlePinch(ui::PinchGestureRecognizer& pinch);
  // Closes: the picture shrinks back into its bubble.
  void hide();
  void reset();

  std::shared_ptr<ui::View> viewForZooming(ui::ScrollView&) override;
  void scrollViewDidZoom(ui::ScrollView&) override;

  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<QXPhotoLoadingView>& photoLoadingView() const { return photoLoadingView_; }
  const std::shared_ptr<ui::TapGestureRecognizer>& singleTap() const { return singleTap_; }
  const std::shared_ptr<ui::TapGestureRecognizer>& doubleTap() const { return doubleTapGesture_; }

  // The frame the picture takes on a page of `page` size: x, y, width,
  // height (the picture's height at the page's width), and the zoom scale
  // that fits it.
  struct Fit {
    ui::Rect frame;
    double scale = 1;
  };
  static std::optional<Fit> fit(ui::Size page, ui::Size picture);

 private:
  void setUp();
  // Whether an answer asked for at `generation` still belongs to the page.
  bool current(std::uint64_t generation) const { return generation == generation_; }
  // The loading ring follows a picture's download while the load of
  // `generation` is the page's current one.
  services::ImProgress loadingProgress(std::uint64_t generation);
  ui::Rect sourceFrameInWindow() const;

  QXPhotoPtr photo_;
  std::optional<services::ChatConversation> conversation_;
  ui::Weak<QXPhotoViewDelegate> delegate_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<QXPhotoLoadingView> photoLoadingView_;
  std::shared_ptr<ui::TapGestureRecognizer> singleTap_;
  std::shared_ptr<ui::TapGestureRecognizer> doubleTapGesture_;
  bool doubleTap_ = false;
  // Counts the pictures shown, so answers for an earlier one are known.
  std::uint64_t generation_ = 0;
  sys::TimerHandle hideTimer_;
};

}  // namespace haldren
