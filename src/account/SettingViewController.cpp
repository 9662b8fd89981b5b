/*
 * Hosts a SettingTableView sized to the screen below the navigation bar and keeps it in step with
 * the member record. The table is built in viewDidLoad from the record and the app's login flag,
 * and it is reloaded on each viewWillAppear.
 */
#include "account/SettingViewController.h"

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Screen.h"
#include "shell/start/AppDelegate.h"

namespace haldren {

SettingViewController::SettingViewController() {
  setTitle("设置");
  setHidesBottomBarWhenPushed(true);
}

void SettingViewController::setMineModel(std::shared_ptr<MineModel> model) {
  // A null record becomes an empty one; if the table is already built, it gets the same object.
  mineModel_ = model ? std::move(model) : std::make_shared<MineModel>();
  if (tableView_) tableView_->setMineModel(mineModel_);
}

void SettingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navigationItem()->setBackBarButtonItem(
      std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItemStyle::Plain));
  _createView();
}

void SettingViewController::_createView() {
  const ui::Rect screen = ui::Screen::main().bounds();
  tableView_ =
      std::make_shared<SettingTableView>(ui::Rect(0, 0, screen.width(), screen.height() - 64));
  tableView_->setMineModel(mineModel_);
  tableView_->setIsLogin(AppDelegate::shared()->isLogin());
  view()->addSubview(tableView_);
}

void SettingViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  // Reloading rebuilds the profile row, which reads the nickname and avatar from user defaults
  // again.
  tableView_->reloadData();
}

}  // namespace haldren
