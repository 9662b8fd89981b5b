#pragma once
// The navigation controller of the four tabs: a translucent bar with the
// picture "顶部.png" and grey (white 0.3255) title and tint.
#include <memory>

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Storyboard.h"

namespace haldren {

class PZNavigationController : public ui::NavigationController {
 public:
  PZNavigationController() = default;
  explicit PZNavigationController(const ui::ViewControllerPtr& root)
      : ui::NavigationController(root) {}

  void viewDidLoad() override;

  static ui::Color barTextColor() { return ui::Color::white(0.3255); }
};

// A tab's storyboard: its root screen inside the tabs' navigation controller.
template <class Root>
ui::Storyboard::Factory tabStoryboard() {
  return [] { return std::make_shared<PZNavigationController>(std::make_shared<Root>()); };
}

}  // namespace haldren
