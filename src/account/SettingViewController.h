#pragma once
// The settings screen "设置": the settings list over the whole view. The
// Mine tab opens it by class name with the member's record (`mineModel`)
// and hands it the record object itself.
#include <memory>

#include "account/SettingTableView.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/MineModel.h"

namespace haldren {

class SettingViewController : public BaseViewController, public MineModelHolder {
 public:
  SettingViewController();

  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  void setMineModel(std::shared_ptr<MineModel> model) override;
  const std::shared_ptr<SettingTableView>& tableView() const { return tableView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void _createView();

  std::shared_ptr<MineModel> mineModel_ = std::make_shared<MineModel>();
  std::shared_ptr<SettingTableView> tableView_;
};

}  // namespace haldren
