#pragma once
// The investment circle, root of the third tab (storyboard "Circle"). For now
// an empty base screen titled "圈子"; the moments come with the circle.
#include "shell/BaseViewController.h"

namespace haldren {

class CircleViewController : public BaseViewController {
 public:
  CircleViewController() = default;

  void viewDidLoad() override;
};

}  // namespace haldren
