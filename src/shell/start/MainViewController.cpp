/*
 * Builds the tab shell and keeps its own tab buttons in step with the selected tab. becomeRoot
 * makes a shell, selects a tab through setSelectedNum, which loads the view so viewDidLoad fills
 * the tabs and buttons first, and then installs it as the window's root. Each button's tag is its
 * tab number; setLook and clickAction read it back, and button_ names the one last drawn selected.
 */
#include "shell/start/MainViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/controllers/Storyboard.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/BaseViewController.h"
#include "shell/base/PZNavigationController.h"
#include "shell/start/AppDelegate.h"

namespace haldren {

const std::vector<std::string>& MainViewController::storyboardNames() {
  static const std::vector<std::string> names = {"SecKill", "Financing", "Circle", "Mine"};
  return names;
}

void MainViewController::becomeRoot(const std::shared_ptr<ui::Window>& window, long tab) {
  if (!window) return;
  auto shell = std::make_shared<MainViewController>();
  // For tab 0 this returns at once because selectedNum_ starts at 0, so the view is built only
  // when it is first needed.
  shell->setSelectedNum(tab);
  window->setRootViewController(shell);
}

void MainViewController::becomeRootFromScreen(const std::shared_ptr<ui::Window>& own, long tab) {
  becomeRoot(own ? own : AppDelegate::shared()->window(), tab);
}

void MainViewController::viewDidLoad() {
  ui::TabBarController::viewDidLoad();

  std::vector<ui::ViewControllerPtr> tabs;
  for (const auto& name : storyboardNames()) {
    ui::ViewControllerPtr tab;
    if (auto storyboard = ui::Storyboard::named(name)) {
      tab = storyboard->instantiateInitialViewController();
    }
    if (!tab) {
      // A build without that subsystem still shows a tab.
      sys::Log::write("storyboard " + name + " is not registered");
      tab = std::make_shared<PZNavigationController>(std::make_shared<BaseViewController>());
    }
    tabs.push_back(std::move(tab));
  }
  setViewControllers(std::move(tabs));

  auto bar = tabBar();
  // The platform's own tab buttons are taken off the bar; the shell's buttons are added in their
  // place below.
  for (const auto& platformButton : bar->platformButtons()) platformButton->removeFromSuperview();

  imgNames_ = {"新手.png", "理财.png", "圈子.png", "我的.png"};
  onImgNames_ = {"新手2.png", "理财2x.png", "圈子2.png", "我的2.png"};
  titles_ = {"首页", "理财", "圈子", "我的"};
  if (!AppDelegate::shared()->isLogin()) {
    imgNames_[3] = "更多.png";
    onImgNames_[3] = "更多2.png";
    titles_[3] = "更多";
  }

  // Equal widths across the screen: a 375-point screen gives four buttons 93.75 wide at x 0,
  // 93.75, 187.5 and 281.25, each 49 high.
  const double width = ui::Screen::main().bounds().size.width / imgNames_.size();
  buttons_.clear();
  for (std::size_t i = 0; i < imgNames_.size(); ++i) {
    auto tabButton = std::make_shared<PZButton>(ui::Rect{width * i, 0, width, 49},
                                                ui::Image::named(imgNames_[i]), titles_[i]);
    // The tag carries the tab number that setLook uses as an index and clickAction passes to
    // setSelectedIndex.
    tabButton->setTag(static_cast<long>(i));
    tabButton->addTarget(this, &MainViewController::clickAction, ui::ControlEvent::TouchUpInside);
    bar->addSubview(tabButton);
    buttons_.push_back(tabButton);
  }
  button_ = buttons_[0];
  setLook(*button_, true);
  setSelectedIndex(0);
}

void MainViewController::setLook(PZButton& tabButton, bool selected) {
  // A negative tag turns into a huge size_t, so it and any tag past the end both hit this guard
  // and leave the button unchanged.
  const auto index = static_cast<std::size_t>(tabButton.tag());
  if (index >= imgNames_.size()) return;
  tabButton.imgView()->setImage(ui::Image::named(selected ? onImgNames_[index] : imgNames_[index]));
  tabButton.lable()->setTextColor(selected ? PZButton::selectedTitleColor()
                                           : PZButton::normalTitleColor());
}

void MainViewController::clickAction(PZButton& sender) {
  if (button_) setLook(*button_, false);
  setLook(sender, true);
  // selectedNum_ is left as it was, so a later setSelectedNum with that old number is still
  // ignored.
  button_ = sender.self<PZButton>();
  setSelectedIndex(static_cast<int>(sender.tag()));
}

void MainViewController::setSelectedNum(long n) {
  if (n == selectedNum_) return;
  // The number is recorded before the range check, so an out-of-range n is remembered and
  // repeating it also does nothing.
  selectedNum_ = n;
  // Building the view fills buttons_, which the range check below relies on.
  loadViewIfNeeded();
  if (n < 0 || static_cast<std::size_t>(n) >= buttons_.size()) return;
  if (button_) setLook(*button_, false);
  button_ = buttons_[static_cast<std::size_t>(n)];
  setLook(*button_, true);
  setSelectedIndex(static_cast<int>(n));
}

}  // namespace haldren
