#pragma once
// Storyboards and interface files, as code. A storyboard name maps to a
// factory of its initial screen and factories of screens by identifier; an
// interface-file name maps to a factory of views. Subsystems register theirs
// at start-up; the shell opens "SecKill", "Financing" ... by name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/View.h"

namespace ui {

class Storyboard {
 public:
  using Factory = std::function<ViewControllerPtr()>;

  static void registerStoryboard(const std::string& name, Factory initial,
                                 std::map<std::string, Factory> byIdentifier = {});
  // Adds or replaces one identifier of a registered (or new) storyboard.
  static void registerController(const std::string& storyboard, const std::string& identifier,
                                 Factory factory);
  static bool isRegistered(const std::string& name);
  static void unregisterAll();  // tests

  // nullptr when no storyboard of that name is registered.
  static std::shared_ptr<Storyboard> named(const std::string& name);

  const std::string& name() const { return name_; }
  // A new screen each call (nullptr when there is no factory); the screen
  // remembers the storyboard's name and gets awakeFromNib.
  ViewControllerPtr instantiateInitialViewController() const;
  ViewControllerPtr instantiateViewController(const std::string& identifier) const;

  explicit Storyboard(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
};

class Nib {
 public:
  using Factory = std::function<std::vector<ViewPtr>()>;
  static void registerNib(const std::string& name, Factory factory);
  static void registerView(const std::string& name, std::function<ViewPtr()> factory);
  static bool isRegistered(const std::string& name);
  // The top-level views of the interface file, each given awakeFromNib;
  // empty when not registered.
  static std::vector<ViewPtr> load(const std::string& name);
  static void unregisterAll();
};

}  // namespace ui
