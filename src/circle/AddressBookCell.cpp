/*
 * Builds the member row (avatar, name and id labels, follow toggle) and sets the toggle from the
 * stored state on every layout pass. A tap asks the follow service to flip the state. The answer
 * is applied only when the server accepts it and the row still shows the member who was tapped,
 * since the cell may have been reused meanwhile.
 */
#include "circle/AddressBookCell.h"

#include "circle/SubscribeUser.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

AddressBookCell::AddressBookCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, 60});
  userPhoto_ = std::make_shared<ZoomImageView>(ui::Rect(10, 10, 40, 40));
  userPhoto_->setImage(ui::Image::named("默认头像50px.png"));
  numlab_ = std::make_shared<ui::Label>(ui::Rect(60, 8, width - 140, 22));
  tellab_ = std::make_shared<ui::Label>(ui::Rect(60, 32, width - 140, 20));
  tellab_->setFont(ui::Font::system(13));
  // The toggle is placed from the right edge: on a 375-wide screen it starts at x 307 and ends 18
  // units from the edge.
  attentionBtn_ = std::make_shared<ui::Button>(ui::Rect(width - 68, 15, 50, 30));
  attentionBtn_->addTarget(this, &AddressBookCell::buttonAction, ui::ControlEvent::TouchUpInside);
  for (const ui::ViewPtr& view : {ui::ViewPtr(userPhoto_), ui::ViewPtr(numlab_),
                                  ui::ViewPtr(tellab_), ui::ViewPtr(attentionBtn_)}) {
    contentView()->addSubview(view);
  }
}

void AddressBookCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  attentionBtn_->setBackgroundImage(ui::Image::named("未关注.png"), ui::ControlState::Normal);
  attentionBtn_->setBackgroundImage(ui::Image::named("已关注.png"), ui::ControlState::Selected);
  const long long state = sys::integerValue(isSubscribe_);
  if (state == 1) attentionBtn_->setSelected(true);
  if (state == 0) attentionBtn_->setSelected(false);
}

void AddressBookCell::buttonAction() {
  // The toggle shows the current state, selected meaning followed, so the request asks for the
  // opposite.
  const bool follow = !attentionBtn_->isSelected();
  // The member is captured at tap time so the callback can tell whether the row still shows him.
  const std::int64_t member = sys::integerValue(shareUserId_);
  auto self = this->self<AddressBookCell>();
  auto done = [self, follow, member](bool accepted) {
    if (!accepted) return;
    // Only a row still showing this member takes the new state.
    if (sys::integerValue(self->shareUserId_) != member) return;
    // Storing 1 or 0 makes the next layoutSubviews keep the toggle as set here.
    self->isSubscribe_ = follow ? 1 : 0;
    self->attentionBtn_->setSelected(follow);
    if (self->onFollowChanged_) self->onFollowChanged_(member, follow ? 1 : 0);
  };
  // A new service object per tap; the toggle does not move until done runs with an accepted
  // answer.
  auto service = std::make_shared<SubscribeUser>();
  if (follow) {
    service->subscribeUser(member, done);
  } else {
    service->unSubscribeUser(member, done);
  }
}

}  // namespace haldren
