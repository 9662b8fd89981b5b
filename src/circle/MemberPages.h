#pragma once
// A member's page: the own home page (`HomePageController`, property
// `userId`) for the logged-in member's own id, the member profile
// (`ProfileViewController`, property `shareId`) for any other member.
//
// This is the one place the rule lives: both class names are registered in
// the screen registry with these factories, so every opener (project detail,
// project and moment cells, follows and fans, the Mine tab, the chat) gets
// the right page whichever of the two it asks for, with the member's id as
// `shareId` or `userId`. A profile asked for without an id opens nothing; a
// home page without one is the own home page.
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/View.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren {

class MemberPages {
 public:
  // The page of `memberId` (a number or a numeric text); nullptr without one.
  static ui::ViewControllerPtr create(const sys::Value& memberId);
  static ScreenRegistry::Factory homePageFactory();
  static ScreenRegistry::Factory profileFactory();
  // Pushes the page of `memberId`, animated, on the navigation stack of the
  // screen that holds `from`. Returns whether a page was pushed.
  static bool open(const ui::View& from, const sys::Value& memberId);
  // The address of the logged-in member's home page on the platform's web
  // site ("/myhomepage?userId=..." on the web server), for sharing and SMS
  // invitations.
  static std::string homePageLink();
};

}  // namespace haldren
