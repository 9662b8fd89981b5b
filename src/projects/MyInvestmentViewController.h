#pragma once
// The member's investments ("我的投资"): his holdings in four pages by state
// ("运行中", "募集中", "转让中", "历史") in the scrolling tab bar; a tap on a
// title shows its page at once. All four pages load as the screen opens.
// While it exists it names itself under the user-defaults key
// `showController` (from the load of its view; the empty text once it is
// gone), so that the push route of type 5 does not open it twice.
#include <array>
#include <memory>

#include "platform/ui/lists/ScrollView.h"
#include "projects/MyInvBaseViewController.h"
#include "shell/base/BaseViewController.h"
#include "shell/base/ScrollTabBarController.h"

namespace haldren {

class MyInvestmentViewController : public BaseViewController, public ScrollTabBarStripDelegate {
 public:
  // Hides the bottom bar when pushed.
  MyInvestmentViewController();
  ~MyInvestmentViewController() override;

  void viewDidLoad() override;
  // The bar is opaque: the title strip starts under it.
  void viewWillAppear(bool animated) override;

  // The title strip's delegate operation.
  void itemDidSelectedWithIndex(long index) override;

  const std::array<std::shared_ptr<MyInvBaseViewController>, 4>& pages() const { return pages_; }
  const std::shared_ptr<ScrollTabBarController>& tabBar() const { return tabBar_; }
  const std::shared_ptr<ui::ScrollView>& mainView() const { return mainView_; }

 private:
  void _createViewControllers();

  std::array<std::shared_ptr<MyInvBaseViewController>, 4> pages_;
  std::shared_ptr<ScrollTabBarController> tabBar_;
  std::shared_ptr<ui::ScrollView> mainView_;
};

}  // namespace haldren
