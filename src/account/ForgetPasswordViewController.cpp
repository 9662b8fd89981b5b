#include "account/ForgetPasswordViewController.h"

namespace haldren {

void ForgetPasswordViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("忘记登录密码");
}

}  // namespace haldren
