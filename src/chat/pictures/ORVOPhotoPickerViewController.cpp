/*
 * Builds the picker's first screen, the album list, when the view loads, and hands it the receiver
 * set before presenting.
 */
#include "chat/pictures/ORVOPhotoPickerViewController.h"

namespace haldren {

void ORVOPhotoPickerViewController::viewDidLoad() {
  ui::NavigationController::viewDidLoad();
  albumVC_ = std::make_shared<ORVOAlbumViewController>();
  albumVC_->setPhotoDelegate(photoDelegate_);
  pushViewController(albumVC_, false);
}

}  // namespace haldren
