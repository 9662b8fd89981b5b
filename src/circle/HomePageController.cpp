/*
 * Builds the own home page screen. Its view holds a HomePageView placed 64 points below the top,
 * which is started and given the member id, plus a share button in the navigation bar. The button
 * registers the home-page link as the default share URL for the two QQ platforms and the three
 * WeChat ones, then presents the share panel with this controller as its delegate. When the user
 * picks a platform, didSelectPlatform fills in the share's picture and text, and the link is added
 * to the text for platforms that do not take it as a link.
 */
#include "circle/HomePageController.h"

#include "circle/MemberPages.h"
#include "platform/services/Sharing.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {
using services::SharePlatform;

// The platforms that take the link as the share's link; the others get it
// in the text.
bool carriesLink(SharePlatform platform) {
  switch (platform) {
    case SharePlatform::WechatSession:
    case SharePlatform::WechatFavorite:
    case SharePlatform::WechatTimeline:
    case SharePlatform::QQ:
    case SharePlatform::Qzone:
      return true;
    default:
      return false;
  }
}
}  // namespace

HomePageController::HomePageController() {
  setHidesBottomBarWhenPushed(true);
}

void HomePageController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的主页");
  const auto screen = ui::Screen::main().bounds();
  homePageView_ = std::make_shared<HomePageView>(ui::Rect(0, 64, screen.width(), screen.height()));
  view()->addSubview(homePageView_);
  // The body is in the view before start() is called, as HomePageView asks, and the id that
  // follows sends the header's request.
  homePageView_->start();
  homePageView_->setShareId(userId_);
  shareButton_ = std::make_shared<ui::Button>(ui::Rect(0, 0, 20, 20));
  shareButton_->setImage(ui::Image::named("分享图标.png"), ui::ControlState::Normal);
  shareButton_->addTarget(this, &HomePageController::inviteAction, ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(shareButton_));
}

void HomePageController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
}

void HomePageController::inviteAction() {
  const std::string link = MemberPages::homePageLink();
  auto& sharing = services::Sharing::client();
  for (auto platform : {SharePlatform::WechatTimeline, SharePlatform::WechatSession,
                        SharePlatform::WechatFavorite, SharePlatform::QQ, SharePlatform::Qzone}) {
    sharing.setDefaultShareURL(platform, link);
  }
  services::SharePanel panel;
  panel.text = kSlogan;
  panel.imageName = "icon.png";
  panel.platforms = {SharePlatform::WechatSession,  SharePlatform::WechatFavorite,
                     SharePlatform::WechatTimeline, SharePlatform::QQ,
                     SharePlatform::Qzone,          SharePlatform::TencentWeibo,
                     SharePlatform::SinaWeibo};
  // dynamic_pointer_cast hands the panel this controller as its ShareDelegate; shared_from_this
  // needs the controller to be owned by a shared_ptr.
  sharing.presentSharePanel(panel,
                            std::dynamic_pointer_cast<HomePageController>(shared_from_this()));
}

void HomePageController::didSelectPlatform(SharePlatform platform, services::ShareData& data) {
  data.imageName = "icon.png";
  // For Sina Weibo the text becomes the slogan, a full-width comma and the link; for QQ it stays
  // the slogan alone.
  data.text = carriesLink(platform) ? std::string(kSlogan)
                                    : std::string(kSlogan) + "，" + MemberPages::homePageLink();
}

}  // namespace haldren
