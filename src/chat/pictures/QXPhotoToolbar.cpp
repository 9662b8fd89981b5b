/*
 * Keeps the viewer's bottom strip in step with the picture list and the current page. setPhotos
 * builds the page label, only for two pictures or more, and the save button, once.
 * setCurrentPhotoIndex rewrites the label. Both end in updateSaveButton, which reads the current
 * picture; that is null when the index lies past the list. The button and deleteThisImage pass the
 * current index to the weakly held delegate. saveImage hands the picture to the photo library; its
 * answer comes back through image() while the toolbar lives, or marks the picture saved directly
 * once the toolbar is gone.
 */
#include "chat/pictures/QXPhotoToolbar.h"

#include "platform/foundation/Log.h"
#include "platform/ui/views/Font.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

QXPhotoToolbar::QXPhotoToolbar() : QXPhotoToolbar(ui::Rect{}) {}

QXPhotoToolbar::QXPhotoToolbar(const ui::Rect& frame) : ui::View(frame) {}

void QXPhotoToolbar::setPhotos(std::vector<QXPhotoPtr> photos) {
  photos_ = std::move(photos);
  // The label is made only once; a later call with fewer pictures keeps it. Its text comes from
  // setCurrentPhotoIndex, not from here.
  if (photos_.size() >= 2 && !indexLabel_) {
    indexLabel_ = std::make_shared<ui::Label>(bounds());
    indexLabel_->setFont(ui::Font::boldSystem(20));
    indexLabel_->setBackgroundColor(ui::Color::clear());
    indexLabel_->setTextColor(ui::Color::whiteColor());
    indexLabel_->setTextAlignment(ui::TextAlignment::Center);
    indexLabel_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                     ui::Autoresizing::FlexibleHeight);
    addSubview(indexLabel_);
  }
  if (!saveImageBtn_) {
    // The button is a square as tall as the toolbar is at this call: a toolbar 44 high gives the
    // frame 20, 0, 44, 44.
    const double side = bounds().height();
    saveImageBtn_ =
        std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{20, 0, side, side});
    saveImageBtn_->setHidden(true);
    saveImageBtn_->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
    saveImageBtn_->setImage(ui::Image::named(kSaveIcon), ui::ControlState::Normal);
    saveImageBtn_->setImage(ui::Image::named(kSaveIconHighlighted), ui::ControlState::Highlighted);
    saveImageBtn_->setImage(ui::Image::named(kTrashcan), ui::ControlState::Highlighted);
    saveImageBtn_->addTarget(this, &QXPhotoToolbar::downLoadImg, ui::ControlEvent::TouchUpInside);
    addSubview(saveImageBtn_);
  }
  updateSaveButton();
}

void QXPhotoToolbar::setCurrentPhotoIndex(std::size_t index) {
  currentPhotoIndex_ = index;
  if (indexLabel_) {
    // The count is read at each call, so index 1 with five pictures reads "2 / 5".
    indexLabel_->setText(std::to_string(index + 1) + " / " + std::to_string(photos_.size()));
  }
  updateSaveButton();
}

QXPhotoPtr QXPhotoToolbar::currentPhoto() const {
  // An index past the list gives null; index 0 of an empty list is one such case.
  return currentPhotoIndex_ < photos_.size() ? photos_[currentPhotoIndex_] : nullptr;
}

void QXPhotoToolbar::updateSaveButton() {
  if (!saveImageBtn_) return;
  // The button stays hidden whatever the picture: the viewer offers no
  // saving. Its enabled state still follows the picture, for saveImage().
  const auto photo = currentPhoto();
  saveImageBtn_->setHidden(true);
  // Enabled while there is no picture or it is not yet saved; once its saved flag is set, the
  // button is disabled.
  saveImageBtn_->setEnabled(!photo || !photo->save());
}

void QXPhotoToolbar::downLoadImg() {
  if (auto* d = delegate_.get()) d->downLoadThisImage(currentPhotoIndex_);
}

void QXPhotoToolbar::deleteThisImage() {
  if (auto* d = delegate_.get()) d->DeleteThisImage(currentPhotoIndex_);
}

void QXPhotoToolbar::saveImage() {
  const auto photo = currentPhoto();
  if (!photo) return;
  // The album encodes and writes the picture on a thread of its own.
  ui::Weak<QXPhotoToolbar> weak(this);
  // The album writes in its own time and answers on the main loop; the
  // answer belongs to the picture asked for, whatever page shows by then.
  services::PhotoLibrary::client().writeImageToSavedPhotosAlbum(
      photo->image(), [weak, photo](const std::optional<services::PhotoLibraryError>& error) {
        // The photo was captured by value, so the answer applies to the picture asked for even if
        // the page has changed.
        if (auto* toolbar = weak.get()) {
          toolbar->image(photo, error);
        } else if (!error) {
          // With the toolbar gone, a success still sets the saved flag, so a later toolbar's
          // updateSaveButton disables the button for it.
          photo->setSave(true);
        }
      });
}

void QXPhotoToolbar::image(const QXPhotoPtr& photo,
                           const std::optional<services::PhotoLibraryError>& error) {
  if (error) {
    sys::Log::write("save image failed: " + error->description);
    // On failure the picture's saved flag is left as it was, and the button state is not
    // recomputed.
    ProgressIndicator::showError(kSaveFailedText, nullptr);
    return;
  }
  // The flag is set before updateSaveButton, so the button turns disabled if this picture is still
  // the current one.
  if (photo) photo->setSave(true);
  updateSaveButton();
  ProgressIndicator::showSuccess(kSavedText, nullptr);
}

}  // namespace haldren
