#include "projects/MyInvestmentViewController.h"

#include "platform/foundation/UserDefaults.h"

namespace haldren {

MyInvestmentViewController::MyInvestmentViewController() {
  setHidesBottomBarWhenPushed(true);
}

MyInvestmentViewController::~MyInvestmentViewController() {
  sys::UserDefaults::standard().setString(kShowControllerKey, "");
}

void MyInvestmentViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的投资");
  sys::UserDefaults::standard().setString(kShowControllerKey, "MyInvestmentViewController");
}

}  // namespace haldren
