/*
 * Adjusts the navigation around the tab bar: loading makes the bar opaque and reads the stored
 * user name, and each coming appearance switches off the swipe-back gesture.
 */
#include "chat/account/ORVOTabBarViewController.h"

#include "chat/account/ORVOAccountViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"

namespace haldren {

void ORVOTabBarViewController::viewDidLoad() {
  ui::TabBarController::viewDidLoad();
  sys::Log::write("Action - viewDidLoad");
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  // Read as the screens around it expect; nothing here uses it yet.
  (void)sys::UserDefaults::standard().stringForKey(ORVOAccountViewController::kUserNameKey);
}

void ORVOTabBarViewController::viewWillAppear(bool animated) {
  ui::TabBarController::viewWillAppear(animated);
  // Done on every appearance rather than once; with no navigation controller or no gesture it does
  // nothing.
  if (auto navigation = navigationController()) {
    if (const auto& gesture = navigation->interactivePopGestureRecognizer()) {
      gesture->setEnabled(false);
    }
  }
}

}  // namespace haldren
