/*
 * Shows the member's investments as four state pages in a scrolling tab bar. Each page is a
 * MyInvBaseViewController subclass fixed to one state code. _createViewControllers titles the
 * pages in array order and hands them to the tab bar. It sets this controller as the title strip's
 * delegate, so title taps come back to itemDidSelectedWithIndex. The user-defaults key is written
 * in viewDidLoad and cleared in the destructor.
 */
#include "projects/MyInvestmentViewController.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

MyInvestmentViewController::MyInvestmentViewController() {
  setHidesBottomBarWhenPushed(true);
}

MyInvestmentViewController::~MyInvestmentViewController() {
  // Clears the name written in viewDidLoad, so the key does not claim this screen after it is
  // destroyed.
  sys::UserDefaults::standard().setString(kShowControllerKey, "");
}

void MyInvestmentViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的投资");
  navigationItem()->setBackBarButtonItem(ui::BarButtonItem::withTitle("返回"));
  _createViewControllers();
  sys::UserDefaults::standard().setString(kShowControllerKey, "MyInvestmentViewController");
}

void MyInvestmentViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void MyInvestmentViewController::_createViewControllers() {
  pages_ = {std::make_shared<OneViewController>(), std::make_shared<TwoViewController>(),
            std::make_shared<ThreeViewController>(), std::make_shared<FourViewController>()};
  const char* titles[] = {"运行中", "募集中", "转让中", "历史"};
  // Titles are matched to pages by index, so their order must follow pages_.
  for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->setTitle(titles[i]);
  setEdgesForExtendedLayout(0);
  tabBar_ = std::make_shared<ScrollTabBarController>();
  tabBar_->setSubViewControllers({pages_.begin(), pages_.end()});
  tabBar_->setShowArrowButton(false);
  // Attaching builds the four pages, which send their lists together.
  tabBar_->addParentController(*this);
  tabBar_->titleStrip()->setDelegate(ui::Weak<ScrollTabBarStripDelegate>(this));
  mainView_ = tabBar_->mainView();
}

void MyInvestmentViewController::itemDidSelectedWithIndex(long index) {
  // Each page is one screen wide, so index 2 on a 375-wide screen scrolls to x = 750.
  mainView_->setContentOffset(
      {ui::Screen::main().bounds().width() * static_cast<double>(index), 0});
}

}  // namespace haldren
