#pragma once
// The member profile's body: the header with the follow button (UserView),
// the tabs "正在操作" and "历史项目" over the member's initiated projects.
// Setting a member id sends `isSubscribeUser` and `userInfo` for him; the
// screen then sends `userInitiateProjectList`.
//
// The follow button follows or unfollows the page's own member (the id the
// opener gave) and shows the new state only once the server has taken it; a
// refusal or failure leaves it as it was.
#include <memory>

#include "circle/MemberHeaderView.h"
#include "circle/MemberPageBody.h"
#include "platform/ui/controls/Button.h"

namespace haldren {

class UserView : public MemberHeaderView {
 public:
  explicit UserView(const ui::Rect& frame);
  std::shared_ptr<PZBaseModel> baseModel() const { return record(); }
  void setBaseModel(std::shared_ptr<PZBaseModel> model) { setRecord(std::move(model)); }
  const std::shared_ptr<ui::Button>& subscribeBtn() const { return subscribeBtn_; }

 private:
  std::shared_ptr<ui::Button> subscribeBtn_;
};

class ProfileView : public MemberPageBody {
 public:
  explicit ProfileView(const ui::Rect& frame);

  const sys::Value& shareId() const { return shareId_; }
  // Stores the member; a new one sends `isSubscribeUser` and `userInfo`.
  void setShareId(const sys::Value& shareId);
  std::shared_ptr<UserView> userView() const { return std::static_pointer_cast<UserView>(header_); }

  void isSubscribeUser(const sys::Value& shareUserId);
  void loadUserInitiateProjectList();
  // The follow button's touch-up-inside.
  void buttonAction();

 private:
  void tabTapped(long tag) override;
  sys::Value shareId_;
};

}  // namespace haldren
