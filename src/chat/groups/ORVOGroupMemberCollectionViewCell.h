#pragma once
// A tile of the details screen's member grid (52 by 80): a member's avatar
// and name with the delete badge over it in delete mode, or the add or the
// delete tile. The tile keeps no data of its own but the user name whose
// avatar it waits for, so a late avatar never lands on a reused tile.
#include <memory>
#include <string>

#include "platform/imwire/ChatUser.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOGroupMemberCollectionViewCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kIdentifier = "ORVOGroupMemberCollectionViewCell";
  static constexpr double kWidth = 52;
  static constexpr double kHeight = 80;

  ORVOGroupMemberCollectionViewCell();

  void setDataWithUser(const services::ChatUser& user, bool editStatus);
  void setAddMember();
  void setDeleteMember();

  const std::shared_ptr<ui::ImageView>& AvatarImgView() const { return avatarImgView_; }
  const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
  const std::shared_ptr<ui::Button>& deleteMemberBtn() const { return deleteMemberBtn_; }

 private:
  std::shared_ptr<ui::ImageView> avatarImgView_;
  std::shared_ptr<ui::Label> userNameLabel_;
  std::shared_ptr<ui::Button> deleteMemberBtn_;
  std::string avatarOf_;  // the user whose avatar is awaited
};

}  // namespace haldren
