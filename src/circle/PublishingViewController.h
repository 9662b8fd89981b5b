#pragma once
// The show-off screen ("嘚瑟"): the member's own projects in four tabs ("全部",
// "运行中", "募集中", "历史") in the scrolling tab bar, from which he publishes
// one as a moment. The paging area does not scroll by finger; a tap on a
// title shows its tab at once. All four tabs load as soon as the screen
// opens (attaching the bar builds their views); it opens on "全部".
#include <array>
#include <memory>

#include "circle/PubBaseViewController.h"
#include "platform/ui/lists/ScrollView.h"
#include "shell/base/BaseViewController.h"
#include "shell/base/ScrollTabBarController.h"

namespace haldren {

class PublishingViewController : public BaseViewController, public ScrollTabBarStripDelegate {
 public:
  // Hides the bottom bar when pushed.
  PublishingViewController();

  void viewDidLoad() override;

  // The strip's delegate operation: a title was tapped.
  void itemDidSelectedWithIndex(long index) override;

  // The four tabs, in strip order.
  const std::array<std::shared_ptr<PubBaseViewController>, 4>& tabs() const { return tabs_; }
  const std::shared_ptr<PubBaseViewController>& oneViewController() const { return tabs_[0]; }
  const std::shared_ptr<PubBaseViewController>& twoViewController() const { return tabs_[1]; }
  const std::shared_ptr<ScrollTabBarController>& tabBar() const { return tabBar_; }
  // The paging area.
  const std::shared_ptr<ui::ScrollView>& mainView() const { return mainView_; }

 private:
  std::array<std::shared_ptr<PubBaseViewController>, 4> tabs_;
  std::shared_ptr<ScrollTabBarController> tabBar_;
  std::shared_ptr<ui::ScrollView> mainView_;
};

}  // namespace haldren
