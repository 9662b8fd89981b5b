#pragma once
// The buy-now page, root of the first tab (storyboard "SecKill"). For now an
// empty base screen titled "首页"; the buy-now cards come with the projects.
#include "shell/BaseViewController.h"

namespace haldren {

class SecKillController : public BaseViewController {
 public:
  SecKillController() = default;

  void viewDidLoad() override;
};

}  // namespace haldren
