/*
 * Builds the member-grid tile's three subviews once and re-dresses them on each use.
 * setDataWithUser shows a member and asks ImAvatars for its avatar; setAddMember and
 * setDeleteMember turn the tile into the add or delete tile with a fixed image. avatarOf_ is the
 * only state the setters share with the avatar callback: each setter overwrites or clears it, so
 * an answer meant for the tile's earlier use finds another name and is dropped.
 */
#include "chat/groups/ORVOGroupMemberCollectionViewCell.h"

#include "chat/common/ImAvatars.h"

namespace haldren {

ORVOGroupMemberCollectionViewCell::ORVOGroupMemberCollectionViewCell()
    : ui::CollectionViewCell(ui::Rect(0, 0, kWidth, kHeight)) {
  // The 48-point avatar sits 2 points in from the tile's left edge, centred in the 52-wide tile; a
  // radius of half its side, with clipping, makes it round.
  avatarImgView_ = std::make_shared<ui::ImageView>(ui::Rect(2, 6, 48, 48));
  avatarImgView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  avatarImgView_->setCornerRadius(24);
  avatarImgView_->setClipsToBounds(true);
  userNameLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 58, kWidth, 20));
  userNameLabel_->setFont(ui::Font::system(12));
  userNameLabel_->setTextAlignment(ui::TextAlignment::Center);
  // The badge spans x 34 to 52, so it ends flush with the tile's right edge; radius 9 is half its
  // side.
  deleteMemberBtn_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(34, 0, 18, 18));
  deleteMemberBtn_->setImage(ui::Image::named("删除成员.png"));
  deleteMemberBtn_->setClipsToBounds(true);
  deleteMemberBtn_->setCornerRadius(9);
  // The tile takes the tap; the badge only shows the mode.
  deleteMemberBtn_->setUserInteractionEnabled(false);
  deleteMemberBtn_->setHidden(true);
  contentView()->addSubview(avatarImgView_);
  contentView()->addSubview(userNameLabel_);
  contentView()->addSubview(deleteMemberBtn_);
}

void ORVOGroupMemberCollectionViewCell::setDataWithUser(const services::ChatUser& user,
                                                        bool editStatus) {
  userNameLabel_->setText(user.displayName());
  deleteMemberBtn_->setHidden(!editStatus);
  // Recorded before the request so the callback compares against this user even if it answers at
  // once.
  avatarOf_ = user.userName;
  // The callback may outlive the tile; the weak reference then yields null and the answer is
  // ignored.
  const ui::Weak<ORVOGroupMemberCollectionViewCell> weak(this);
  ImAvatars::shared().userAvatar(
      user.userName, ImAvatars::sideOf(*avatarImgView_),
      [weak](ui::ImagePtr image, const std::string& ownerId,
             const std::optional<services::ImError>&) {
        auto* self = weak.get();
        // A tile re-dressed for another user, or as the add or delete tile, no longer holds this
        // name, so the late image is dropped.
        if (!self || ownerId != self->avatarOf_) return;
        self->avatarImgView_->setImage(image ? image : ui::Image::named("默认头像50px.png"));
      });
}

void ORVOGroupMemberCollectionViewCell::setAddMember() {
  // Clearing the awaited name keeps a pending avatar from replacing the plus image.
  avatarOf_.clear();
  userNameLabel_->setText("");
  deleteMemberBtn_->setHidden(true);
  avatarImgView_->setImage(ui::Image::named("大型加号.png"));
}

void ORVOGroupMemberCollectionViewCell::setDeleteMember() {
  avatarOf_.clear();
  userNameLabel_->setText("");
  deleteMemberBtn_->setHidden(true);
  avatarImgView_->setImage(ui::Image::named("大型减号.png"));
}

}  // namespace haldren
