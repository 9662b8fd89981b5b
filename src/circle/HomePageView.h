#pragma once
// The own home page's body: the header (MineView) and the tabs "正在操作",
// "我的嘚瑟" and "历史项目" over the projects the member takes part in and his
// own moments. Built, it sends `userMomentsList` and
// `userParticipateProjectList`; setting a member id sends `userInfo`. Every
// request names the logged-in member (from the user defaults), whatever id
// the page was given.
#include <memory>

#include "circle/MemberHeaderView.h"
#include "circle/MemberPageBody.h"
#include "circle/MyMomentsTableView.h"

namespace haldren {

class HomePageView : public MemberPageBody {
 public:
  explicit HomePageView(const ui::Rect& frame);
  // The first requests; call once the body is in its screen.
  void start();

  const sys::Value& shareId() const { return shareId_; }
  // Stores the id; a new one sends `userInfo` (for the logged-in member).
  void setShareId(const sys::Value& shareId);
  std::shared_ptr<MineView> mineView() const { return std::static_pointer_cast<MineView>(header_); }
  const std::shared_ptr<MyMomentsTableView>& myMomentsTableView() const { return moments_; }

  void loadUserInfoData();
  void loadUserInitiateProjectList();
  void loadMomentsList();

 private:
  void tabTapped(long tag) override;
  sys::Value shareId_;
  std::shared_ptr<MyMomentsTableView> moments_;
};

}  // namespace haldren
