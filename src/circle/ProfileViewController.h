#pragma once
// The member profile page ("个人主页"): another member's header with the
// follow button and his initiated projects. Opened through MemberPages (the
// screen registry's "ProfileViewController") with the member as `shareId`;
// without one it sends nothing.
#include <memory>

#include "circle/ProfileView.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class ProfileViewController : public BaseViewController {
 public:
  // Hides the bottom bar when pushed.
  ProfileViewController();

  const sys::Value& shareId() const { return shareId_; }
  // Read once, when the view loads.
  void setShareId(const sys::Value& shareId) { shareId_ = shareId; }
  const std::shared_ptr<ProfileView>& profileView() const { return profileView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  sys::Value shareId_;
  std::shared_ptr<ProfileView> profileView_;
};

}  // namespace haldren
