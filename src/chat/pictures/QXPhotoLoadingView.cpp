/*
 * Keeps a full-screen overlay that switches between a progress ring and a failure label, each made
 * on first use. Every show call takes the other view off first, and progress updates go to the
 * ring.
 */
#include "chat/pictures/QXPhotoLoadingView.h"

#include "platform/ui/views/Font.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

QXPhotoLoadingView::QXPhotoLoadingView() : ui::View(ui::Screen::main().bounds()) {}

void QXPhotoLoadingView::setFrame(const ui::Rect&) {
  ui::View::setFrame(ui::Screen::main().bounds());
}

void QXPhotoLoadingView::showLoading() {
  if (failureLabel_) failureLabel_->removeFromSuperview();
  if (!progressView_) {
    // The ring is made once and centred on the overlay; later shows reuse it in the same place.
    progressView_ = std::make_shared<QXPhotoProgressView>(ui::Rect{0, 0, kRingSide, kRingSide});
    progressView_->setCenter(center());
  }
  progressView_->setProgress(0.0001f);
  addSubview(progressView_);
}

void QXPhotoLoadingView::showFailure() {
  if (progressView_) progressView_->removeFromSuperview();
  if (!failureLabel_) {
    // The label spans the full width, 44 tall, and is made once; later failures add the same label
    // again.
    failureLabel_ = std::make_shared<ui::Label>(ui::Rect{0, 0, bounds().width(), 44});
    failureLabel_->setCenter(center());
    failureLabel_->setText("");
    failureLabel_->setTextAlignment(ui::TextAlignment::Center);
    failureLabel_->setFont(ui::Font::boldSystem(20));
    failureLabel_->setTextColor(ui::Color::whiteColor());
    failureLabel_->setBackgroundColor(ui::Color::clear());
    failureLabel_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin |
                                       ui::Autoresizing::FlexibleRightMargin |
                                       ui::Autoresizing::FlexibleTopMargin);
  }
  addSubview(failureLabel_);
}

void QXPhotoLoadingView::setProgress(float progress) {
  progress_ = progress;
  if (progressView_) {
    progressView_->setProgress(progress);
    // At a progress of 1 or more the ring is taken off; only showLoading adds it back.
    if (progress >= 1) progressView_->removeFromSuperview();
  }
  setNeedsDisplay();
}

}  // namespace haldren
