/*
 * The layout is stacked from the base builders: the name button at y 30, the password at 94, a
 * line at 138, "登录" at 168 and "注册" at 222. Each appearance checks the stored name again. The
 * login completion holds only a weak reference, so storing the name and posting "updateUserInfo"
 * happen even if the screen has closed. The time-out is armed with this screen before the request
 * and stopped only on success.
 */
#include "chat/account/ORVOAlreadyLoginViewController.h"

#include "chat/account/ORVOLoginViewController.h"
#include "chat/account/ORVOTimeOutManager.h"
#include "chat/common/ORVOStringUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

void ORVOAlreadyLoginViewController::viewDidLoad() {
  ORVOAccountViewController::viewDidLoad();
  sys::Log::write("Action - viewDidLoad");
  view()->setBackgroundColor(ui::Color::whiteColor());
  setupAccountNavigationBar();
  const double width = ui::Screen::main().bounds().width();
  userName_ =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(20, 30, width - 40, 44));
  // Empty when no name is stored. viewDidAppear then gives the screen's place to the login screen.
  userName_->setTitle(lastUserName().value_or(""));
  userName_->setTitleColor(ui::Color::rgb255(45, 45, 45));
  userName_->addTarget(this, &ORVOAlreadyLoginViewController::userSwitchingBtnClick,
                       ui::ControlEvent::TouchUpInside);
  view()->addSubview(userName_);
  passwordField_ = addField(94, "请输入密码", true);
  addLine(138);
  loginBtn_ = addButton(168, "登录");
  loginBtn_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  loginBtn_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Highlighted);
  loginBtn_->setBackgroundColor(ui::Color::rgb255(111, 214, 107));
  loginBtn_->addTarget(this, &ORVOAlreadyLoginViewController::loginBtnClick,
                       ui::ControlEvent::TouchUpInside);
  registerBtn_ = addOpenRegistrationButton(222);
  passwordField_->becomeFirstResponder();
  observeDBMigrateFinish();
}

void ORVOAlreadyLoginViewController::viewDidAppear(bool animated) {
  ORVOAccountViewController::viewDidAppear(animated);
  // Runs on every appearance, so a name removed while another screen covered this one also leads
  // to the replacement.
  if (!lastUserName()) replaceWithLogin();
}

void ORVOAlreadyLoginViewController::replaceWithLogin() {
  auto navigation = navigationController();
  if (!navigation) return;
  // Kept alive until the stack no longer holds this screen.
  auto keep = shared_from_this();
  auto stack = navigation->viewControllers();
  auto login = std::make_shared<ORVOLoginViewController>();
  // Every occurrence of this screen is swapped in place, without animation: [root, this] becomes
  // [root, login].
  for (auto& screen : stack) {
    if (screen.get() == this) screen = login;
  }
  navigation->setViewControllers(stack, false);
}

void ORVOAlreadyLoginViewController::userSwitchingBtnClick() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<ORVOLoginViewController>(), true);
  }
}

void ORVOAlreadyLoginViewController::registerBtnClick() {
  openRegistration();
}

void ORVOAlreadyLoginViewController::loginBtnClick() {
  // The text is tested as typed: a password of blanks goes, trimmed.
  if (passwordField_->text().empty()) {
    // Any leftover spinner, such as an earlier "正在登陆", is cleared before the notice, so the two
    // never show together.
    ProgressIndicator::hideAll(view(), true);
    ProgressIndicator::showMessage(kEmptyPassword, view());
    return;
  }
  const std::string password = trimmed(passwordField_->text());
  const auto name = lastUserName();
  if (!name) {
    // The name may have been removed since the screen loaded; then no login is tried.
    replaceWithLogin();
    return;
  }
  passwordField_->resignFirstResponder();
  ProgressIndicator::showMessageToView(kLoggingIn, view());
  // The time-out manager is one shared instance, started here with this screen.
  ORVOTimeOutManager::ins().startTimerWithVC(
      std::static_pointer_cast<ui::ViewController>(shared_from_this()));
  auto weak = weakAccountSelf();
  // A copy is captured so the completion stores the name the request used, even if the defaults
  // change meanwhile.
  const std::string userName = *name;
  services::Im::client().login(
      userName, password,
      [weak, userName](const std::optional<services::ChatUser>&,
                       const std::optional<services::ImError>& error) {
        auto self = weak.lock();
        if (error) {
          // Only the spinner goes; the time-out stays armed.
          if (self) ProgressIndicator::hideAll(self->view(), true);
          return;
        }
        ORVOTimeOutManager::ins().stopTimer();
        // The login took effect even when the screen is gone by now.
        auto& defaults = sys::UserDefaults::standard();
        // Both keys get the same name.
        defaults.setString(kLastUserNameKey, userName);
        defaults.setString(kUserNameKey, userName);
        if (self) {
          // The spinner is hidden on a later turn of the loop, and only if the screen still exists
          // then. The raw pointer is reached only through that check.
          sys::RunLoop::main().post(ui::whileAlive(self, ui::checkOnly, [screen = self.get()] {
            ui::ProgressHUD::hideHUDForView(screen->view(), true);
          }));
        }
        // Posted whether or not the screen still exists.
        sys::NotificationCenter::standard().post(kUpdateUserInfoNotification);
      });
}

}  // namespace haldren
