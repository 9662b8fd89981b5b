#include "account/AuthenticationViewController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"

namespace haldren {

AuthenticationViewController::AuthenticationViewController() {
  setTitle("设置");
}

void AuthenticationViewController::setMineModel(std::shared_ptr<MineModel> model) {
  mineModel_ = model ? std::move(model) : std::make_shared<MineModel>();
  if (tableView_) tableView_->setMineModel(mineModel_);
}

void AuthenticationViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  _createView();
}

void AuthenticationViewController::_createView() {
  tableView_ =
      std::make_shared<AuthenticationTableView>(view()->bounds(), ui::TableViewStyle::Grouped);
  tableView_->setMineModel(mineModel_);
  view()->addSubview(tableView_);
}

void AuthenticationViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  if (tableView_) tableView_->reloadData();
}

}  // namespace haldren
