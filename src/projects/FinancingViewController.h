#pragma once
// The financing page, root of the second tab (storyboard "Financing"). For now
// an empty base screen titled "理财"; the project lists come with the projects.
#include "shell/BaseViewController.h"

namespace haldren {

class FinancingViewController : public BaseViewController {
 public:
  FinancingViewController() = default;

  void viewDidLoad() override;
};

}  // namespace haldren
