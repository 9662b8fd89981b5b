#pragma once
// The own home page ("我的主页"): the logged-in member's header, the projects
// he takes part in, his moments, and a share button that offers the link to
// his home page on the platform's web site to WeChat, QQ and Weibo. Opened
// through MemberPages (the screen registry's "HomePageController") for the
// member's own id.
#include <memory>

#include "circle/HomePageView.h"
#include "platform/services/SharingClient.h"
#include "platform/ui/controls/Button.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class HomePageController : public BaseViewController, public services::ShareDelegate {
 public:
  static constexpr const char* kSlogan = "投资就是跟对人，圈子对了，事就成了，我在Haldren投资圈";

  // Hides the bottom bar when pushed.
  HomePageController();

  const sys::Value& userId() const { return userId_; }
  // Read once, when the view loads.
  void setUserId(const sys::Value& userId) { userId_ = userId; }
  const std::shared_ptr<HomePageView>& homePageView() const { return homePageView_; }
  const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The share button: the share panel with the home-page link.
  void inviteAction();
  void didSelectPlatform(services::SharePlatform platform, services::ShareData& data) override;

 private:
  sys::Value userId_;
  std::shared_ptr<HomePageView> homePageView_;
  std::shared_ptr<ui::Button> shareButton_;
};

}  // namespace haldren
