/*
 * Builds the IM registration form, and once the account exists, logs into it and moves on to the
 * detail setup screen. registerBtnClick checks the raw texts, then the trimmed ones, and calls
 * registerUser. Its callback hands the same trimmed name and password to loginAfterRegistration,
 * which starts a second time-out and the login. Each callback stops the shared time-out first and
 * holds the screen only weakly. A successful login writes the remembered names even when the
 * screen has gone.
 */
#include "chat/account/ORVORegisterViewController.h"

#include "chat/account/ORVOSetDetailViewController.h"
#include "chat/account/ORVOTimeOutManager.h"
#include "chat/common/ORVOStringUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

void ORVORegisterViewController::viewDidLoad() {
  ORVOAccountViewController::viewDidLoad();
  sys::Log::write("Action - viewDidLoad");
  view()->setBackgroundColor(ui::Color::whiteColor());
  // Unlike on the login screen, the back button is always shown here.
  setupNavigationBar();
  usernameTextField_ = addField(40, "请输入用户名", false);
  // The lines are not kept; nothing changes them after layout.
  addLine(84);
  passwordTextField_ = addField(94, "请输入密码", true);
  addLine(138);
  registerBtn_ = addButton(168, "注册");
  registerBtn_->setBackgroundColor(ui::Color::rgb255(111, 214, 107));
  registerBtn_->addTarget(this, &ORVORegisterViewController::registerBtnClick,
                          ui::ControlEvent::TouchUpInside);
  usernameTextField_->becomeFirstResponder();
}

void ORVORegisterViewController::setupNavigationBar() {
  setupAccountNavigationBar();
  auto back = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, 44, 44));
  back->setTitle("返回");
  back->addTarget(this, &ORVORegisterViewController::doBack, ui::ControlEvent::TouchUpInside);
  navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
}

void ORVORegisterViewController::doBack() {
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

bool ORVORegisterViewController::checkValidUsername(const std::string& userName,
                                                    const std::string& password) {
  // Here the password is checked before the name, so with both trimmed to empty only
  // kEmptyPassword shows.
  const char* problem = password.empty()   ? kEmptyPassword
                        : userName.empty() ? kEmptyUserName
                                           : nullptr;
  if (!problem) return true;
  ui::ProgressHUD::hideHUDForView(view(), true);
  ProgressIndicator::showMessage(problem, view());
  return false;
}

void ORVORegisterViewController::registerBtnClick() {
  sys::Log::write("Action - registerBtnClick");
  // These raw checks run before the keyboard is dismissed. A text of only spaces passes them and
  // is caught after trimming by checkValidUsername.
  if (usernameTextField_->text().empty()) {
    ProgressIndicator::showMessage(kEmptyUserName, view());
    return;
  }
  if (passwordTextField_->text().empty()) {
    ProgressIndicator::showMessage(kEmptyPassword, view());
    return;
  }
  usernameTextField_->resignFirstResponder();
  passwordTextField_->resignFirstResponder();
  const std::string userName = trimmed(usernameTextField_->text());
  const std::string password = trimmed(passwordTextField_->text());
  if (!checkValidUsername(userName, password)) return;

  ProgressIndicator::showMessage(kRegistering, view());
  ORVOTimeOutManager::ins().startTimerWithVC(
      std::static_pointer_cast<ui::ViewController>(shared_from_this()));
  std::weak_ptr<ORVORegisterViewController> weakSelf =
      std::static_pointer_cast<ORVORegisterViewController>(shared_from_this());
  // The trimmed password is captured, so the login that follows uses exactly what was registered.
  services::Im::client().registerUser(
      userName, password,
      [weakSelf, userName, password](const std::optional<services::ChatUser>&,
                                     const std::optional<services::ImError>& error) {
        ORVOTimeOutManager::ins().stopTimer();
        auto self = weakSelf.lock();
        // A screen closed before the answer skips the login that would follow, even when
        // registration succeeded.
        if (!self) return;
        // The spinner is hidden before either message, so it does not cover the message.
        ui::ProgressHUD::hideHUDForView(self->view(), true);
        if (error) {
          ProgressIndicator::showMessage(ORVOStringUtils::errorText(*error), self->view());
          return;
        }
        // kRegistered is shown and the login starts at once, under a new time-out of its own.
        ProgressIndicator::showMessage(kRegistered, self->view());
        self->loginAfterRegistration(userName, password);
      });
}

void ORVORegisterViewController::loginAfterRegistration(const std::string& userName,
                                                        const std::string& password) {
  ORVOTimeOutManager::ins().startTimerWithVC(
      std::static_pointer_cast<ui::ViewController>(shared_from_this()));
  std::weak_ptr<ORVORegisterViewController> weakSelf =
      std::static_pointer_cast<ORVORegisterViewController>(shared_from_this());
  services::Im::client().login(
      userName, password,
      [weakSelf, userName](const std::optional<services::ChatUser>&,
                           const std::optional<services::ImError>& error) {
        ORVOTimeOutManager::ins().stopTimer();
        auto self = weakSelf.lock();
        if (error) {
          // The service's error description is logged before any check that the screen still
          // exists.
          sys::Log::write("login fail error  " + error->description);
          if (!self) return;
          ProgressIndicator::hideAll(self->view(), true);
          ProgressIndicator::showMessage(ORVOStringUtils::errorText(*error), self->view());
          return;
        }
        // The login took effect even when the screen is gone by now.
        auto& defaults = sys::UserDefaults::standard();
        // Both keys get the trimmed name. The login screen instead stores the text as typed under
        // kUserNameKey.
        defaults.setString(kUserNameKey, userName);
        defaults.setString(kLastUserNameKey, userName);
        if (!self) return;
        ProgressIndicator::hideAll(self->view(), true);
        if (auto navigation = self->navigationController()) {
          // A new ORVOSetDetailViewController is pushed on top of this form, so going back from it
          // returns here.
          navigation->pushViewController(std::make_shared<ORVOSetDetailViewController>(), true);
        }
        ProgressIndicator::hideAll(self->view(), true);
      });
}

}  // namespace haldren
