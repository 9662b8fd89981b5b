#include "account/RegisterViewController.h"

namespace haldren {

void RegisterViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("注册");
}

}  // namespace haldren
