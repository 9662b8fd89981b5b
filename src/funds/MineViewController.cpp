#include "funds/MineViewController.h"

#include "account/LoginViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "shell/AppDelegate.h"
#include "shell/ScreenRegistry.h"
#include "shell/WelcomeController.h"

namespace haldren {

void MineViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  isLogin_ = AppDelegate::shared()->isLogin();
  mineModel_ = std::make_shared<MineModel>();

  settingButton_ = std::make_shared<ui::Button>(ui::Rect{0, 0, 20, 20});
  settingButton_->setImage(ui::Image::named("设置.png"));
  settingButton_->addTarget(this, &MineViewController::setAction, ui::ControlEvent::TouchUpInside);
  settingButton_->setHidden(!isLogin_);
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(settingButton_));

  if (!isLogin_) {
    setTitle("更多");
    buildVisitorForm();
  }
}

void MineViewController::buildVisitorForm() {
  const double width = ui::Screen::main().bounds().size.width;
  const std::vector<std::pair<std::string, void (MineViewController::*)()>> rows = {
      {"关于Haldren", &MineViewController::aboutAction},
      {"欢迎页", &MineViewController::welcomeAction},
      {"联系我们", &MineViewController::contactAction},
      {"帮助中心", &MineViewController::helpAction},
  };
  double y = 64 + 20;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i == 3) y += 20;  // the help row stands in a section of its own
    auto row = std::make_shared<ui::Button>(ui::Rect{0, y, width, 44});
    row->setTitle(rows[i].first);
    row->setTitleColor(ui::Color::white(0.3255));
    row->setBackgroundColor(ui::Color::whiteColor());
    row->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    row->addTarget(this, rows[i].second, ui::ControlEvent::TouchUpInside);
    view()->addSubview(row);
    rows_.push_back(row);
    y += 44;
  }
  loginButton_ = std::make_shared<ui::Button>(ui::Rect{width / 3, y + 80, width / 3, 40});
  loginButton_->setTitle("登录");
  loginButton_->setBackgroundColor(loginButtonColor());
  loginButton_->setCornerRadius(5);
  loginButton_->addTarget(this, &MineViewController::loginAction, ui::ControlEvent::TouchUpInside);
  view()->addSubview(loginButton_);
}

void MineViewController::push(const ui::ViewControllerPtr& screen) {
  auto navigation = navigationController();
  if (!screen || !navigation) return;
  screen->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(screen, true);
}

void MineViewController::pushByName(const std::string& className) {
  auto screen = ScreenRegistry::create(className);
  if (!screen) {
    sys::Log::write("no screen registered for " + className);
    return;
  }
  push(screen);
}

void MineViewController::setAction() {
  auto storyboard = ui::Storyboard::named("Mine");
  if (!storyboard) return;
  auto screen = storyboard->instantiateViewController("SettingViewController");
  auto navigation = navigationController();
  if (screen && navigation) navigation->pushViewController(screen, true);
}

void MineViewController::aboutAction() {
  pushByName("AboutViewController");
}
void MineViewController::welcomeAction() {
  push(std::make_shared<WelcomeController>());
}
void MineViewController::contactAction() {
  pushByName("ContactController");
}
void MineViewController::helpAction() {
  pushByName("HelpCenterViewController");
}
void MineViewController::loginAction() {
  push(std::make_shared<LoginViewController>());
}

}  // namespace haldren
