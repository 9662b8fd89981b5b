/*
 * Hosts a ForgetPasswordView that fills its view and passes it type_, which defaults to 2; setType
 * must run before viewDidLoad.
 */
#include "account/ForgetPasswordController.h"

namespace haldren {

ForgetPasswordController::ForgetPasswordController() {
  setHidesBottomBarWhenPushed(true);
}

void ForgetPasswordController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("忘记密码");
  forgetView_ = std::make_shared<ForgetPasswordView>(view()->bounds());
  forgetView_->setType(type_);
  view()->addSubview(forgetView_);
}

}  // namespace haldren
