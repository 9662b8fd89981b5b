/*
 * Builds the profile body. UserView adds a follow button to the member header, whose selected
 * state means followed. ProfileView puts two grouped tables under the tabs and wires the button to
 * buttonAction. setShareId is the entry point: a changed, non-null id asks whether the logged-in
 * member follows him and loads his info. The project list is loaded separately, by the screen or
 * by the first tab.
 */
#include "circle/ProfileView.h"

#include "circle/CircleSupport.h"
#include "circle/SubscribeUser.h"
#include "platform/foundation/Log.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"

namespace haldren {

UserView::UserView(const ui::Rect& frame) : MemberHeaderView(frame, "") {
  // The button sits 70 points from the right edge: on a 375-point frame it spans x 305 to 355.
  subscribeBtn_ = std::make_shared<ui::Button>(ui::Rect(frame.width() - 70, 13, 50, 30));
  subscribeBtn_->setBackgroundImage(ui::Image::named("未关注.png"), ui::ControlState::Normal);
  subscribeBtn_->setBackgroundImage(ui::Image::named("已关注.png"), ui::ControlState::Selected);
  addSubview(subscribeBtn_);
}

ProfileView::ProfileView(const ui::Rect& frame)
    : MemberPageBody(frame, std::make_shared<UserView>(
                                ui::Rect(0, 0, frame.width(), MemberHeaderView::kHeight))) {
  const double width = ui::Screen::main().bounds().width();
  left_ = std::make_shared<ProfileLeftTableView>(ui::Rect(0, 0, width, pageHeight()),
                                                 ui::TableViewStyle::Grouped);
  right_ = std::make_shared<ProfileRightTableView>(ui::Rect(0, 0, width, pageHeight()),
                                                   ui::TableViewStyle::Grouped);
  buildTabsAndPages({"正在操作", "历史项目"}, {left_, right_});
  userView()->subscribeBtn()->addTarget(this, &ProfileView::buttonAction,
                                        ui::ControlEvent::TouchUpInside);
}

void ProfileView::setShareId(const sys::Value& shareId) {
  // Setting the same id again sends nothing. A null id is stored, but nothing is sent for it.
  if (shareId == shareId_) return;
  shareId_ = shareId;
  if (shareId_.is_null()) return;
  isSubscribeUser(shareId_);
  // The factory gives the model the member info is read into.
  loadUserInfo(shareId_, [] { return std::make_shared<PZBaseModel>(); });
}

void ProfileView::isSubscribeUser(const sys::Value& shareUserId) {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  secondDic["shareUserId"] = shareUserId;
  auto self = this->self<ProfileView>();
  PZDataService::send(
      Command::isSubscribeUser, secondDic,
      [self](const std::optional<sys::Value>& answer) {
        // Read only from a present answer with code 0 and a record.
        if (CircleSupport::returnCode(answer, AbsentCode::isFailure) != 0) return;
        const sys::Value* state = sys::at(*answer, 1);
        if (!state || !state->is_object()) return;
        // The button is selected only when isSubscribe reads as exactly 1; any other value
        // unselects it.
        self->userView()->subscribeBtn()->setSelected(
            sys::integerValue(state->value("isSubscribe", sys::Value())) == 1);
      },
      [](const net::Error& error) { sys::Log::write("error:" + error.message); });
}

void ProfileView::loadUserInitiateProjectList() {
  if (shareId_.is_null()) return;
  loadProjects(Command::userInitiateProjectList, shareId_);
}

void ProfileView::tabTapped(long tag) {
  // Only the first tab's tag triggers a load here.
  if (tag == kFirstTabTag) loadUserInitiateProjectList();
}

void ProfileView::buttonAction() {
  if (shareId_.is_null()) return;
  // A touch asks for the opposite of the shown state. The button itself changes only in done, once
  // the server has accepted.
  const bool follow = !userView()->subscribeBtn()->isSelected();
  auto self = this->self<ProfileView>();
  auto done = [self, follow](bool accepted) {
    if (accepted) self->userView()->subscribeBtn()->setSelected(follow);
  };
  // A new SubscribeUser is made for each touch, and the member id is passed to it as an integer.
  auto service = std::make_shared<SubscribeUser>();
  if (follow) {
    service->subscribeUser(sys::integerValue(shareId_), done);
  } else {
    service->unSubscribeUser(sys::integerValue(shareId_), done);
  }
}

}  // namespace haldren
