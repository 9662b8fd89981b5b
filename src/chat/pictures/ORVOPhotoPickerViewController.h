#pragma once
// The album picker: a navigation flow, presented modally, of the album list,
// the grid of one album and the preview. The opener sets the receiver
// (`photoDelegate`) before presenting it; the receiver gets the pictures the
// member sends, and the picker closes itself.
//
// Opened by class name ("ORVOPhotoPickerViewController", no properties); the
// opener sets the receiver through ORVOPhotoPickerReceiving.
#include <memory>

#include "chat/pictures/ORVOAlbumViewController.h"
#include "chat/pictures/ORVOPhotoPickerViewControllerDelegate.h"
#include "platform/ui/controllers/NavigationController.h"

namespace haldren {

class ORVOPhotoPickerViewController : public ui::NavigationController,
                                      public ORVOPhotoPickerReceiving {
 public:
  static constexpr const char* kClassName = "ORVOPhotoPickerViewController";

  ORVOPhotoPickerViewController() = default;

  ui::Weak<ORVOPhotoPickerViewControllerDelegate> photoDelegate() const { return photoDelegate_; }
  void setPhotoDelegate(ui::Weak<ORVOPhotoPickerViewControllerDelegate> d) override {
    photoDelegate_ = std::move(d);
  }
  const std::shared_ptr<ORVOAlbumViewController>& albumVC() const { return albumVC_; }

  void viewDidLoad() override;

 private:
  ui::Weak<ORVOPhotoPickerViewControllerDelegate> photoDelegate_;
  std::shared_ptr<ORVOAlbumViewController> albumVC_;
};

}  // namespace haldren
