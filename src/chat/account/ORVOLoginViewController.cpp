/*
 * Lays out the IM login form on the shared account screen base and runs the login against the IM
 * client. viewDidLoad builds the fields once through layoutAllView, and viewWillAppear clears both
 * texts each time the screen shows. loginBtnClick trims the texts, checks them through
 * checkValidUsername, then starts the spinner and the shared time-out before calling the client.
 * The callback holds the screen only weakly and stops the time-out before anything else. It writes
 * the remembered names even when the screen has gone; only hiding the spinner and showing a
 * message need the screen.
 */
#include "chat/account/ORVOLoginViewController.h"

#include "chat/account/ORVOTimeOutManager.h"
#include "chat/common/ORVOStringUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

void ORVOLoginViewController::viewDidLoad() {
  ORVOAccountViewController::viewDidLoad();
  sys::Log::write("Action - viewDidLoad");
  layoutAllView();
  observeDBMigrateFinish();
}

void ORVOLoginViewController::layoutAllView() {
  setupAccountNavigationBar();
  // lastUserName() is used as a truth test: only a remembered IM name gives the custom "返回"
  // button, which pops this screen.
  if (lastUserName()) {
    backButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, 44, 44));
    backButton_->setTitle("返回");
    backButton_->addTarget(this, &ORVOLoginViewController::backClick,
                           ui::ControlEvent::TouchUpInside);
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(backButton_));
  } else {
    // Nobody logged in here before: there is nothing to go back to.
    navigationItem()->setHidesBackButton(true);
  }
  view()->setBackgroundColor(ui::Color::whiteColor());
  // The y offsets stack the form: a field at 40, its line at 84, a field at 94, its line at 138,
  // then the buttons at 168 and 222. Moving one row means moving every row under it. The third
  // argument is true only for the password field.
  usernameTextField_ = addField(40, "请输入用户名", false);
  userNameLine_ = addLine(84);
  passwordTextField_ = addField(94, "请输入密码", true);
  passwordLine_ = addLine(138);
  loginBtn_ = addButton(168, "登录");
  loginBtn_->setBackgroundColor(ui::Color::rgb255(111, 214, 107));
  loginBtn_->addTarget(this, &ORVOLoginViewController::loginBtnClick,
                       ui::ControlEvent::TouchUpInside);
  registerBtn_ = addOpenRegistrationButton(222);
  // The keyboard opens on the name field as soon as the form exists.
  usernameTextField_->becomeFirstResponder();
}

void ORVOLoginViewController::viewWillAppear(bool animated) {
  ORVOAccountViewController::viewWillAppear(animated);
  // Both texts are cleared on each appearance, so a password typed earlier does not stay in the
  // form after leaving and coming back.
  usernameTextField_->setText("");
  passwordTextField_->setText("");
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false);
}

void ORVOLoginViewController::backClick() {
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

void ORVOLoginViewController::registerBtnClick() {
  openRegistration();
}

bool ORVOLoginViewController::checkValidUsername(const std::string& userName,
                                                 const std::string& password) {
  // The name is checked before the password, so with both empty only kEmptyUserName shows. The HUD
  // is hidden first, so a spinner still on the view does not cover the message.
  const char* problem = userName.empty()   ? kEmptyUserName
                        : password.empty() ? kEmptyPassword
                                           : nullptr;
  if (!problem) return true;
  ui::ProgressHUD::hideHUDForView(view(), true);
  ProgressIndicator::showMessage(problem, view());
  return false;
}

void ORVOLoginViewController::loginBtnClick() {
  sys::Log::write("Action - loginBtnClick");
  usernameTextField_->resignFirstResponder();
  passwordTextField_->resignFirstResponder();
  // The untrimmed text is kept apart from the trimmed one because the callback stores both of
  // them.
  const std::string typedUserName = usernameTextField_->text();
  const std::string userName = trimmed(typedUserName);
  const std::string password = trimmed(passwordTextField_->text());
  // A name or password of only spaces trims to empty and stops here, before any spinner or timer
  // starts.
  if (!checkValidUsername(userName, password)) return;

  ProgressIndicator::showMessageToView(kLoggingIn, view());
  // The time-out runs from here until the first line of the callback, whatever the outcome of the
  // login.
  ORVOTimeOutManager::ins().startTimerWithVC(
      std::static_pointer_cast<ui::ViewController>(shared_from_this()));
  // Only a weak reference goes into the callback, so a screen closed during the request is not
  // kept alive by it.
  auto weak = weakAccountSelf();
  services::Im::client().login(
      userName, password,
      [weak, userName, typedUserName](const std::optional<services::ChatUser>&,
                                      const std::optional<services::ImError>& error) {
        ORVOTimeOutManager::ins().stopTimer();
        auto self = weak.lock();
        if (error) {
          // On an error with the screen already gone there is nothing to show, so the callback
          // returns quietly.
          if (!self) return;
          ProgressIndicator::hideAll(self->view(), true);
          ProgressIndicator::showMessage(ORVOStringUtils::errorText(*error), self->view());
          return;
        }
        // The login took effect even when the screen is gone by now. The
        // name that logs in again is the trimmed one; "userName" keeps the
        // name as it was typed. The password is never stored.
        auto& defaults = sys::UserDefaults::standard();
        defaults.setString(kLastUserNameKey, userName);
        // On success the spinner is hidden without animation, unlike the animated hide on an
        // error.
        if (self) ProgressIndicator::hideAll(self->view(), false);
        // The notification is posted after kLastUserNameKey is written, so a listener reading that
        // key finds the new name; kUserNameKey is written only after the post.
        sys::NotificationCenter::standard().post(kUpdateUserInfoNotification);
        defaults.setString(kUserNameKey, typedUserName);
      });
}

}  // namespace haldren
