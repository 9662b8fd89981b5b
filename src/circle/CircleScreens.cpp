#include "circle/CircleScreens.h"

#include "circle/AddressBookViewController.h"
#include "circle/CircleViewController.h"
#include "circle/MyFansViewController.h"
#include "platform/ui/Storyboard.h"
#include "shell/PZNavigationController.h"
#include "shell/ScreenRegistry.h"

namespace haldren {

void registerCircleScreens() {
  ui::Storyboard::registerStoryboard("Circle", tabStoryboard<CircleViewController>());
  ScreenRegistry::registerClass("AddressBookViewController",
                                ScreenRegistry::plain<AddressBookViewController>());
  ScreenRegistry::registerClass("MyFansViewController",
                                ScreenRegistry::plain<MyFansViewController>());
}

}  // namespace haldren
