#include "account/SettingViewController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"

namespace haldren {

SettingViewController::SettingViewController() {
  setTitle("设置");
  setHidesBottomBarWhenPushed(true);
}

void SettingViewController::setMineModel(std::shared_ptr<MineModel> model) {
  mineModel_ = model ? std::move(model) : std::make_shared<MineModel>();
  if (tableView_) tableView_->setMineModel(mineModel_);
}

void SettingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  _createView();
}

void SettingViewController::_createView() {
  const ui::Rect screen = ui::Screen::main().bounds();
  tableView_ = PZBaseTableView::create<SettingTableView>(
      ui::Rect(0, 0, screen.width(), screen.height() - 64), ui::TableViewStyle::Grouped);
  tableView_->setMineModel(mineModel_);
  // Taken once: a later login replaces the whole shell, this screen with it.
  tableView_->setIsLogin(AppDelegate::shared()->isLogin());
  view()->addSubview(tableView_);
}

void SettingViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  if (tableView_) tableView_->reloadData();
}

}  // namespace haldren
