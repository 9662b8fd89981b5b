#pragma once
// The investment circle, root of the third tab (storyboard "Circle"). A
// logged-in member sees the circle's entries (CircleTableView); a visitor
// sees one picture and nothing else. The login state is read once, when the
// view is built: a login or logout makes a new tab shell, and with it a new
// screen. The tab loads nothing from the server.
#include <memory>

#include "circle/CircleTableView.h"
#include "platform/ui/images/ImageView.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class CircleViewController : public BaseViewController {
 public:
  CircleViewController() = default;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Creates the entries' table and adds it to the view.
  void _createTableView();

  const std::shared_ptr<CircleTableView>& circleTableView() const { return circleTableView_; }
  // The visitor's picture (null for a logged-in member).
  const std::shared_ptr<ui::ImageView>& loggedOutView() const { return loggedOutView_; }
  bool isLogin() const { return isLogin_; }

 private:
  std::shared_ptr<CircleTableView> circleTableView_;
  std::shared_ptr<ui::ImageView> loggedOutView_;
  bool isLogin_ = false;
};

}  // namespace haldren
