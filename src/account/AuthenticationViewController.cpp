/*
 * Hosts the account page's table and keeps a single MineModel shared between the screen and its
 * table. The model may be set before or after the view loads: before loading, the table picks it
 * up when it is built.
 */
#include "account/AuthenticationViewController.h"

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"

namespace haldren {

AuthenticationViewController::AuthenticationViewController() {
  setTitle("设置");
}

void AuthenticationViewController::setMineModel(std::shared_ptr<MineModel> model) {
  // A null model is replaced with an empty one, so the table never receives null.
  mineModel_ = model ? std::move(model) : std::make_shared<MineModel>();
  if (tableView_) tableView_->setMineModel(mineModel_);
}

void AuthenticationViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navigationItem()->setBackBarButtonItem(
      std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItemStyle::Plain));
  tableView_ = std::make_shared<AuthenticationTableView>(view()->bounds());
  tableView_->setMineModel(mineModel_);
  view()->addSubview(tableView_);
}

void AuthenticationViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The bar is made opaque each time the page appears, and the rows reload so that values changed
  // on pushed screens show.
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  tableView_->reloadData();
}

}  // namespace haldren
