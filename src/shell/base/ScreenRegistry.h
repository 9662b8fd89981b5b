#pragma once
// Screens by class name, as the platform creates a class from its name. A
// lower subsystem opens a higher one's screen through here (the shell's push
// targets, the Mine tab's grid, the circle's member pages), handing over the
// properties its opener sets as one object:
//
//   ScreenRegistry::create("ProjectDetailViewController",
//                          {{"projectId", 12}, {"projectType", 1}});
//
// Each subsystem registers its own screens (`registerAccountScreens`, ...);
// the client calls them all at start-up (haldren::registerScreens). A
// factory reads what it needs from the properties and ignores the rest.
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/controllers/ViewController.h"

namespace haldren {

class ScreenRegistry {
 public:
  // `properties` is an object (possibly empty) of what the opener sets.
  using Factory = std::function<ui::ViewControllerPtr(const sys::Value& properties)>;

  // Adds or replaces the factory of `className`.
  static void registerClass(const std::string& className, Factory factory);
  static bool isRegistered(const std::string& className);
  // A new screen with `properties` set, or nullptr when the class is not
  // registered (the caller shows or logs that; it never opens a blank).
  static ui::ViewControllerPtr create(const std::string& className,
                                      const sys::Value& properties = sys::Value::object());
  static void unregisterAll();  // tests

  // The classes asked for since the last call that were not registered
  // (the most recent few), for the front end to say so; emptied by the call.
  static std::vector<std::string> takeMissing();

  // A factory for a screen whose plain constructor is all it needs.
  template <class Screen>
  static Factory plain() {
    return [](const sys::Value&) { return std::make_shared<Screen>(); };
  }
};

}  // namespace haldren
