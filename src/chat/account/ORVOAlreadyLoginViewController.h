#pragma once
// Logging the last IM user in again: the user-name button shows the name
// stored under "lastUserName", and only the password is asked. "登录" refuses
// an empty password (one of blanks goes, trimmed), logs in behind a spinner
// guarded by the 60-second time-out, and on success stops the time-out,
// remembers the name again and announces "updateUserInfo"; a refusal only
// takes the spinner away. The user-name button and "注册" open the login and the
// registration. Without a stored name there is nobody to log in again: the
// screen gives its place to the login screen.
#include <memory>

#include "chat/account/ORVOAccountViewController.h"

namespace haldren {

class ORVOAlreadyLoginViewController : public ORVOAccountViewController {
 public:
  static constexpr const char* kClassName = "ORVOAlreadyLoginViewController";

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void loginBtnClick();
  void registerBtnClick();
  void userSwitchingBtnClick();

  const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
  const std::shared_ptr<ui::Button>& loginBtn() const { return loginBtn_; }
  const std::shared_ptr<ui::Button>& userName() const { return userName_; }

 private:
  // Puts the login screen in this screen's place on the stack.
  void replaceWithLogin();

  std::shared_ptr<ui::TextField> passwordField_;
  std::shared_ptr<ui::Button> loginBtn_;
  std::shared_ptr<ui::Button> userName_;
  std::shared_ptr<ui::Button> registerBtn_;
};

}  // namespace haldren
