#pragma once
// The forgotten-login-password road. For now a titled base screen
// without its form.
#include "shell/BaseViewController.h"

namespace haldren {

class ForgetPasswordViewController : public BaseViewController {
 public:
  ForgetPasswordViewController() = default;
  void viewDidLoad() override;
};

}  // namespace haldren
