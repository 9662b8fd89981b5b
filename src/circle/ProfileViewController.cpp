/*
 * Hosts a ProfileView starting 64 points from the top and hands it the stored shareId once the
 * view loads. It then asks for the member's initiated projects; with a null id, both steps send
 * nothing.
 */
#include "circle/ProfileViewController.h"

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

ProfileViewController::ProfileViewController() {
  setHidesBottomBarWhenPushed(true);
}

void ProfileViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("个人主页");
  const auto screen = ui::Screen::main().bounds();
  profileView_ =
      std::make_shared<ProfileView>(ui::Rect(0, 64, screen.width(), screen.height() - 64));
  view()->addSubview(profileView_);
  profileView_->setShareId(shareId_);
  profileView_->loadUserInitiateProjectList();
}

void ProfileViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The bar is set translucent again on every appearance, not only the first.
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
}

}  // namespace haldren
