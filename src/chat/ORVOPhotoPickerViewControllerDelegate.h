#pragma once
// The receiver of the album picker's result: the pictures the member sent
// from the grid or its preview, in the order he selected them, at most nine.
// Called at most once per opening, just before the picker closes; not when
// he cancels.
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace haldren {

class ORVOPhotoPickerViewControllerDelegate {
 public:
  virtual ~ORVOPhotoPickerViewControllerDelegate() = default;
  // `picker` is the picker's screen that finished (its grid).
  virtual void ORVOPhotoPickerViewController(
      ui::ViewController& picker, const std::vector<ui::ImagePtr>& selectedPhotoArray) = 0;
};

}  // namespace haldren
