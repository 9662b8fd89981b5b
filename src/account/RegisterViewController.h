#pragma once
// The first registration screen (mobile number and SMS code). For now a titled base screen
// without its form.
#include "shell/BaseViewController.h"

namespace haldren {

class RegisterViewController : public BaseViewController {
 public:
  RegisterViewController() = default;
  void viewDidLoad() override;
};

}  // namespace haldren
