#include "shell/base/BaseViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"
#include "platform/ui/views/Window.h"
#include "shell/base/AppFrame.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren {

namespace {

// Whether a screen of `className` is anywhere under `screen`: on a
// navigation stack, a tab, a child or a presented screen.
bool holdsScreen(const ui::ViewControllerPtr& screen, const std::string& className) {
  if (!screen) return false;
  if (screen->className() == className) return true;
  auto holdsAny = [&](const std::vector<ui::ViewControllerPtr>& screens) {
    for (const auto& each : screens) {
      if (holdsScreen(each, className)) return true;
    }
    return false;
  };
  if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screen)) {
    if (holdsAny(navigation->viewControllers())) return true;
  }
  if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(screen)) {
    if (holdsAny(tabs->viewControllers())) return true;
  }
  if (holdsAny(screen->childViewControllers())) return true;
  auto presented = screen->presentedViewController();
  return presented && presented != screen && holdsScreen(presented, className);
}

}  // namespace

void BaseViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(backgroundColor());
}

void BaseViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Going to the messages pushes or switches screens.
  sys::NotificationCenter::standard().addObserver(
      self<BaseViewController>(), kGoToMessageVC,
      ui::whileAlive(this, ui::keepAlive, [this](const sys::Notification& notification) {
        goToMessageVC(notification);
      }));
}

std::optional<std::string> BaseViewController::pushTargetForType(long long type) {
  switch (type) {
    case 1:
      return "AddressBookViewController";
    case 2:
      return "MyFansViewController";
    case 5:
      return "MyInvestmentViewController";
    default:
      return std::nullopt;
  }
}

void BaseViewController::goToMessageVC(const sys::Notification& notification) {
  const sys::Value& userInfo = notification.userInfo;
  sys::Log::write("userInfo=" + sys::describe(userInfo));
  const sys::Value* typeValue = sys::find(userInfo, "type");
  long long type = typeValue ? sys::integerValue(*typeValue) : 0;

  // Routes once per appearance.
  sys::NotificationCenter::standard().removeObserver(this, kGoToMessageVC);

  if (type == 3) {
    sys::Log::write("跳转到项目主页");
    // Only a screen on the window acts: every registered screen routes, and
    // the first one's new shell takes the others off the window, so one
    // message builds and shows one shell.
    AppFrame::becomeRoot(isViewLoaded() ? view()->window() : nullptr, 1);
    return;
  }
  auto target = pushTargetForType(type);
  if (!target) return;
  if (type == 5) sys::Log::write("跳转到项目详情");
  // The member who opens the message finds the target on the tab he is
  // looking at: the screens on the window push first, and a screen off it
  // (another tab's) routes a moment later, when the target it would push is
  // normally open already. Only when no screen on the window routed does the
  // target go on such a screen's own stack.
  const bool onWindow = isViewLoaded() && view()->window();
  if (!onWindow) {
    sys::RunLoop::main().post(
        ui::whileAlive(this, ui::keepAlive, [this, target = *target] { pushTarget(target); }));
    return;
  }
  pushTarget(*target);
}

void BaseViewController::pushTarget(std::string target) {
  // The contacts screen uploads the member's address book: a visitor is
  // asked to log in instead.
  if (target == "AddressBookViewController" && !AppFrame::shared()->isLogin()) {
    target = "LoginViewController";
  }
  // "Already open" is what the stacks hold: the one `showController` key is
  // shared by three targets, so closing one would clear another's guard.
  std::shared_ptr<ui::Window> window = isViewLoaded() ? view()->window() : nullptr;
  if (!window) window = AppFrame::shared()->window();
  if (window && holdsScreen(window->rootViewController(), target)) return;
  auto navigation = navigationController();
  // Without a navigation controller there is nowhere to push; the target is
  // not even made, so that its end does not clear the guard of an open one.
  if (!navigation) return;
  auto screen = ScreenRegistry::create(target);
  if (!screen) {
    sys::Log::write("no screen registered for " + target);
    return;
  }
  screen->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(screen, true);
}

void BaseViewController::buildTipView() {
  const ui::Rect screen = ui::Screen::main().bounds();
  tipView_ =
      std::make_shared<ui::View>(ui::Rect{0, screen.size.height / 2 - 30, screen.size.width, 20});
  tipView_->setBackgroundColor(ui::Color::clear());

  auto label = std::make_shared<ui::Label>();
  label->setText("正在加载...");
  label->setFont(ui::Font::boldSystem(16));
  label->setTextColor(ui::Color::black());
  label->setBackgroundColor(ui::Color::clear());
  label->sizeToFit();
  ui::Rect labelFrame = label->frame();
  labelFrame.origin.x = (screen.size.width - labelFrame.size.width) / 2;
  labelFrame.origin.y = 0;
  label->setFrame(labelFrame);

  auto indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  ui::Rect indicatorFrame = indicator->frame();
  indicatorFrame.origin.x = labelFrame.origin.x - 5 - indicatorFrame.size.width;
  indicatorFrame.origin.y = 0;
  indicator->setFrame(indicatorFrame);
  indicator->startAnimating();

  tipView_->addSubview(indicator);
  tipView_->addSubview(label);
}

void BaseViewController::showLoading(bool show) {
  if (!tipView_) buildTipView();
  if (show) {
    view()->addSubview(tipView_);
  } else if (tipView_->superview()) {
    tipView_->removeFromSuperview();
  }
}

}  // namespace haldren
