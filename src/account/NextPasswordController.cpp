/*
 * Hands the type, code and number stored on the controller to a new NextPasswordView when the view
 * loads, so setters called after that no longer reach the view.
 */
#include "account/NextPasswordController.h"

namespace haldren {

NextPasswordController::NextPasswordController() {
  setHidesBottomBarWhenPushed(true);
}

void NextPasswordController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("忘记密码");
  nextView_ = std::make_shared<NextPasswordView>(view()->bounds(), type_);
  nextView_->setVerifyStr(verifyStr_);
  nextView_->setMobileNbr(mobileNbr_);
  view()->addSubview(nextView_);
}

}  // namespace haldren
