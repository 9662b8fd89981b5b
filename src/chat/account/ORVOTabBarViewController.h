#pragma once
// A tab bar controller of the chat's account screens. No code gives it tabs;
// it reads the last IM user name when it loads and keeps the navigation
// controller's swipe-back gesture off while it is on screen.
#include <string>

#include "platform/ui/controllers/TabBarController.h"

namespace haldren {

class ORVOTabBarViewController : public ui::TabBarController {
 public:
  static constexpr const char* kClassName = "ORVOTabBarViewController";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  const std::string& loginIdentify() const { return loginIdentify_; }
  void setLoginIdentify(std::string identify) { loginIdentify_ = std::move(identify); }

 private:
  std::string loginIdentify_;
};

}  // namespace haldren
