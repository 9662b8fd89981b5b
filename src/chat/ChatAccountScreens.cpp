/*
 * Registers the chat account screens by class name: four are built plainly, while the set-detail
 * screen goes through loggedIn, whose factory asks the IM client for its login each time the
 * screen is opened.
 */
#include "chat/ChatAccountScreens.h"

#include "chat/ORVOAlreadyLoginViewController.h"
#include "chat/ORVOLoginViewController.h"
#include "chat/ORVORegisterViewController.h"
#include "chat/ORVOSetDetailViewController.h"
#include "chat/ORVOTabBarViewController.h"
#include "platform/services/Im.h"
#include "shell/ScreenRegistry.h"

namespace haldren {

namespace {

// A screen of the own IM record: only inside an IM login.
template <class Screen>
ScreenRegistry::Factory loggedIn() {
  // The properties are ignored, and the login check runs on each opening rather than once at
  // registration.
  return [](const sys::Value&) -> ui::ViewControllerPtr {
    // Outside an IM login no screen is made and null is returned.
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
}

}  // namespace haldren
