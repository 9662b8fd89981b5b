/*
 * Fills the screen registry and the storyboard table for the circle screens, so that
 * CircleSupport::pushScreen and the tab setup can create them by name. Each name given here must
 * match the string a caller passes. A name nobody registered is logged by pushScreen and opens
 * nothing.
 */
#include "circle/CircleScreens.h"

#include "circle/AddressBookViewController.h"
#include "circle/CircleCell.h"
#include "circle/CircleViewController.h"
#include "circle/MemberPages.h"
#include "circle/MomentsController.h"
#include "circle/MyAttentionViewController.h"
#include "circle/MyFansViewController.h"
#include "circle/MyPubViewController.h"
#include "circle/PublishingViewController.h"
#include "platform/ui/controllers/Storyboard.h"
#include "shell/base/PZNavigationController.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren {

void registerCircleScreens() {
  ui::Storyboard::registerStoryboard("Circle", tabStoryboard<CircleViewController>());
  // Registers the moment row under the interface name "CircleCell".
  CircleCell::registerNib();
  ScreenRegistry::registerClass("AddressBookViewController",
                                ScreenRegistry::plain<AddressBookViewController>());
  ScreenRegistry::registerClass("MyFansViewController",
                                ScreenRegistry::plain<MyFansViewController>());
  ScreenRegistry::registerClass("MyAttentionViewController",
                                ScreenRegistry::plain<MyAttentionViewController>());
  ScreenRegistry::registerClass("MyPubViewController",
                                ScreenRegistry::plain<MyPubViewController>());
  // A member's page: own id → own home page, any other → profile (MemberPages).
  ScreenRegistry::registerClass("HomePageController", MemberPages::homePageFactory());
  // openMember sends an own id as "userId" to the home page and anyone else's as "shareId" to the
  // profile, so these two factories receive those properties.
  ScreenRegistry::registerClass("ProfileViewController", MemberPages::profileFactory());
  ScreenRegistry::registerClass("MomentsController", ScreenRegistry::plain<MomentsController>());
  ScreenRegistry::registerClass("PublishingViewController",
                                ScreenRegistry::plain<PublishingViewController>());
}

}  // namespace haldren
