/*
 * Lays out one header tile and forwards the taps of both its buttons to the delegate as the same
 * single call. The delegate tells the tiles apart by the head button's tag and its own delete
 * mode, not by which button was pressed.
 */
#include "chat/groups/ORVOGroupPersonView.h"

namespace haldren {

ORVOGroupPersonView::ORVOGroupPersonView() : ui::View(ui::Rect(0, 0, kWidth, kHeight)) {
  headViewBtn_ =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, kHeadSide, kHeadSide));
  headViewBtn_->setClipsToBounds(true);
  // Half the 46-point side, so the clipped avatar shows as a circle.
  headViewBtn_->setCornerRadius(kHeadSide / 2);
  headViewBtn_->addTarget(this, &ORVOGroupPersonView::headViewBtnClick,
                          ui::ControlEvent::TouchUpInside);
  memberLable_ = std::make_shared<ui::Label>(ui::Rect(0, 52, kWidth, 20));
  memberLable_->setFont(ui::Font::system(12));
  memberLable_->setTextAlignment(ui::TextAlignment::Center);
  deletePersonBtn_ =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(kHeadSide - 14, -6, 20, 20));
  deletePersonBtn_->setImage(ui::Image::named("删除成员.png"));
  deletePersonBtn_->setCornerRadius(10);
  deletePersonBtn_->setHidden(true);
  deletePersonBtn_->addTarget(this, &ORVOGroupPersonView::deleteBtnClick,
                              ui::ControlEvent::TouchUpInside);
  addSubview(headViewBtn_);
  addSubview(memberLable_);
  addSubview(deletePersonBtn_);  // in front of the avatar
}

void ORVOGroupPersonView::headViewBtnClick() {
  // The delegate is held weakly; without one, or once it is gone, the tap is dropped.
  if (auto* delegate = delegate_.get()) delegate->groupPersonBtnClick(*this);
}

void ORVOGroupPersonView::deleteBtnClick() {
  // The badge tap reports like a head tap; the delegate's delete mode decides that it removes the
  // member.
  if (auto* delegate = delegate_.get()) delegate->groupPersonBtnClick(*this);
}

}  // namespace haldren
