#pragma once
// The settings list: the profile row, the two passwords and the bank
// cards, the version, and the rating, feedback, help and about rows, with
// the logout button under the last section. Rows that need a member ask a
// logged-out one to log in ("未登录").
//
// Logout always ends the session on the device: `loginOut` is sent with
// the stored token, and whatever it answers (or when it cannot reach the
// server) `token` becomes "" and `userId` 0, the IM client logs out, the
// login flag drops and a new tab shell replaces the window's root. The
// answer is only logged: a member on an expired session or without a
// network could otherwise never log out.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "shell/base/PZBaseTableView.h"
#include "shell/models/MineModel.h"

namespace haldren {

class SettingTableView : public PZBaseTableView, public ui::AlertViewDelegate {
 public:
  static constexpr long kLogoutAlertTag = 100;

  explicit SettingTableView(const ui::Rect& frame);

  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  void setMineModel(std::shared_ptr<MineModel> model) { mineModel_ = std::move(model); }
  bool isLogin() const { return isLogin_; }
  void setIsLogin(bool isLogin) { isLogin_ = isLogin; }
  // Targets of rows 1 to 3 of the last section: (screen class, title).
  const std::vector<std::pair<std::string, std::string>>& controllerList() const {
    return controllerList_;
  }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  const std::shared_ptr<ui::Button>& logoutButton() const { return logoutButton_; }

  long numberOfSections(ui::TableView&) override { return 4; }
  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  std::optional<double> heightForFooterInSection(ui::TableView&, long section) override;
  ui::ViewPtr viewForFooterInSection(ui::TableView&, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  void signOut();
  void logOutAction();
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

  // The "未登录" alert.
  void showLoginAlert();

 private:
  void push(const ui::ViewControllerPtr& screen);
  void pushClass(const std::string& className, const sys::Value& properties);
  void endSession();

  std::shared_ptr<MineModel> mineModel_;
  bool isLogin_ = false;
  std::vector<std::pair<std::string, std::string>> controllerList_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<ui::Button> logoutButton_;
  std::shared_ptr<ui::View> logoutFooter_;
};

}  // namespace haldren
