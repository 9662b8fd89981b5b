#pragma once
// What the album picker hands back, and how its opener gives it the
// receiver. The picker is made by class name ("ORVOPhotoPickerViewController")
// through the screen registry; a screen it makes that takes a receiver
// implements ORVOPhotoPickerReceiving, and the opener sets the receiver
// before presenting it.
#include <vector>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/Object.h"

namespace haldren {

class ORVOPhotoPickerViewControllerDelegate {
 public:
  virtual ~ORVOPhotoPickerViewControllerDelegate() = default;
  // The member sent `photos` (at most nine, in the order chosen) from
  // `picker`, the picker screen that finished; called at most once per
  // opening, just before the picker closes.
  virtual void selectedPhotoArray(ui::ViewController& picker,
                                  const std::vector<ui::ImagePtr>& photos) = 0;
};

class ORVOPhotoPickerReceiving {
 public:
  virtual ~ORVOPhotoPickerReceiving() = default;
  // The receiver, held weakly; set before the picker's view loads.
  virtual void setPhotoDelegate(ui::Weak<ORVOPhotoPickerViewControllerDelegate> delegate) = 0;
};

}  // namespace haldren
