#pragma once
// Screens by class name, as the platform creates a class from its name. The
// shell opens screens of subsystems it does not link (the push targets)
// through here; the client registers every factory at start-up
// (haldren::registerScreens).
#include <functional>
#include <string>

#include "platform/ui/ViewController.h"

namespace haldren {

class ScreenRegistry {
 public:
  using Factory = std::function<ui::ViewControllerPtr()>;

  // Adds or replaces the factory of `className`.
  static void registerClass(const std::string& className, Factory factory);
  static bool isRegistered(const std::string& className);
  // A new screen made with its plain init, or nullptr when the class is not
  // registered.
  static ui::ViewControllerPtr create(const std::string& className);
  static void unregisterAll();  // tests
};

}  // namespace haldren
