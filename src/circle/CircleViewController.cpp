/*
 * Sets up the circle tab's root screen: the entry table is always created, and a picture covers it
 * when nobody was logged in at load.
 */
#include "circle/CircleViewController.h"

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Screen.h"
#include "shell/start/AppDelegate.h"

namespace haldren {

void CircleViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("圈子");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  // Read only once, at load; nothing here checks it again.
  isLogin_ = AppDelegate::shared()->isLogin();
  _createTableView();

  const ui::Rect screen = ui::Screen::main().bounds();
  if (!isLogin_) {
    circleTableView_->setHidden(true);
    loggedOutView_ =
        std::make_shared<ui::ImageView>(ui::Rect(0, 0, screen.width(), screen.height() - 64 - 50));
    loggedOutView_->setImage(ui::Image::named("圈子未登录.png"));
    view()->addSubview(loggedOutView_);
  }
}

void CircleViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Set each time the screen appears, not only at load.
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void CircleViewController::_createTableView() {
  const ui::Rect screen = ui::Screen::main().bounds();
  circleTableView_ = CircleTableView::make(ui::Rect(0, 0, screen.width(), screen.height() - 50));
  circleTableView_->setBackgroundColor(ui::Color::clear());
  view()->addSubview(circleTableView_);
}

}  // namespace haldren
