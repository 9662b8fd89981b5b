#pragma once
// The chat's IM login: an IM user name and a password, apart from the
// platform login. "登录" checks both trimmed (the name first), logs in with
// them behind a spinner (the 60-second time-out removes it when the service
// stays silent), and on success remembers the trimmed name under
// "lastUserName", the name as typed under "userName", and announces
// "updateUserInfo"; the screen
// stays. An error shows the service's text for it. "注册" opens the IM
// registration. The back button shows only when an IM user logged in here
// before. The password is never stored.
#include <memory>

#include "chat/account/ORVOAccountViewController.h"

namespace haldren {

class ORVOLoginViewController : public ORVOAccountViewController {
 public:
  static constexpr const char* kClassName = "ORVOLoginViewController";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void loginBtnClick();
  void registerBtnClick();
  void backClick();
  // The check before a login: whether both trimmed texts are given; shows
  // why not.
  bool checkValidUsername(const std::string& userName, const std::string& password);

  const std::shared_ptr<ui::TextField>& usernameTextField() const { return usernameTextField_; }
  const std::shared_ptr<ui::TextField>& passwordTextField() const { return passwordTextField_; }
  const std::shared_ptr<ui::Label>& userNameLine() const { return userNameLine_; }
  const std::shared_ptr<ui::Label>& passwordLine() const { return passwordLine_; }
  const std::shared_ptr<ui::Button>& loginBtn() const { return loginBtn_; }
  const std::shared_ptr<ui::Button>& registerBtn() const { return registerBtn_; }
  const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }

 private:
  void layoutAllView();

  std::shared_ptr<ui::TextField> usernameTextField_;
  std::shared_ptr<ui::TextField> passwordTextField_;
  std::shared_ptr<ui::Label> userNameLine_;
  std::shared_ptr<ui::Label> passwordLine_;
  std::shared_ptr<ui::Button> loginBtn_;
  std::shared_ptr<ui::Button> registerBtn_;
  std::shared_ptr<ui::Button> backButton_;
};

}  // namespace haldren
