#include "client/ShowingScreens.h"

namespace haldren {

std::shared_ptr<ui::NavigationController> showingNavigation(const ui::ViewControllerPtr& top) {
  std::shared_ptr<ui::NavigationController> found;
  ui::ViewControllerPtr current = top;
  while (current) {
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(current)) {
      found = navigation;
      current = navigation->topViewController();
    } else if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(current)) {
      current = tabs->selectedViewController();
    } else {
      break;
    }
  }
  return found;
}

std::shared_ptr<ui::TabBarController> showingTabs(const ui::ViewControllerPtr& top) {
  ui::ViewControllerPtr current = top;
  while (current) {
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(current)) return tabs;
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(current)) {
      current = navigation->topViewController();
    } else {
      break;
    }
  }
  return nullptr;
}

}  // namespace haldren
