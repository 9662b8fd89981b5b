#pragma once
// The one list of resets of the process-wide services. Each service that
// keeps state for the whole process (registries, installed clients, caches,
// the toolkit's singletons, the loop and the clocks) registers, in its own
// source file, how to forget it; test fixtures run the list between tests.
// A service added later is then reset by being written, not by someone
// remembering to add it to every fixture.
//
//   // in the service's .cpp
//   const sys::ResetRegistration reset("image loader", sys::ResetStage::toolkit,
//                                      [] { ImageLoader::shared().reset(); });
//
// Resets run by stage, then in registration order within a stage: what is
// on screen goes first (its teardown may still call services), the loop and
// the clocks last (dropping whatever the others posted). The app never runs
// the list.
#include <functional>
#include <string>
#include <vector>

namespace sys {

enum class ResetStage {
  presented = 0,   // alerts, sheets, menus over the screens
  screens = 1,     // windows and the application
  toolkit = 2,     // keyboard, animations, registries of the toolkit, caches
  services = 3,    // outside clients, the screen registry
  foundation = 4,  // notifications, settings, log, calendar clock, run loop
};

class ResetList {
 public:
  using Reset = std::function<void()>;
  static void add(std::string name, ResetStage stage, Reset reset);
  // Runs every reset once, by stage.
  static void runAll();
  // The registered names, in the order they run.
  static std::vector<std::string> names();
};

// Registers a reset when the service's object file is part of the program.
struct ResetRegistration {
  ResetRegistration(std::string name, ResetStage stage, ResetList::Reset reset) {
    ResetList::add(std::move(name), stage, std::move(reset));
  }
};

}  // namespace sys
