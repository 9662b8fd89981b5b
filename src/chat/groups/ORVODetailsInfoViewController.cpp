/*
 * Shows the details of a single conversation as a table. A header holds the partner's avatar, his
 * name and a plus button, and below it is one row for clearing the history. Row counts and cell
 * texts both read detailArr_ through the key "section<N>", so the two always agree. The row and
 * the plus button each open an alert with this controller as delegate, and the alerts are told
 * apart by their tag. Confirming either alert does nothing until conversation_ is set.
 * viewWillAppear finds the conversation screen below this one and holds it weakly for the group
 * creation.
 */
#include "chat/groups/ORVODetailsInfoViewController.h"

#include "chat/common/ORVOStringUtils.h"
#include "chat/common/ViewUtil.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/groups/ORVODetailTableViewCell.h"
#include "chat/groups/ORVOFriendDetailViewController.h"
#include "chat/groups/ORVOGroupHelper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

ORVODetailsInfoViewController::ORVODetailsInfoViewController() {
  setHidesBottomBarWhenPushed(true);
}

services::ChatUser ORVODetailsInfoViewController::partner() const {
  // With no target user on the conversation, the result is a bare user that carries only the
  // target id as its user name. With no conversation at all, the user is empty.
  if (conversation_ && conversation_->targetUser) return *conversation_->targetUser;
  services::ChatUser user;
  if (conversation_) user.userName = conversation_->targetId;
  return user;
}

void ORVODetailsInfoViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::orange());
  // The key must be "section" plus the section index, because numberOfRowsInSection and
  // cellForRowAtIndexPath rebuild it that way to find the rows.
  detailArr_ = {{{"section0", {"清空聊天记录"}}}};
  setupNavigation();
  setupTableView();
}

void ORVODetailsInfoViewController::setupNavigation() {
  setTitle(kTitle);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void ORVODetailsInfoViewController::setupTableView() {
  detailTableView_ = std::make_shared<ui::TableView>(view()->bounds());
  detailTableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                        ui::Autoresizing::FlexibleHeight);
  detailTableView_->setBackgroundColor(ui::Color::whiteColor());
  detailTableView_->setDataSource(this);
  detailTableView_->setDelegate(this);
  detailTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  view()->addSubview(detailTableView_);
  // This must run after the table exists, because the header is installed on detailTableView_.
  setupTableHeadView();
}

void ORVODetailsInfoViewController::setupTableHeadView() {
  const double screenWidth = ui::Screen::main().bounds().width();
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, view()->bounds().width(), 100));
  header->setBackgroundColor(ui::Color::whiteColor());
  headView_ = std::make_shared<ui::ImageView>(ui::Rect(23, 17, 52, 52));
  headView_->setBackgroundColor(ui::Color::clear());
  headView_->setCornerRadius(26);
  headView_->setClipsToBounds(true);
  headView_->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  // Tapping the avatar opens the partner's profile. The image view has interaction enabled so the
  // recognizer receives touches.
  tap->addTarget(this, &ORVODetailsInfoViewController::tapHeadClick);
  headView_->addGestureRecognizer(tap);
  header->addSubview(headView_);
  auto line = std::make_shared<ui::View>(ui::Rect(0, 99, screenWidth, 0.5));
  line->setBackgroundColor(ui::Color::white(207.0 / 255));
  header->addSubview(line);
  nameLabel_ = std::make_shared<ui::Label>(ui::Rect(23, 80, 52, 13));
  nameLabel_->setTextColor(ui::Color::gray());
  nameLabel_->setFont(ui::Font::boldSystem(12));
  nameLabel_->setTextAlignment(ui::TextAlignment::Center);
  // The name is set once, from the conversation as it stands when the view loads.
  nameLabel_->setText(partner().displayName());
  header->addSubview(nameLabel_);
  addButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(85, 17, 52, 52));
  addButton_->setBackgroundColor(ui::Color::clear());
  addButton_->setBackgroundImage(ui::Image::named("大型加号.png"));
  addButton_->addTarget(this, &ORVODetailsInfoViewController::addFriend,
                        ui::ControlEvent::TouchUpInside);
  header->addSubview(addButton_);
  detailTableView_->setTableHeaderView(header);
}

void ORVODetailsInfoViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The lookup runs only while no live screen is held. A screen set from outside, or one found
  // earlier, is kept until it is released.
  if (!sendMessageCtl_.lock() && conversation_) {
    sendMessageCtl_ =
        ORVOGroupHelper::conversationScreenBelow(*this, conversation_->conversationId());
  }
  // The avatar is requested on every appearance. The string is the message passed for a failed
  // load.
  ViewUtil::showUserAvatar(headView_, partner().userName, "ORVODetailsInfoVC thumbAvatarData fail");
}

long ORVODetailsInfoViewController::numberOfSections(ui::TableView&) {
  return static_cast<long>(detailArr_.size());
}

long ORVODetailsInfoViewController::numberOfRowsInSection(ui::TableView&, long section) {
  // Sections past 3, or past the end of detailArr_, have no rows. With the single entry set in
  // viewDidLoad, only section 0 has rows, and it has 1.
  if (section < 0 || section > 3 || section >= static_cast<long>(detailArr_.size())) return 0;
  const auto& entry = detailArr_[static_cast<std::size_t>(section)];
  const auto rows = entry.find("section" + std::to_string(section));
  return rows == entry.end() ? 0 : static_cast<long>(rows->second.size());
}

std::shared_ptr<ui::TableViewCell> ORVODetailsInfoViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ORVODetailTableViewCell>(
      table.dequeueReusableCell(ORVODetailTableViewCell::kIdentifier));
  if (!cell) {
    cell = std::make_shared<ORVODetailTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::clear());
  }
  // Reused cells may come back with the switch shown, so it is hidden on every pass.
  cell->switchView()->setHidden(true);
  const auto& entry = detailArr_[static_cast<std::size_t>(path.section)];
  // at() looks up the same key that numberOfRowsInSection counted, so every requested path has a
  // text.
  const auto& rows = entry.at("section" + std::to_string(path.section));
  cell->textLabel()->setText(rows[static_cast<std::size_t>(path.row)]);
  return cell;
}

std::optional<double> ORVODetailsInfoViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                             const ui::IndexPath&) {
  return ORVODetailTableViewCell::kHeight;
}

void ORVODetailsInfoViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                            const ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, false);
  // Any row asks whether to clear the history, since "清空聊天记录" is the only row.
  tapToClearChatRecord();
}

void ORVODetailsInfoViewController::tapHeadClick() {
  auto navigation = navigationController();
  if (!navigation) return;
  auto profile = std::make_shared<ORVOFriendDetailViewController>();
  profile->setUserInfo(partner());
  navigation->pushViewController(profile, true);
}

void ORVODetailsInfoViewController::tapToClearChatRecord() {
  auto alert =
      std::make_shared<ui::AlertView>("清空聊天记录", "", ui::Weak<ui::AlertViewDelegate>(this),
                                      "取消", std::vector<std::string>{"确定"});
  // The tag is how alertViewClickedButton tells this alert from the add-friend alert.
  alert->setTag(kClearTag);
  alert->show();
}

void ORVODetailsInfoViewController::addFriend() {
  auto alert = std::make_shared<ui::AlertView>("添加好友到群", "输入好友的用户名",
                                               ui::Weak<ui::AlertViewDelegate>(this), "取消",
                                               std::vector<std::string>{"确定"});
  // The plain-text style gives the alert the field that alertViewClickedButton reads at index 0.
  alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
  alert->setTag(kAddFriendTag);
  alert->show();
}

void ORVODetailsInfoViewController::alertViewClickedButton(ui::AlertView& alert, int index) {
  // Index 0 is "取消" and index 1 is "确定". Cancelling, or having no conversation, does nothing.
  if (index != 1 || !conversation_) return;
  if (alert.tag() == kClearTag) {
    services::Im::client().deleteAllMessages(conversation_->conversationId());
    // The notification is posted right after the delete request is issued for this conversation's
    // id.
    sys::NotificationCenter::standard().post(kDeleteAllMessageNotification);
  } else if (alert.tag() == kAddFriendTag) {
    auto field = alert.textFieldAtIndex(0);
    // If the alert has no field, an empty name is passed on.
    addTypedFriend(field ? field->text() : std::string());
  }
}

void ORVODetailsInfoViewController::addTypedFriend(const std::string& typed) {
  // The group is the member, the typed name and the partner; a name the
  // service does not know is its refusal, shown as its error text.
  ORVOGroupHelper::makeGroupFromSingle(self<ui::ViewController>(), *conversation_, {typed},
                                       sendMessageCtl_);
}

}  // namespace haldren
