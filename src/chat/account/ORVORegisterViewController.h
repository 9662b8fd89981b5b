#pragma once
// The chat's IM registration: a user name and a password. "注册" refuses a
// field left empty as typed (the keyboard stays), then one that is blank once
// trimmed (the password first); registers the trimmed name with the trimmed
// password (the 60-second time-out guards the wait), logs the new user in at
// once, remembers the trimmed name ("userName", "lastUserName") and opens the
// nickname and avatar set-up. An error at either step shows the service's
// text for it and keeps the screen. The password is never stored.
#include <memory>

#include "chat/account/ORVOAccountViewController.h"

namespace haldren {

class ORVORegisterViewController : public ORVOAccountViewController {
 public:
  static constexpr const char* kClassName = "ORVORegisterViewController";
  static constexpr const char* kRegistering = "正在注册";
  static constexpr const char* kRegistered = "注册成功";

  void viewDidLoad() override;

  void registerBtnClick();
  void doBack();
  // The check of the trimmed texts: the password first.
  bool checkValidUsername(const std::string& userName, const std::string& password);

  const std::shared_ptr<ui::TextField>& usernameTextField() const { return usernameTextField_; }
  const std::shared_ptr<ui::TextField>& passwordTextField() const { return passwordTextField_; }
  const std::shared_ptr<ui::Button>& registerBtn() const { return registerBtn_; }

 private:
  void setupNavigationBar();
  void loginAfterRegistration(const std::string& userName, const std::string& password);

  std::shared_ptr<ui::TextField> usernameTextField_;
  std::shared_ptr<ui::TextField> passwordTextField_;
  std::shared_ptr<ui::Button> registerBtn_;
};

}  // namespace haldren
