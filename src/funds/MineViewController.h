#pragma once
// The Mine tab's root screen (storyboard "Mine"). It owns the login state,
// the member's record `mineModel` (made empty at load, then only filled, and
// shared with the table, the account-funds screen and the settings screen)
// and the three commands that fill it. While a member is logged in, the load
// sends `accountFund` and `fundFlow` (today's rows, for yesterday's profit)
// and every appearance `userInfo` and `accountFund`; the profile answer
// rewrites the session keys `isCheck`, `isSetDrawPswd`, `nickDic`, the avatar
// address and `nickName`. A visitor's tab ("更多") sends nothing.
#include <cstdint>
#include <memory>
#include <optional>

#include "funds/MineTableView.h"
#include "platform/foundation/Value.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/Button.h"
#include "shell/base/BaseViewController.h"
#include "shell/models/MineModel.h"

namespace haldren {

class MineViewController : public BaseViewController {
 public:
  MineViewController() = default;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The login flag as it stood when the view loaded.
  bool isLogin() const { return isLogin_; }
  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }
  const std::shared_ptr<MineTableView>& mineTableView() const { return mineTableView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  const std::shared_ptr<ui::Button>& settingButton() const { return settingButton_; }

  // The settings button: "SettingViewController" by class name, handed the
  // shared record (MineModelHolder) and pushed.
  void setAction();

  // Yesterday's profit in cents: the interest rows (`orderType` 4) of a
  // fund-flow answer, added exactly.
  static std::int64_t interestCents(const std::optional<sys::Value>& answer);

 private:
  void createTableView();
  void createIndicator();
  void creatNavItems(bool isLogin);
  void loadAccountFund();
  void loadFundFlow();
  void loadUserInfo();
  void accountFundAnswered(const std::optional<sys::Value>& answer);
  void fundFlowAnswered(const std::optional<sys::Value>& answer);
  void userInfoAnswered(const std::optional<sys::Value>& answer);
  void userInfoEnded();
  void storeProfile(const sys::Value& record);

  bool isLogin_ = false;
  std::shared_ptr<MineModel> mineModel_;
  std::shared_ptr<MineTableView> mineTableView_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<ui::Button> settingButton_;
};

}  // namespace haldren
