#include "circle/MyFansViewController.h"

#include "platform/foundation/UserDefaults.h"

namespace haldren {

MyFansViewController::MyFansViewController() {
  setHidesBottomBarWhenPushed(true);
}

MyFansViewController::~MyFansViewController() {
  sys::UserDefaults::standard().setString(kShowControllerKey, "");
}

void MyFansViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的粉丝");
  sys::UserDefaults::standard().setString(kShowControllerKey, "MyFansViewController");
}

}  // namespace haldren
