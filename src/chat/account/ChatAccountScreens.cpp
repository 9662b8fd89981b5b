/*
 * Maps each class name to a factory that the registry calls with the JSON properties given when a
 * screen is opened by name; a factory that returns null leaves the screen unopened. Login,
 * registration, logging in again, the tab bar and recent contacts go through plain factories. The
 * own-record screens check the IM login each time they are opened, and the field editor also
 * checks its properties.
 */
#include "chat/account/ChatAccountScreens.h"

#include "chat/account/ORVOAlreadyLoginViewController.h"
#include "chat/account/ORVOChangeNameViewController.h"
#include "chat/account/ORVOLoginViewController.h"
#include "chat/account/ORVOPersonViewController.h"
#include "chat/account/ORVORegisterViewController.h"
#include "chat/account/ORVOSetDetailViewController.h"
#include "chat/account/ORVOTabBarViewController.h"
#include "chat/list/LinkmanController.h"
#include "platform/services/im/Im.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren {

namespace {

// A screen of the own IM record: only inside an IM login.
template <class Screen>
ScreenRegistry::Factory loggedIn() {
  // The properties are ignored. The login check runs when the screen is opened, not when it is
  // registered, so a login made later is seen.
  return [](const sys::Value&) -> ui::ViewControllerPtr {
    if (!services::Im::client().isLoggedIn()) return nullptr;
    return std::make_shared<Screen>();
  };
}

}  // namespace

void registerChatAccountScreens() {
  ScreenRegistry::registerClass(ORVOLoginViewController::kClassName,
                                ScreenRegistry::plain<ORVOLoginViewController>());
  ScreenRegistry::registerClass(ORVORegisterViewController::kClassName,
                                ScreenRegistry::plain<ORVORegisterViewController>());
  ScreenRegistry::registerClass(ORVOAlreadyLoginViewController::kClassName,
                                ScreenRegistry::plain<ORVOAlreadyLoginViewController>());
  ScreenRegistry::registerClass(ORVOTabBarViewController::kClassName,
                                ScreenRegistry::plain<ORVOTabBarViewController>());
  ScreenRegistry::registerClass(ORVOSetDetailViewController::kClassName,
                                loggedIn<ORVOSetDetailViewController>());
  ScreenRegistry::registerClass(ORVOPersonViewController::kClassName,
                                loggedIn<ORVOPersonViewController>());
  // The editor of one field: `updateType` 0 (nickname, the default), 2
  // (signature) or 4 (region).
  ScreenRegistry::registerClass(
      ORVOChangeNameViewController::kClassName,
      [](const sys::Value& properties) -> ui::ViewControllerPtr {
        if (!services::Im::client().isLoggedIn()) return nullptr;
        auto type = ORVOChangeNameViewController::kNickname;
        // Without "updateType" the nickname editor opens. {"updateType":2} opens the signature
        // editor. {"updateType":1} passes the number test but fails isEditable, and
        // {"updateType":-1} or "2" as a string fails the unsigned test; each of these opens
        // nothing.
        if (const sys::Value* given = sys::find(properties, "updateType")) {
          if (!given->is_number_unsigned()) return nullptr;
          type = given->get<ORVOChangeNameViewController::UpdateType>();
          if (!ORVOChangeNameViewController::isEditable(type)) return nullptr;
        }
        auto screen = std::make_shared<ORVOChangeNameViewController>();
        // Set before the view loads, because viewDidLoad reads the type to pick its texts and the
        // field it shows.
        screen->setUpdateType(type);
        return screen;
      });
  ScreenRegistry::registerClass(LinkmanController::kClassName,
                                ScreenRegistry::plain<LinkmanController>());
}

}  // namespace haldren
