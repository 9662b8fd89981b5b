#pragma once
// The show-off screen ("嘚瑟"): the member's own projects in four tabs ("全部",
// "运行中", "募集中", "历史"), from which he publishes one as a moment. A
// strip of titles over a paging area that does not scroll by finger; a tap
// on a title shows its tab at once. All four tabs load as soon as the screen
// opens; it opens on "全部".
#include <array>
#include <memory>

#include "circle/PubBaseViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "shell/BaseViewController.h"

namespace haldren {

class PublishingViewController : public BaseViewController {
 public:
  static constexpr double kStripHeight = 44;

  // Hides the bottom bar when pushed.
  PublishingViewController();

  void viewDidLoad() override;

  // The strip's delegate operation: a title was tapped.
  void itemDidSelectedWithIndex(long index);

  // The four tabs, in strip order.
  const std::array<std::shared_ptr<PubBaseViewController>, 4>& tabs() const { return tabs_; }
  const std::shared_ptr<PubBaseViewController>& oneViewController() const { return tabs_[0]; }
  const std::shared_ptr<PubBaseViewController>& twoViewController() const { return tabs_[1]; }
  // The paging area.
  const std::shared_ptr<ui::ScrollView>& mainView() const { return mainView_; }

 private:
  void titleTapped(ui::Button& sender);

  std::array<std::shared_ptr<PubBaseViewController>, 4> tabs_;
  std::array<std::shared_ptr<ui::Button>, 4> titles_;
  std::shared_ptr<ui::ScrollView> mainView_;
};

}  // namespace haldren
