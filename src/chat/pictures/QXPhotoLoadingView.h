#pragma once
// The overlay of a viewer page while its large picture loads: the progress
// ring while loading, an empty failure label when the data was no picture
// (the page says what failed). It always covers the main screen.
#include <memory>

#include "chat/pictures/QXPhotoProgressView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace haldren {

class QXPhotoLoadingView : public ui::View {
 public:
  static constexpr double kRingSide = 60;

  QXPhotoLoadingView();

  // Ignores `frame`: always the main screen's bounds.
  void setFrame(const ui::Rect& frame) override;

  // The ring at its start (only the start cap shows), the failure label
  // taken off.
  void showLoading();
  // The failure label, the ring taken off.
  void showFailure();
  // Passes the progress to the ring; the ring leaves at 1.
  float progress() const { return progress_; }
  void setProgress(float progress);

  // Made on first use; null before.
  const std::shared_ptr<QXPhotoProgressView>& progressView() const { return progressView_; }
  const std::shared_ptr<ui::Label>& failureLabel() const { return failureLabel_; }

 private:
  float progress_ = 0;
  std::shared_ptr<QXPhotoProgressView> progressView_;
  std::shared_ptr<ui::Label> failureLabel_;
};

}  // namespace haldren
