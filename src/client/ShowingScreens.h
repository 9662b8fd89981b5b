#pragma once
// What the member sees below a window's top screen, found the way a finger
// would: through each navigation stack's top screen and each tab shell's
// selected tab.
#include <memory>

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/Window.h"

namespace haldren {

// The navigation stack the member sees: the deepest one on the showing path.
std::shared_ptr<ui::NavigationController> showingNavigation(const ui::ViewControllerPtr& top);
// The first tab shell on the showing path.
std::shared_ptr<ui::TabBarController> showingTabs(const ui::ViewControllerPtr& top);
// A point of the showing screen, as the frames of its view print it, in
// the window: the showing screen is the top of the showing navigation stack,
// else the window's top screen; a point of a screen whose view is not loaded
// is taken as the window's.
ui::Point pointInWindow(ui::Window& window, ui::Point inScreen);

}  // namespace haldren
