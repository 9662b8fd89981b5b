/*
 * Builds the show-off screen: the four project tabs go into a scrolling tab bar, and the bar's
 * title strip reports each tap back here so the paging area jumps to that tab's page.
 */
#include "circle/PublishingViewController.h"

#include "platform/ui/views/Screen.h"

namespace haldren {

PublishingViewController::PublishingViewController() {
  setHidesBottomBarWhenPushed(true);
}

void PublishingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("嘚瑟");
  tabs_ = {std::make_shared<AllViewController>(), std::make_shared<RunningViewController>(),
           std::make_shared<RaiseViewController>(), std::make_shared<HistoryViewController>()};

  tabBar_ = std::make_shared<ScrollTabBarController>();
  tabBar_->setSubViewControllers({tabs_.begin(), tabs_.end()});
  tabBar_->setShowArrowButton(false);
  // Attaching builds every tab's view, which loads its list.
  tabBar_->addParentController(*this);
  tabBar_->titleStrip()->setDelegate(ui::Weak<ScrollTabBarStripDelegate>(this));
  mainView_ = tabBar_->mainView();
}

void PublishingViewController::itemDidSelectedWithIndex(long index) {
  // Pages are one screen wide: tapping title 2 on a 375-point screen scrolls the paging area to x
  // 750.
  mainView_->setContentOffset(
      {ui::Screen::main().bounds().width() * static_cast<double>(index), 0});
}

}  // namespace haldren
