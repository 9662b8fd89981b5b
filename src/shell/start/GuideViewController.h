#pragma once
// The first-run guide: four full-screen pictures "理财1.png" to "理财4.png"
// side by side in a paging scroll view; the last page holds the button
// "立即体验", which makes a new tab shell the window's root.
#include <memory>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/ScrollView.h"

namespace haldren {

class GuideViewController : public ui::ViewController {
 public:
  GuideViewController() = default;

  void viewDidLoad() override;
  // "立即体验".
  void buttonAction();

  const std::shared_ptr<ui::ScrollView>& scroll() const { return scroll_; }
  const std::shared_ptr<ui::Button>& startButton() const { return startButton_; }

  static ui::Color buttonColor() { return ui::Color::rgb(0.36, 0.83, 0.63, 1); }

 private:
  std::shared_ptr<ui::ScrollView> scroll_;
  std::shared_ptr<ui::Button> startButton_;
};

}  // namespace haldren
