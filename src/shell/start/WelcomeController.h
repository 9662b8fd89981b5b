#pragma once
// The welcome pages ("欢迎页"), opened from the Mine tab of a visitor: the
// guide's four pictures in a paging scroll view, drawn from 64 points above
// the top so they also fill the area behind the translucent bar. A tap
// anywhere hides or shows the navigation bar. It never routes push messages.
#include <memory>

#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/lists/ScrollView.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class WelcomeController : public BaseViewController {
 public:
  WelcomeController() = default;

  void viewDidLoad() override;
  // Makes the bar translucent; does not register for push routing.
  void viewWillAppear(bool animated) override;
  void tapAction();

  const std::shared_ptr<ui::ScrollView>& scroll() const { return scroll_; }
  const std::shared_ptr<ui::TapGestureRecognizer>& tap() const { return tap_; }

 private:
  std::shared_ptr<ui::ScrollView> scroll_;
  std::shared_ptr<ui::TapGestureRecognizer> tap_;
};

}  // namespace haldren
