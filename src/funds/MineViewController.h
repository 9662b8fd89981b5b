#pragma once
// The Mine tab's root screen (storyboard "Mine"). For now it shows the
// visitor's form while nobody is logged in: title "更多", rows "关于Haldren",
// "欢迎页", "联系我们" and "帮助中心", and the button "登录", each pushing its
// screen with the bottom bar hidden. A logged-in member sees an empty page
// with the settings button until the fund overview comes with the funds.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "shell/BaseViewController.h"
#include "shell/MineModel.h"

namespace haldren {

class MineViewController : public BaseViewController {
 public:
  MineViewController() = default;

  void viewDidLoad() override;

  // The login flag as it stood when the view loaded.
  bool isLogin() const { return isLogin_; }
  // The member's record, made empty at load and handed on by reference.
  const std::shared_ptr<MineModel>& mineModel() const { return mineModel_; }

  // The settings button: the storyboard screen "SettingViewController".
  void setAction();
  // The visitor's rows and button.
  void aboutAction();
  void welcomeAction();
  void contactAction();
  void helpAction();
  void loginAction();

  const std::vector<std::shared_ptr<ui::Button>>& visitorRows() const { return rows_; }
  const std::shared_ptr<ui::Button>& loginButton() const { return loginButton_; }
  const std::shared_ptr<ui::Button>& settingButton() const { return settingButton_; }

  static ui::Color loginButtonColor() { return ui::Color::rgb(0.9843, 0.3019, 0.3255, 1); }

 private:
  void buildVisitorForm();
  void push(const ui::ViewControllerPtr& screen);
  void pushByName(const std::string& className);

  bool isLogin_ = false;
  std::shared_ptr<MineModel> mineModel_;
  std::vector<std::shared_ptr<ui::Button>> rows_;
  std::shared_ptr<ui::Button> loginButton_;
  std::shared_ptr<ui::Button> settingButton_;
};

}  // namespace haldren
