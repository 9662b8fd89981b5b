#pragma once
// The settings list: the profile row (avatar, nickname, badges), the login
// and payment passwords and the bank cards, the version, then the rating,
// feedback, help and about rows, and the logout button in the last footer.
//
// Rows that need a login ask a member who is not logged in to log in first
// ("未登录"); the version, rating, feedback, help and about rows need none.
// The store's page and its review page open outside the app, at the
// addresses of the settings.
//
// Logout always ends the session on the device once `loginOut` has been
// answered or has failed: `token` "" and `userId` 0, the IM logout, a new
// tab shell. The server's answer is only logged; a member on an expired
// session or without a network can still log out.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "shell/MineModel.h"
#include "shell/PZBaseTableView.h"

namespace haldren {

class BaseSettingCell;

class SettingTableView : public PZBaseTableView, public ui::AlertViewDelegate {
 public:
  static constexpr const char* kVersion = "1.2.0";
  static constexpr const char* kNotLoggedIn = "未登录";
  static constexpr const char* kNotLoggedInMessage = "您尚未登录，无法执行此操作，请先登录";
  static constexpr const char* kLogoutMessage =
      "退出后不会删除任何历史数据，下次登录依然可以使用本帐号";
  static constexpr long kLogoutAlertTag = 100;
  static constexpr long kLoginAlertTag = 101;

  using PZBaseTableView::PZBaseTableView;
  // Rows, targets and the logout indicator (made through create()).
  void createViews() override;

  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  void setMineModel(std::shared_ptr<MineModel> model) { mineModel_ = std::move(model); }
  bool isLogin() const { return isLogin_; }
  void setIsLogin(bool isLogin) { isLogin_ = isLogin; }
  // Targets of rows 1 to 3 of the last section: class name and title.
  const std::vector<std::pair<std::string, std::string>>& controllerList() const {
    return controllerList_;
  }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  const std::shared_ptr<ui::Button>& logoutButton() const { return logoutButton_; }

  // The badges of the profile row, in order: "phone.png", then "people.png"
  // for isCheck 49, then "lock.png" for isSetDrawPswd 1.
  static std::vector<std::string> badgesFor(const MineModel* model);

  long numberOfSections(ui::TableView&) override { return 4; }
  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  std::optional<double> heightForFooterInSection(ui::TableView&, long section) override;
  ui::ViewPtr viewForFooterInSection(ui::TableView&, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  // The logout button.
  void signOut();
  // Sends `loginOut` and ends the session on the device.
  void logOutAction();
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

 private:
  void configureProfile(BaseSettingCell& cell);
  void showLoginAlert();
  void push(const ui::ViewControllerPtr& screen);
  void pushByName(const std::string& className, const sys::Value& properties);
  void endSession();

  std::shared_ptr<MineModel> mineModel_;
  bool isLogin_ = false;
  std::vector<std::pair<std::string, std::string>> controllerList_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<ui::Button> logoutButton_;
};

}  // namespace haldren
