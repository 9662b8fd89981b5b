#pragma once
// The account page "设置" opened from the settings list's profile row:
// avatar, nickname, mobile number and real-name state.
#include <memory>

#include "account/AuthenticationTableView.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/MineModel.h"

namespace haldren {

class AuthenticationViewController : public BaseViewController, public MineModelHolder {
 public:
  AuthenticationViewController();

  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  void setMineModel(std::shared_ptr<MineModel> model) override;
  const std::shared_ptr<AuthenticationTableView>& tableView() const { return tableView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  std::shared_ptr<MineModel> mineModel_ = std::make_shared<MineModel>();
  std::shared_ptr<AuthenticationTableView> tableView_;
};

}  // namespace haldren
