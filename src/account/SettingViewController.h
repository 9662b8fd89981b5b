#pragma once
// The settings screen, opened from the Mine tab with the member's record
// (shared with the Mine tab, so its later answers show here too).
#include <memory>

#include "account/SettingTableView.h"
#include "shell/BaseViewController.h"
#include "shell/MineModel.h"

namespace haldren {

class SettingViewController : public BaseViewController, public MineModelHolder {
 public:
  SettingViewController();

  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  void setMineModel(std::shared_ptr<MineModel> model) override;
  const std::shared_ptr<SettingTableView>& tableView() const { return tableView_; }

  void viewDidLoad() override;
  // The bar turns opaque and the list reloads, so a changed nickname or
  // avatar shows on return.
  void viewWillAppear(bool animated) override;

 private:
  void _createView();

  std::shared_ptr<MineModel> mineModel_ = std::make_shared<MineModel>();
  std::shared_ptr<SettingTableView> tableView_;
};

}  // namespace haldren
