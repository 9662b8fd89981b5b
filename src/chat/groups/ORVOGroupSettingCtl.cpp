/*
 * Runs the group settings screen: a table of three rows under a scrolling header of member tiles
 * followed by an add tile and, for the owner, a delete tile. The members come from the
 * conversation's target group, sorted with the owner first into groupData_; reloadHeadViewData
 * rebuilds every tile from that list, and each service answer that changes the group ends in
 * refreshGroup, which replaces the group and rebuilds. Tile taps arrive in groupPersonBtnClick;
 * row taps open alerts whose tag picks the action in alertViewClickedButton. Service requests go
 * through ORVOGroupHelper, which hides the spinners and calls back only while the screen lives.
 */
#include "chat/groups/ORVOGroupSettingCtl.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "chat/common/ImAvatars.h"
#include "chat/common/ORVOStringUtils.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/groups/ORVOFriendDetailViewController.h"
#include "chat/groups/ORVOGroupHelper.h"
#include "chat/groups/ORVOGroupSettingCell.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

namespace {

constexpr const char* kDeleteCellIdentifier = "groupDeleteCell";
constexpr const char* kDefaultAvatar = "默认头像50px.png";
// Shared by the header's bottom line and each row's separator.
const ui::Color kLineGrey = ui::Color::white(197.0 / 255, 197.0 / 255);

// Compares two names with their runs of digits as numbers ("HDQ9" before
// "HDQ10").
bool numericLess(const std::string& a, const std::string& b) {
  // Example: "HDQ9" against "HDQ10" passes the equal letters, then compares the runs "9" and "10";
  // the first is shorter, so "HDQ9" is less.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool digitA = std::isdigit(static_cast<unsigned char>(a[i]));
    const bool digitB = std::isdigit(static_cast<unsigned char>(b[j]));
    if (digitA && digitB) {
      std::size_t endA = i, endB = j;
      while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
      while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
      // Leading zeros do not count; then the longer run is the larger number.
      std::string runA = a.substr(i, endA - i), runB = b.substr(j, endB - j);
      // find_first_not_of gives npos for an all-zero run; the min clamps it, so "000" is erased
      // whole and compares like "0".
      runA.erase(0, std::min(runA.find_first_not_of('0'), runA.size()));
      runB.erase(0, std::min(runB.find_first_not_of('0'), runB.size()));
      // With the zeros gone, a shorter run is the smaller number; runs are never converted, so
      // long ones cannot overflow.
      if (runA.size() != runB.size()) return runA.size() < runB.size();
      // Runs of equal length compare as text just as they compare as numbers.
      if (runA != runB) return runA < runB;
      // Equal values such as "007" and "7" step past both runs and the comparison goes on after
      // them.
      i = endA;
      j = endB;
      continue;
    }
    // Two non-digits, or a digit against a non-digit, compare by character value.
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // Once one name runs out, the one with fewer characters left is less; if both run out the result
  // is false, so equal names are never less than each other.
  return a.size() - i < b.size() - j;
}

}  // namespace

ORVOGroupSettingCtl::ORVOGroupSettingCtl() {
  setHidesBottomBarWhenPushed(true);
}

ORVOGroupSettingCtl::~ORVOGroupSettingCtl() {
  // Unregisters the screen so the notification center delivers nothing to it after destruction.
  sys::NotificationCenter::standard().removeObserver(this);
}

std::string ORVOGroupSettingCtl::myUserName() const {
  const auto me = services::Im::client().myInfo();
  // Without the member's own info the name is empty, which isOwner treats as not the owner.
  return me ? me->userName : std::string();
}

std::string ORVOGroupSettingCtl::ownerName() const {
  return conversation_ && conversation_->targetGroup ? conversation_->targetGroup->owner
                                                     : std::string();
}

bool ORVOGroupSettingCtl::isOwner() const {
  const std::string me = myUserName();
  // The emptiness check keeps an unknown own name from matching a group whose owner is also empty.
  return !me.empty() && ownerName() == me;
}

// --- loading --------------------------------------------------------------------

void ORVOGroupSettingCtl::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::clear());
  sys::Log::write("Action - viewDidLoad");
  // One title per row, and the count of rows; rows 0 and 1 are setting cells and row 2 holds the
  // leave button.
  groupTitleData_ = {"群聊名称", "清空聊天记录", "删除并退出"};
  const double screenWidth = ui::Screen::main().bounds().width();
  groupTab_ =
      std::make_shared<ORVOChatTable>(ui::Rect(0, 0, screenWidth, view()->bounds().height() - 64));
  groupTab_->setBackgroundColor(ui::Color::whiteColor());
  groupTab_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  groupTab_->setDataSource(this);
  groupTab_->setDelegate(this);
  groupTab_->setTouchDelegate(ui::Weak<TouchTableViewDelegate>(this));
  groupTab_->registerClass<ORVOGroupSettingCell>(ORVOGroupSettingCell::kIdentifier);
  view()->addSubview(groupTab_);
  headView_ = std::make_shared<ui::ScrollView>(ui::Rect(10, 0, screenWidth, 100));
  headView_->setBackgroundColor(ui::Color::clear());
  headView_->setShowsHorizontalScrollIndicator(false);
  headView_->setShowsVerticalScrollIndicator(false);
  // Placed at the bottom of the 100-point header; setHeadViewContentSize moves it once the row
  // count is known.
  headLine_ = std::make_shared<ui::View>(ui::Rect(0, 99, screenWidth, 1));
  headLine_->setBackgroundColor(kLineGrey);
  headView_->addSubview(headLine_);
  groupTab_->setTableHeaderView(headView_);
  setupNavigationBar();
  // Shows the members the opener passed at once, so the screen is filled before the service
  // answers.
  getGroupMemberList();
  // The members as the service has them now (the opener's copy may be old).
  refreshGroup();
}

void ORVOGroupSettingCtl::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The conversation screen is weak and may be unset; it is looked up on the stack by conversation
  // id on each appearance until one is found.
  if (!sendMessageCtl_.lock() && conversation_) {
    sendMessageCtl_ =
        ORVOGroupHelper::conversationScreenBelow(*this, conversation_->conversationId());
  }
}

void ORVOGroupSettingCtl::setupNavigationBar() {
  setTitle(kTitle);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void ORVOGroupSettingCtl::getGroupMemberList() {
  const auto members = conversation_ && conversation_->targetGroup
                           ? conversation_->targetGroup->members
                           : std::vector<services::ChatUser>{};
  // The owner's tile comes first.
  groupData_ = sorteUserArr(members, ownerName());
  reloadHeadViewData();
  groupTab_->reloadData();
}

void ORVOGroupSettingCtl::refreshGroup() {
  if (!conversation_) return;
  const std::string id = groupId();
  services::Im::client().fetchGroup(
      id,
      ui::whileAlive(this, ui::keepAlive,
                     [this, id](const std::optional<services::ChatGroup>& group,
                                const std::optional<services::ImError>& error) {
                       // An answer for a group the screen no longer shows is dropped.
                       if (groupId() != id) return;
                       // On failure the members already shown stay as they were.
                       if (error || !group) {
                         sys::Log::write("reading group " + id + " failed: " +
                                         (error ? error->description : std::string("no group")));
                         return;
                       }
                       // The whole group is replaced, so the name row and the tiles both read the
                       // fresh copy.
                       conversation_->targetGroup = *group;
                       getGroupMemberList();
                     }));
}

std::vector<services::ChatUser> ORVOGroupSettingCtl::sorteUserArr(
    std::vector<services::ChatUser> users, const std::string& owner) {
  // Stable, so names that compare as equal numbers, such as "a07" and "a7", keep their service
  // order.
  std::stable_sort(users.begin(), users.end(),
                   [](const services::ChatUser& a, const services::ChatUser& b) {
                     return numericLess(a.userName, b.userName);
                   });
  auto found = std::find_if(users.begin(), users.end(),
                            [&](const services::ChatUser& u) { return u.userName == owner; });
  // rotate moves only the owner to the front and shifts the names before it back by one: [a, b,
  // owner, c] becomes [owner, a, b, c]. With no owner in the list nothing moves.
  if (found != users.end()) std::rotate(users.begin(), found, found + 1);
  return users;
}

// --- the tiles ---------------------------------------------------------------------

long ORVOGroupSettingCtl::getRowFromGroupData() const {
  const long members = static_cast<long>(groupData_.size());
  const long extra = members == 1 ? 2 : (isOwner() ? 2 : 1);
  // Rows of four, rounded up, over the members plus one or two extra tiles: 5 members seen by a
  // non-owner give (5 + 1 + 3) / 4 = 2 rows; 7 seen by the owner give (7 + 2 + 3) / 4 = 3.
  return (members + extra + 3) / 4;
}

void ORVOGroupSettingCtl::setHeadViewContentSize() {
  const long rows = getRowFromGroupData();
  const double width = view()->bounds().width();
  ui::Rect frame = headView_->frame();
  // The header grows with the row count; the grey line is then set 1.5 points above its new
  // bottom.
  frame.size.height = static_cast<double>(rows) * kTileRowHeight + 12;
  headView_->setFrame(frame);
  headView_->setContentSize({width, static_cast<double>(rows) * kTileRowHeight + 10});
  headLine_->setFrame({0, frame.size.height - 1.5, width, 0.5});
  // The table lays its rows out below the header's new height.
  groupTab_->setTableHeaderView(headView_);
  groupTab_->reloadData();
}

void ORVOGroupSettingCtl::reloadHeadViewData() {
  // Old tiles leave the header, and both button pointers reset; the new delete tile starts
  // unselected, so every rebuild also ends delete mode.
  for (const auto& tile : groupBtnArr_) tile->removeFromSuperview();
  groupBtnArr_.clear();
  addBtn_.reset();
  deleteBtn_.reset();
  setHeadViewContentSize();
  const long rows = getRowFromGroupData();
  if (rows < 1) return;
  const long members = static_cast<long>(groupData_.size());
  // Four 56-point tiles take 224 points; the rest is split into five equal gaps (left, three
  // between, right), rounded down. Example: width 320 gives (320 - 224) / 5 = 19.2, so 19, and the
  // columns start at x 19, 94, 169 and 244.
  const double gap = std::floor((view()->bounds().width() - 224) / 5);
  // Indexes below members are member tiles, members is the add tile and members + 1 the delete
  // tile.
  for (long l = 0; l <= members + 1; ++l) {
    const long row = l / 4, column = l % 4;
    auto tile = std::make_shared<ORVOGroupPersonView>();
    tile->setFrame({gap + static_cast<double>(column) * (gap + ORVOGroupPersonView::kWidth),
                    static_cast<double>(row) * kTileRowHeight + 10, ORVOGroupPersonView::kWidth,
                    ORVOGroupPersonView::kHeight});
    tile->setBackgroundColor(ui::Color::clear());
    tile->setDelegate(ui::Weak<GroupPersonDelegate>(this));
    tile->deletePersonBtn()->setHidden(true);
    auto head = tile->headViewBtn();
    if (l < members) {
      const auto& user = groupData_[static_cast<std::size_t>(l)];
      // The tag carries the tile's position in groupData_, which the tap and badge code subtract
      // kMemberTag to recover.
      head->setTag(ORVOGroupPersonView::kMemberTag + l);
      const std::string userName = user.userName;
      // The head is held weakly: a rebuild can drop the tile before its avatar arrives, and then
      // the answer does nothing.
      const ui::Weak<ui::Button> weakHead(head);
      ImAvatars::shared().userAvatar(
          userName, ImAvatars::sideOf(*head),
          [weakHead, userName](ui::ImagePtr image, const std::string& ownerId,
                               const std::optional<services::ImError>& error) {
            auto* button = weakHead.get();
            if (!button || ownerId != userName) return;
            if (error) sys::Log::write("ORVODetailsInfoVC thumbAvatarData fail");
            button->setImage(image ? image : ui::Image::named(kDefaultAvatar));
          });
      // A nickname that is empty or the literal text "(null)" falls back to the user name.
      const bool unnamed = user.nickname.empty() || user.nickname == "(null)";
      tile->memberLable()->setText(unnamed ? user.userName : user.nickname);
    } else if (l == members) {
      head->setBackgroundImage(ui::Image::named("大型加号.png"));
      head->setTag(ORVOGroupPersonView::kAddTag);
      addBtn_ = head;
      tile->memberLable()->setText("");
    } else {
      head->setBackgroundImage(ui::Image::named("大型减号.png"));
      head->setTag(ORVOGroupPersonView::kDeleteTag);
      deleteBtn_ = head;
      tile->memberLable()->setText("");
      // Only the owner of a group with more than one member sees the delete tile; otherwise it is
      // kept in groupBtnArr_ but never added to the header, and the loop ends.
      if (!isOwner() || members <= 1) {
        groupBtnArr_.push_back(tile);
        break;
      }
    }
    groupBtnArr_.push_back(tile);
    headView_->addSubview(tile);
  }
}

void ORVOGroupSettingCtl::groupPersonBtnClick(ORVOGroupPersonView& tile) {
  const long tag = tile.headViewBtn()->tag();
  // The delete tile's selected state is the delete mode itself: each tap flips it and shows or
  // hides the badges to match.
  if (tag == ORVOGroupPersonView::kDeleteTag) {
    tile.headViewBtn()->setSelected(!tile.headViewBtn()->isSelected());
    showDeleteMemberIcon(tile.headViewBtn()->isSelected());
    return;
  }
  if (tag == ORVOGroupPersonView::kAddTag) {
    // Adding ends delete mode before the name is asked for.
    showDeleteMemberIcon(false);
    showAlert("添加好友进群", "输入好友用户名!", kAddTag, true);
    return;
  }
  const long index = tag - ORVOGroupPersonView::kMemberTag;
  // A tag that maps to no current member is ignored.
  if (index < 0 || index >= static_cast<long>(groupData_.size())) return;
  // In delete mode a member tap, on the avatar or its badge, removes the member instead of opening
  // a profile.
  if (deleteBtn_ && deleteBtn_->isSelected()) {
    deleteMemberWithPersonView(tile);
    return;
  }
  auto navigation = navigationController();
  if (!navigation) return;
  const auto& user = groupData_[static_cast<std::size_t>(index)];
  ui::ViewControllerPtr next;
  // The member's own tile opens the screen registered under that name; any other opens the friend
  // details marked as opened from a group.
  if (user.userName == myUserName()) {
    next = ScreenRegistry::create("ORVOPersonViewController");
    // When no such screen is registered the tap is only logged and nothing is pushed.
    if (!next) {
      sys::Log::write("the own profile screen is not registered");
      return;
    }
  } else {
    auto profile = std::make_shared<ORVOFriendDetailViewController>();
    profile->setUserInfo(user);
    profile->setIsGroupFlag(true);
    next = profile;
  }
  next->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(next, true);
}

void ORVOGroupSettingCtl::showDeleteMemberIcon(bool show) {
  for (const auto& tile : groupBtnArr_) {
    const long index = tile->headViewBtn()->tag() - ORVOGroupPersonView::kMemberTag;
    const bool member = index >= 0 && index < static_cast<long>(groupData_.size());
    // The add and delete tiles' tags map to no member index, so only member tiles ever show a
    // badge.
    tile->deletePersonBtn()->setHidden(!(show && member));
  }
  // Hiding the badges also unselects the delete tile, which ends delete mode.
  if (!show && deleteBtn_) deleteBtn_->setSelected(false);
}

void ORVOGroupSettingCtl::deleteMemberWithPersonView(ORVOGroupPersonView& tile) {
  // A group of one keeps its only member.
  if (groupData_.size() == 1) return;
  const long index = tile.headViewBtn()->tag() - ORVOGroupPersonView::kMemberTag;
  if (index < 0 || index >= static_cast<long>(groupData_.size())) return;
  // The service refuses what the member may not do (the owner's own tile).
  const std::string userName = groupData_[static_cast<std::size_t>(index)].userName;
  // Success re-reads the group; the rebuild that follows shows the new members and ends delete
  // mode.
  ORVOGroupHelper::removeMember<ORVOGroupSettingCtl>(
      self<ORVOGroupSettingCtl>(), groupId(), userName,
      [](ORVOGroupSettingCtl& self) { self.refreshGroup(); });
}

services::ImGroupCompletion ORVOGroupSettingCtl::groupAnswer(
    std::function<void(ORVOGroupSettingCtl&, const services::ImError&)> failed,
    std::function<void(ORVOGroupSettingCtl&)> succeeded) {
  // The helper's answer bound to this screen; renameGroup uses it.
  return ORVOGroupHelper::groupAnswer<ORVOGroupSettingCtl>(self<ORVOGroupSettingCtl>(),
                                                           std::move(failed), std::move(succeeded));
}

// --- the rows -----------------------------------------------------------------------

long ORVOGroupSettingCtl::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(groupTitleData_.size());
}

std::shared_ptr<ui::TableViewCell> ORVOGroupSettingCtl::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  const double screenWidth = ui::Screen::main().bounds().width();
  // Rows 0 and 1 use the registered setting cell; any other row gets the cell with the leave
  // button.
  if (path.row < 2) {
    auto cell = std::dynamic_pointer_cast<ORVOGroupSettingCell>(
        table.dequeueReusableCell(ORVOGroupSettingCell::kIdentifier, path));
    // A fresh cell has tag 0; it gets its separator and alignment once, so a reused cell does not
    // stack lines.
    if (cell->tag() == 0) {
      cell->setTag(1);  // dressed once, when made
      cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
      cell->setBackgroundColor(ui::Color::clear());
      // At y 53 the one-point line fills the last point of the 54-point row.
      auto line = std::make_shared<ui::View>(ui::Rect(0, 53, screenWidth, 1));
      line->setBackgroundColor(kLineGrey);
      cell->contentView()->addSubview(line);
      cell->groupName()->setTextAlignment(ui::TextAlignment::Right);
    }
    cell->groupTitle()->setText(groupTitleData_[static_cast<std::size_t>(path.row)]);
    if (path.row == 0) {
      const std::string name =
          conversation_ && conversation_->targetGroup ? conversation_->targetGroup->name : "";
      cell->groupName()->setHidden(false);
      cell->groupName()->setDelegate(ui::Weak<ui::TextFieldDelegate>(this));
      cell->groupName()->setText(name.empty() ? "未命名" : name);
      // Kept so the rename answer and a tap on the table can reach the field.
      nameField_ = cell->groupName();
    } else {
      cell->groupName()->setHidden(true);
    }
    return cell;
  }
  // The button cell is made only when none can be reused, so each cell gets its button just once.
  auto cell = table.dequeueReusableCell(kDeleteCellIdentifier);
  if (!cell) {
    cell =
        std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kDeleteCellIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::clear());
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom,
                                               ui::Rect(20, 10, screenWidth - 40, 40));
    button->setCornerRadius(6);
    button->setTitle("删除并退出");
    button->setTitleColor(ui::Color::whiteColor());
    button->setBackgroundColor(ui::Color::rgb(240.0 / 255, 86.0 / 255, 98.0 / 255));
    // The button, not a row selection, leads to leaving; didSelectRowAtIndexPath acts only on rows
    // 0 and 1.
    button->addTarget(this, &ORVOGroupSettingCtl::deleteClick, ui::ControlEvent::TouchUpInside);
    cell->contentView()->addSubview(button);
  }
  return cell;
}

std::optional<double> ORVOGroupSettingCtl::heightForRowAtIndexPath(ui::TableView&,
                                                                   const ui::IndexPath&) {
  return kRowHeight;
}

void ORVOGroupSettingCtl::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, false);
  if (path.row == 0) {
    // Renaming asks for text; clearing only asks for confirmation.
    showAlert("输入群名称", "", kRenameTag, true);
  } else if (path.row == 1) {
    showAlert("清空聊天记录", "", kClearTag, false);
  }
}

void ORVOGroupSettingCtl::deleteClick() {
  showAlert("退出群聊", "", kQuitTag, false);
}

void ORVOGroupSettingCtl::tableViewTouchesBegan(ORVOChatTable&, const std::vector<ui::Touch>&) {
  // A tap anywhere on the table ends name editing and delete mode.
  if (auto field = nameField()) field->resignFirstResponder();
  showDeleteMemberIcon(false);
}

void ORVOGroupSettingCtl::showAlert(const std::string& title, const std::string& message, long tag,
                                    bool withField) {
  auto alert =
      std::make_shared<ui::AlertView>(title, message, ui::Weak<ui::AlertViewDelegate>(this), "取消",
                                      std::vector<std::string>{"确定"});
  if (withField) alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
  // The tag tells alertViewClickedButton which action the confirmation is for.
  alert->setTag(tag);
  alert->show();
}

void ORVOGroupSettingCtl::alertViewClickedButton(ui::AlertView& alert, int index) {
  // Only the confirm button, index 1 after the cancel button, acts, and only while a conversation
  // is set.
  if (index != 1 || !conversation_) return;
  // Alerts without an input give no field, and the typed text stays empty; clearing and leaving do
  // not use it.
  auto field = alert.textFieldAtIndex(0);
  const std::string typed = field ? field->text() : std::string();
  switch (alert.tag()) {
    case kAddTag:
      addMember(typed);
      break;
    case kClearTag:
      services::Im::client().deleteAllMessages(conversation_->conversationId());
      // Posted only after the service call to delete the conversation's messages has been made.
      sys::NotificationCenter::standard().post(kDeleteAllMessageNotification);
      break;
    case kQuitTag:
      leaveGroup();
      break;
    case kRenameTag:
      renameGroup(typed);
      break;
    default:
      break;
  }
}

void ORVOGroupSettingCtl::addMember(const std::string& typed) {
  // The name goes as typed: the service says whether it names a member.
  if (typed.empty()) return;
  // The helper shows its spinner and reports a failure on this screen; a success re-reads the
  // group.
  ORVOGroupHelper::addMembers<ORVOGroupSettingCtl>(
      self<ORVOGroupSettingCtl>(), groupId(), {typed},
      [](ORVOGroupSettingCtl& self) { self.refreshGroup(); });
}

void ORVOGroupSettingCtl::renameGroup(const std::string& name) {
  ProgressIndicator::showMessageToView("更新群组名称", view());
  // The update call takes a description as well, so the current one is passed to keep it.
  const std::string description =
      conversation_->targetGroup ? conversation_->targetGroup->description : std::string();
  services::Im::client().updateGroup(
      groupId(), name, description,
      groupAnswer(
          [](ORVOGroupSettingCtl& self, const services::ImError&) {
            ProgressIndicator::showMessage("更新群组名称失败", self.view());
          },
          [name](ORVOGroupSettingCtl& self) {
            // Success updates the name row, the conversation screen's title when that screen is
            // still known, and then re-reads the group.
            if (auto field = self.nameField()) field->setText(name);
            if (auto chat = self.sendMessageCtl()) chat->setTitle(name);
            ProgressIndicator::showMessage("更新群组名称成功", self.view());
            self.refreshGroup();
          }));
}

void ORVOGroupSettingCtl::leaveGroup() {
  if (!conversation_) return;
  // The conversation screen goes on as a weak pointer and may be unset if no lookup found it.
  ORVOGroupHelper::leaveGroup(self<ui::ViewController>(), *conversation_, sendMessageCtl_);
}

}  // namespace haldren
