/*
 * Finds what the member is looking at by walking down from a window's top controller, through each
 * navigation stack's top screen and each tab shell's selected tab, and stopping at the first
 * controller that is neither. showingNavigation follows that walk to its end, while showingTabs
 * stops at the first tab shell it meets. pointInWindow builds on showingNavigation to turn a point
 * given relative to the showing screen into window coordinates.
 */
#include "client/ShowingScreens.h"

namespace haldren {

// found is overwritten at each stack passed, so the deepest one wins: tabs → stack A → stack B →
// plain screen returns B; with no stack on the path the result is null.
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
    // The first tab shell met is returned, so a tab shell inside a selected tab of another is
    // never reached.
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(current)) return tabs;
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(current)) {
      current = navigation->topViewController();
    } else {
      break;
    }
  }
  return nullptr;
}

ui::Point pointInWindow(ui::Window& window, ui::Point inScreen) {
  const auto top = window.topViewController();
  const auto navigation = showingNavigation(top);
  const auto screen = navigation ? navigation->topViewController() : top;
  // With no showing screen or an unloaded view there is no frame to offset by, so the point is
  // returned unchanged.
  if (!screen || !screen->isViewLoaded()) return inScreen;
  const ui::Point origin = screen->view()->frameInWindow().origin;
  // Example: the screen's view has its origin at (0, 64) and inScreen is (10, 20), giving (10,
  // 84).
  return ui::Point{origin.x + inScreen.x, origin.y + inScreen.y};
}

}  // namespace haldren
