#pragma once
// Step 1 of resetting a forgotten password: the title "忘记密码" and a
// ForgetPasswordView as large as its view. Hides the tab bar while pushed.
#include <memory>

#include "account/ForgetPasswordView.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class ForgetPasswordController : public BaseViewController {
 public:
  ForgetPasswordController();

  // 1 the login password, 2 the payment password.
  int type() const { return type_; }
  void setType(int type) { type_ = type; }

  void viewDidLoad() override;

  const std::shared_ptr<ForgetPasswordView>& forgetView() const { return forgetView_; }

 private:
  int type_ = 2;
  std::shared_ptr<ForgetPasswordView> forgetView_;
};

}  // namespace haldren
