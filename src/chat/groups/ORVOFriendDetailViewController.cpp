/*
 * Shows a user's profile. A header holds the centered avatar and the name. Below it are three rows
 * (gender, region and signature) and a last row with a button that returns to a chat. On load the
 * screen fills its row titles and icons, then fetches the user by userInfo_.userName and reloads
 * the table once the fetch answers. The message button calls skipToSendMessage through a weak
 * delegate. That method pops back to the nearest conversation screen, or, for a group, to the
 * conversation list that owns it, and asks the list to open the single chat.
 */
#include "chat/groups/ORVOFriendDetailViewController.h"

#include <algorithm>

#include "chat/account/ORVOPersonInfoCell.h"
#include "chat/common/ViewUtil.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/list/ORVOConversationListViewController.h"
#include "platform/foundation/Log.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

ORVOFriendDetailViewController::ORVOFriendDetailViewController() {
  setHidesBottomBarWhenPushed(true);
}

std::string ORVOFriendDetailViewController::genderText(int gender) {
  // 0 gives "未知" and 1 gives "男". Any other value, such as 2 or -1, gives "女".
  if (gender == 0) return "未知";
  return gender == 1 ? "男" : "女";
}

void ORVOFriendDetailViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::white(0.94));
  const double screenWidth = ui::Screen::main().bounds().width();
  detailTableView_ = std::make_shared<ui::TableView>(view()->bounds());
  detailTableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                        ui::Autoresizing::FlexibleHeight);
  detailTableView_->setDataSource(this);
  detailTableView_->setDelegate(this);
  detailTableView_->setBackgroundColor(ui::Color::clear());
  detailTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  detailTableView_->registerClass<ORVOPersonInfoCell>(ORVOPersonInfoCell::kIdentifier);
  detailTableView_->registerClass<ORVOFrIendDetailMessgeCell>(
      ORVOFrIendDetailMessgeCell::kIdentifier);
  view()->addSubview(detailTableView_);

  auto header =
      std::make_shared<ui::View>(ui::Rect(0, 0, detailTableView_->frame().width(), kHeaderHeight));
  header->setBackgroundColor(ui::Color::whiteColor());
  auto line = std::make_shared<ui::View>(ui::Rect(0, 149.5, screenWidth, 0.5));
  line->setBackgroundColor(ui::Color::rgb(208.0 / 255, 208.0 / 255, 207.0 / 255));
  header->addSubview(line);
  // The avatar is centered horizontally. At a width of 375, it starts at (375 - 70) * 0.5 = 152.5.
  headView_ = std::make_shared<ui::ImageView>(ui::Rect((screenWidth - 70) * 0.5, 40, 70, 70));
  headView_->setCornerRadius(35);
  headView_->setClipsToBounds(true);
  headView_->setBackgroundColor(ui::Color::clear());
  headView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  header->addSubview(headView_);
  nameLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 110, screenWidth, 40));
  nameLabel_->setTextColor(ui::Color::black());
  nameLabel_->setFont(ui::Font::boldSystem(18));
  nameLabel_->setTextAlignment(ui::TextAlignment::Center);
  header->addSubview(nameLabel_);
  detailTableView_->setTableHeaderView(header);

  setupNavigation();
  loadUserInfoData();
}

void ORVOFriendDetailViewController::setupNavigation() {
  setTitle(kTitle);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void ORVOFriendDetailViewController::loadUserInfoData() {
  // titleArr_ and imgArr_ are parallel by row index. infoArr_ is cleared, so the rows show empty
  // values until the fetch answers.
  titleArr_ = {"性别", "地区", "个性签名"};
  imgArr_ = {"gender", "location_21", "signature"};
  infoArr_.clear();
  ProgressIndicator::showMessageToView("正在加载！", view());
  services::Im::client().fetchUser(
      userInfo_.userName, ui::whileAlive(this, ui::keepAlive,
                                         [this](const std::optional<services::ChatUser>& user,
                                                const std::optional<services::ImError>& error) {
                                           // The indicator is removed before either branch, so it
                                           // goes on success and on failure alike.
                                           ProgressIndicator::hideAll(view());
                                           // An answer without a user is a failure too: there is
                                           // nobody to show.
                                           if (error || !user) {
                                             headView_->setImage(ui::Image::named(kDefaultAvatar));
                                             ProgressIndicator::showMessage("获取数据失败！",
                                                                            view());
                                             return;
                                           }
                                           showUser(*user);
                                         }));
}

void ORVOFriendDetailViewController::showUser(const services::ChatUser& user) {
  ViewUtil::showUserAvatar(headView_, user.userName, "ORVOFriendDetailVC  thumbAvatarData fail");
  // A user with no nickname is shown by his user name.
  nameLabel_->setText(user.nickname.empty() ? user.userName : user.nickname);
  // The values are in the same order as titleArr_, so row 0 pairs "性别" with the gender text.
  infoArr_ = {genderText(user.gender), user.region, user.signature};
  detailTableView_->reloadData();
}

long ORVOFriendDetailViewController::numberOfRowsInSection(ui::TableView&, long) {
  // One row is added for the message button. With 3 titles there are 4 rows, and row 3 holds the
  // button.
  return static_cast<long>(titleArr_.size()) + 1;
}

std::shared_ptr<ui::TableViewCell> ORVOFriendDetailViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  const auto row = static_cast<std::size_t>(path.row);
  if (row < titleArr_.size()) {
    auto cell = std::dynamic_pointer_cast<ORVOPersonInfoCell>(
        table.dequeueReusableCell(ORVOPersonInfoCell::kIdentifier, path));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->infoTitleLabel()->setText(titleArr_[row]);
    // Before the fetch answers, infoArr_ is empty and the value shows as blank.
    cell->personInfoConten()->setText(row < infoArr_.size() ? infoArr_[row] : std::string());
    cell->titleImgView()->setImage(ui::Image::named(imgArr_[row]));
    cell->arrowImg()->setHidden(true);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<ORVOFrIendDetailMessgeCell>(
      table.dequeueReusableCell(ORVOFrIendDetailMessgeCell::kIdentifier, path));
  // The delegate is set again on each dequeue, because a reused cell may carry a stale one.
  cell->setSkipToSendMessage(ui::Weak<SkipToSendMessageDelegate>(this));
  return cell;
}

std::optional<double> ORVOFriendDetailViewController::heightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  // The height follows the same split as cellForRowAtIndexPath: info rows below titleArr_.size(),
  // and the button row after them.
  return static_cast<std::size_t>(path.row) < titleArr_.size()
             ? ORVOPersonInfoCell::kHeight
             : ORVOFrIendDetailMessgeCell::kHeight;
}

void ORVOFriendDetailViewController::skipToSendMessage() {
  // Popping releases this screen; it finishes first.
  const auto keep = self<ORVOFriendDetailViewController>();
  auto navigation = navigationController();
  if (!navigation) return;
  std::shared_ptr<ORVOConversationViewController> chat;
  const auto& stack = navigation->viewControllers();
  // The stack is walked from the top down, so the conversation screen closest to this one wins.
  for (auto it = stack.rbegin(); it != stack.rend() && !chat; ++it) {
    chat = std::dynamic_pointer_cast<ORVOConversationViewController>(*it);
  }
  // With no conversation screen on the stack, the tap does nothing.
  if (!chat) return;
  std::shared_ptr<ORVOConversationListViewController> list;
  if (isGroupFlag_) {
    list =
        std::dynamic_pointer_cast<ORVOConversationListViewController>(chat->superViewController());
    // A list that is not on this navigation stack cannot be popped to, so it is dropped and the
    // plain pop below is used.
    if (list && std::find(stack.begin(), stack.end(), list) == stack.end()) list.reset();
  }
  if (!list) {
    navigation->popToViewController(chat, true);
    return;
  }
  // The list itself opens the chat: it is the screen on top once popped,
  // whichever other lists live elsewhere.
  navigation->popToViewController(list, true);
  sys::Notification notification{kSkipToSingleChatViewStateNotification, this,
                                 sys::Value{{"userName", userInfo_.userName}}};
  list->skipToSingleChatView(notification);
}

}  // namespace haldren
