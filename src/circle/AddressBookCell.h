#pragma once
// A row of the contacts screen's first section: a contact who is a member of
// the platform, with his name, the line "TessaroID:" with his user id and a
// follow toggle ("未关注.png" / "已关注.png"). Each layout pass sets the toggle
// from `isSubscribe` (1 selected, 0 not, anything else unchanged).
//
// A tap follows or unfollows him through the follow service; the toggle and
// `isSubscribe` change only once the server has taken it, and the screen is
// told so that the row's record keeps the new state.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"
#include "shell/widgets/ZoomImageView.h"

namespace haldren {

class AddressBookCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "cell";
  // Told the member and the new state after an accepted follow or unfollow.
  using FollowChanged = std::function<void(std::int64_t shareUserId, std::int64_t state)>;

  AddressBookCell();
  void layoutSubviews() override;
  // The toggle's touch-up-inside.
  void buttonAction();

  const std::string& mobileNum() const { return mobileNum_; }
  void setMobileNum(std::string number) { mobileNum_ = std::move(number); }
  const sys::Value& isSubscribe() const { return isSubscribe_; }
  void setIsSubscribe(const sys::Value& state) { isSubscribe_ = state; }
  const sys::Value& shareUserId() const { return shareUserId_; }
  void setShareUserId(const sys::Value& id) { shareUserId_ = id; }
  void setOnFollowChanged(FollowChanged handler) { onFollowChanged_ = std::move(handler); }

  const std::shared_ptr<ZoomImageView>& userPhoto() const { return userPhoto_; }
  const std::shared_ptr<ui::Label>& numlab() const { return numlab_; }
  const std::shared_ptr<ui::Label>& tellab() const { return tellab_; }
  const std::shared_ptr<ui::Button>& attentionBtn() const { return attentionBtn_; }

 private:
  std::string mobileNum_;
  sys::Value isSubscribe_;
  sys::Value shareUserId_;
  FollowChanged onFollowChanged_;
  std::shared_ptr<ZoomImageView> userPhoto_;
  std::shared_ptr<ui::Label> numlab_, tellab_;
  std::shared_ptr<ui::Button> attentionBtn_;
};

}  // namespace haldren
