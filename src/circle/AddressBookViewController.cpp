#include "circle/AddressBookViewController.h"

#include "platform/foundation/UserDefaults.h"

namespace haldren {

AddressBookViewController::AddressBookViewController() {
  setHidesBottomBarWhenPushed(true);
}

AddressBookViewController::~AddressBookViewController() {
  sys::UserDefaults::standard().setString(kShowControllerKey, "");
}

void AddressBookViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("通讯录");
  sys::UserDefaults::standard().setString(kShowControllerKey, "AddressBookViewController");
}

}  // namespace haldren
