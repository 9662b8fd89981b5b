/*
 * Drives the details screen: a MemberGrid of member tiles plus an add tile (and a delete tile for
 * the owner), whose collection footer holds a table of rows that uses this same controller as its
 * data source and delegate. viewDidLoad fills memberArr_ from the conversation, then
 * refreshMemberGrid fetches the group and reloads the grid, which also reloads the footer's rows.
 * Taps on tiles add members through the picker, toggle delete mode or open a member's page. Taps
 * on rows open alerts; the confirmed button of each alert, told apart by its tag, renames the
 * group, clears the history or leaves. Group requests go through ORVOGroupHelper, and their
 * answers refresh the grid.
 */
#include "chat/groups/ORVOGroupDetailViewController.h"

#include <algorithm>

#include "account/IMUserName.h"
#include "chat/common/ORVOStringUtils.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/groups/ORVOFootTableCollectionReusableView.h"
#include "chat/groups/ORVOFootTableViewCell.h"
#include "chat/groups/ORVOGroupHelper.h"
#include "chat/groups/ORVOGroupMemberCollectionViewCell.h"
#include "chat/list/ChooseChatManController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

namespace {

// The grid: a tap on its empty background ends delete mode.
class MemberGrid : public ui::CollectionView {
 public:
  using ui::CollectionView::CollectionView;
  std::function<void()> onBackgroundTap;

  void touchesEnded(const std::vector<ui::Touch>& touches) override {
    // A touch that lands on no tile counts as a background tap and stops here, so it never reaches
    // the grid's own handling; touches on tiles go on as usual.
    if (!touches.empty() && !indexPathForItemAtPoint(touches.front().locationIn(this))) {
      if (onBackgroundTap) onBackgroundTap();
      return;
    }
    ui::CollectionView::touchesEnded(touches);
  }
};

}  // namespace

ORVOGroupDetailViewController::ORVOGroupDetailViewController() {
  setHidesBottomBarWhenPushed(true);
}

std::string ORVOGroupDetailViewController::groupId() const {
  // With no conversation set, the id is empty.
  return conversation_ ? conversation_->targetId : std::string();
}

std::string ORVOGroupDetailViewController::myUserName() const {
  const auto me = services::Im::client().myInfo();
  return me ? me->userName : std::string();
}

bool ORVOGroupDetailViewController::isOwner() const {
  if (!isGroup() || !conversation_->targetGroup) return false;
  const std::string me = myUserName();
  // When the logged-in user's name is unknown, the answer is false before any comparison with the
  // owner.
  return !me.empty() && conversation_->targetGroup->owner == me;
}

// --- loading --------------------------------------------------------------------

void ORVOGroupDetailViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // Delete mode always starts off when the view loads.
  isInEditToDeleteMember_ = false;
  view()->setBackgroundColor(ui::Color::white(0.94));
  setupNavigationBar();
  // A single conversation has one tile, for the partner: the full user when the conversation
  // carries one, otherwise a user that holds only the target id as its name.
  if (conversation_ && !conversation_->isGroup()) {
    memberArr_.clear();
    if (conversation_->targetUser) {
      memberArr_.push_back(*conversation_->targetUser);
    } else {
      services::ChatUser partner;
      partner.userName = conversation_->targetId;
      memberArr_.push_back(partner);
    }
  } else {
    getAllMember();
  }

  auto grid = std::make_shared<MemberGrid>(view()->bounds());
  // Background taps end delete mode through tapGripMember.
  grid->onBackgroundTap = ui::weakCall(this, &ORVOGroupDetailViewController::tapGripMember);
  ui::CollectionViewFlowLayout layout;
  layout.itemSize = {ORVOGroupMemberCollectionViewCell::kWidth,
                     ORVOGroupMemberCollectionViewCell::kHeight};
  layout.sectionInset = ui::EdgeInsets{15, 15, 15, 15};
  grid->setLayout(layout);
  grid->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  grid->registerClass<ORVOGroupMemberCollectionViewCell>(
      ORVOGroupMemberCollectionViewCell::kIdentifier);
  grid->registerSupplementaryClass<ORVOFootTableCollectionReusableView>(
      ui::kCollectionElementKindSectionFooter, ORVOFootTableCollectionReusableView::kIdentifier);
  grid->setDelegate(this);
  grid->setDataSource(this);
  grid->setBackgroundColor(ui::Color::clear());
  groupMemberGrip_ = grid;
  view()->addSubview(grid);
  // The members as the service has them now (the opener's copy may be old).
  if (isGroup()) refreshMemberGrid();
}

void ORVOGroupDetailViewController::setupNavigationBar() {
  setTitle(kTitle);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void ORVOGroupDetailViewController::getAllMember() {
  // Without a group record the list is emptied, which leaves only the add tile in the grid.
  memberArr_ = conversation_ && conversation_->targetGroup ? conversation_->targetGroup->members
                                                           : std::vector<services::ChatUser>{};
}

void ORVOGroupDetailViewController::refreshMemberGrid() {
  if (!isGroup()) return;
  const std::string id = groupId();
  services::Im::client().fetchGroup(
      id,
      ui::whileAlive(this, ui::keepAlive,
                     [this, id](const std::optional<services::ChatGroup>& group,
                                const std::optional<services::ImError>& error) {
                       // The answer is dropped if the conversation was switched to another one
                       // while the request was out, so an old group never overwrites the current
                       // one.
                       if (groupId() != id) return;
                       if (group) conversation_->targetGroup = *group;
                       if (error)
                         sys::Log::write("reading group " + id + " failed: " + error->description);
                       // On failure the grid still redraws from the group record already held.
                       getAllMember();
                       // Reloading the grid also dequeues its footer again, and
                       // viewForSupplementaryElementOfKind reloads the footer's rows, so the name
                       // row picks up the fresh group.
                       groupMemberGrip_->reloadData();
                     }));
}

void ORVOGroupDetailViewController::removeEditStatus() {
  isInEditToDeleteMember_ = false;
  groupMemberGrip_->reloadData();
}

void ORVOGroupDetailViewController::tapGripMember() {
  removeEditStatus();
}

// --- the grid ---------------------------------------------------------------------

long ORVOGroupDetailViewController::numberOfItemsInSection(ui::CollectionView&, long) {
  const long n = static_cast<long>(memberArr_.size());
  // Member tiles come first, then the add tile, then the delete tile for the owner only. A group
  // of 4 seen by its owner gives 6 items, with the add tile at 4 and the delete tile at 5; a
  // single conversation gives 2 items.
  return n + 1 + (isOwner() ? 1 : 0);
}

std::shared_ptr<ui::CollectionViewCell> ORVOGroupDetailViewController::cellForItemAtIndexPath(
    ui::CollectionView& grid, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ORVOGroupMemberCollectionViewCell>(
      grid.dequeueReusableCell(ORVOGroupMemberCollectionViewCell::kIdentifier, path));
  const long n = static_cast<long>(memberArr_.size());
  const long i = path.item();
  if (i == n) {
    cell->setAddMember();
  } else if (i == n + 1) {
    cell->setDeleteMember();
  } else if (i >= 0 && i < n) {
    const auto& user = memberArr_[static_cast<std::size_t>(i)];
    const bool owner = isGroup() && conversation_->targetGroup &&
                       user.userName == conversation_->targetGroup->owner;
    // The owner's tile never shows the delete mark.
    cell->setDataWithUser(user, owner ? false : isInEditToDeleteMember_);
  }
  return cell;
}

std::shared_ptr<ui::CollectionReusableView>
ORVOGroupDetailViewController::viewForSupplementaryElementOfKind(ui::CollectionView& grid,
                                                                 const std::string& kind,
                                                                 const ui::IndexPath& path) {
  auto footer = std::dynamic_pointer_cast<ORVOFootTableCollectionReusableView>(
      grid.dequeueReusableSupplementaryView(kind, ORVOFootTableCollectionReusableView::kIdentifier,
                                            path));
  if (!footer) return nullptr;
  // The footer's table is pointed at this controller every time the footer is handed out, because
  // a dequeued footer may be a reused one.
  footer->footTableView()->setDelegate(this);
  footer->footTableView()->setDataSource(this);
  footer->footTableView()->reloadData();
  return footer;
}

std::optional<ui::Size> ORVOGroupDetailViewController::sizeForItemAtIndexPath(
    ui::CollectionView&, const ui::IndexPath&) {
  return ui::Size{ORVOGroupMemberCollectionViewCell::kWidth,
                  ORVOGroupMemberCollectionViewCell::kHeight};
}

std::optional<ui::Size> ORVOGroupDetailViewController::referenceSizeForFooterInSection(
    ui::CollectionView&, long) {
  return ui::Size{ui::Screen::main().bounds().width(),
                  ORVOFootTableCollectionReusableView::kHeight};
}

void ORVOGroupDetailViewController::didSelectItemAtIndexPath(ui::CollectionView& grid,
                                                             const ui::IndexPath& path) {
  grid.deselectItemAtIndexPath(path, false);
  const long n = static_cast<long>(memberArr_.size());
  const long i = path.item();
  if (i == n) {
    // Opening the picker ends delete mode first.
    removeEditStatus();
    addMembers();
    return;
  }
  if (i == n + 1) {
    // This item exists only for the owner. A second tap on it turns delete mode off again.
    isInEditToDeleteMember_ = !isInEditToDeleteMember_;
    grid.reloadData();
    return;
  }
  // Item n was handled above, so any index that passes this check lies inside memberArr_.
  if (i < 0 || i > n) return;
  const std::string userName = memberArr_[static_cast<std::size_t>(i)].userName;
  // In delete mode a tap removes the tapped member and never opens a page. A tap on the owner's
  // tile does nothing.
  if (isInEditToDeleteMember_) {
    const bool owner = conversation_->targetGroup && userName == conversation_->targetGroup->owner;
    if (!owner) deleteMemberWithUserName(userName);
    return;
  }
  // The user's own tile opens the registry's home page screen, not a profile.
  if (userName == myUserName()) {
    auto home = ScreenRegistry::create("HomePageController");
    auto navigation = navigationController();
    if (!home || !navigation) return;
    home->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(home, true);
    return;
  }
  goToUserPage(userName);
}

void ORVOGroupDetailViewController::goToUserPage(const std::string& userName) {
  // A name without a member id names no page: open nothing rather than
  // the page of member 0.
  const auto memberId = IMUserName::memberIdOf(userName);
  auto navigation = navigationController();
  if (!memberId || !navigation) {
    sys::Log::write("no member page for " + userName);
    return;
  }
  sys::Value properties = sys::Value::object();
  // The profile screen is looked up by name in the registry and gets the member id as shareId.
  properties["shareId"] = *memberId;
  auto profile = ScreenRegistry::create("ProfileViewController", properties);
  if (!profile) return;
  profile->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(profile, true);
}

// --- adding and removing members ----------------------------------------------------------

void ORVOGroupDetailViewController::addMembers() {
  auto picker = std::make_shared<ChooseChatManController>();
  picker->setReturnSelectedMan(
      ui::whileAlive(this, ui::keepAlive, [this](const std::vector<std::string>& picked) {
        // An empty selection changes nothing.
        if (picked.empty()) return;
        // In a group the picked names join it. In a single conversation they form a new group
        // together with the partner.
        if (isGroup()) {
          addToGroup(picked);
        } else {
          makeGroupFromSingle(picked);
        }
      }));
  presentViewController(picker, true);
}

void ORVOGroupDetailViewController::makeGroupFromSingle(const std::vector<std::string>& picked) {
  if (!conversation_) return;
  ORVOGroupHelper::makeGroupFromSingle(self<ui::ViewController>(), *conversation_, picked,
                                       sendMessageCtl_);
}

void ORVOGroupDetailViewController::addToGroup(const std::vector<std::string>& picked) {
  // Once the service accepts, the grid is read again from the service.
  ORVOGroupHelper::addMembers<ORVOGroupDetailViewController>(
      self<ORVOGroupDetailViewController>(), groupId(), picked,
      [](ORVOGroupDetailViewController& self) { self.refreshMemberGrid(); });
}

services::ImGroupCompletion ORVOGroupDetailViewController::groupAnswer(
    std::function<void(ORVOGroupDetailViewController&, const services::ImError&)> failed,
    std::function<void(ORVOGroupDetailViewController&)> succeeded) {
  return ORVOGroupHelper::groupAnswer<ORVOGroupDetailViewController>(
      self<ORVOGroupDetailViewController>(), std::move(failed), std::move(succeeded));
}

void ORVOGroupDetailViewController::deleteMemberWithUserName(const std::string& userName) {
  // When the grid shows a single member, that member is never removed here.
  if (memberArr_.size() == 1) return;
  ORVOGroupHelper::removeMember<ORVOGroupDetailViewController>(
      self<ORVOGroupDetailViewController>(), groupId(), userName,
      [](ORVOGroupDetailViewController& self) { self.refreshMemberGrid(); });
}

// --- the rows -----------------------------------------------------------------------

long ORVOGroupDetailViewController::numberOfRowsInSection(ui::TableView&, long) {
  // A group has a name row, a clear row and a leave row; a single conversation has the clear row
  // only.
  return isGroup() ? 3 : 1;
}

std::shared_ptr<ui::TableViewCell> ORVOGroupDetailViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ORVOFootTableViewCell>(
      table.dequeueReusableCell(ORVOFootTableViewCell::kIdentifier, path));
  // A reused cell may still carry the leave callback from the leave row. The callback is therefore
  // cleared before every layout and set again only for row 2.
  cell->setDelegate({});
  if (!isGroup()) {
    cell->layoutToClearChatRecord();
  } else if (path.row == 0) {
    // The group's name as it is: empty for a group without one, never its id.
    cell->setDataWithGroupName(conversation_->targetGroup ? conversation_->targetGroup->name
                                                          : std::string());
  } else if (path.row == 1) {
    cell->layoutToClearChatRecord();
  } else {
    cell->setDelegate(ui::weakCall(this, &ORVOGroupDetailViewController::quitGroup));
    cell->layoutToQuitGroup();
  }
  return cell;
}

std::optional<double> ORVOGroupDetailViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                             const ui::IndexPath&) {
  return ORVOFootTableViewCell::kHeight;
}

void ORVOGroupDetailViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                            const ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, false);
  // Row 2, the leave row, has no row action. Leaving starts from the cell's own button, which
  // calls quitGroup.
  if (!isGroup()) {
    tapToClearChatRecord();
  } else if (path.row == 0) {
    tapToEditGroupName();
  } else if (path.row == 1) {
    tapToClearChatRecord();
  }
}

void ORVOGroupDetailViewController::showAlert(const std::string& title, long tag, bool withField) {
  // Button 0 is "取消" and button 1 is "确定"; alertViewClickedButton acts only on button 1.
  auto alert = std::make_shared<ui::AlertView>(title, "", ui::Weak<ui::AlertViewDelegate>(this),
                                               "取消", std::vector<std::string>{"确定"});
  if (withField) alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
  alert->setTag(tag);
  alert->show();
  // Showing any alert also ends delete mode.
  removeEditStatus();
}

void ORVOGroupDetailViewController::tapToEditGroupName() {
  showAlert("输入群名称", kRenameTag, true);
}

void ORVOGroupDetailViewController::tapToClearChatRecord() {
  showAlert("清空聊天记录", kClearTag, false);
}

void ORVOGroupDetailViewController::quitGroup() {
  showAlert("退出群聊", kQuitTag, false);
}

void ORVOGroupDetailViewController::alertViewClickedButton(ui::AlertView& alert, int index) {
  // Only the confirm button acts, and the tag set in showAlert picks the action.
  if (index != 1) return;
  switch (alert.tag()) {
    case kRenameTag: {
      auto field = alert.textFieldAtIndex(0);
      // Without a text field, an empty name is sent.
      renameGroup(field ? field->text() : std::string());
      break;
    }
    case kClearTag:
      clearHistory();
      break;
    case kQuitTag:
      leaveGroup();
      break;
    default:
      break;
  }
}

void ORVOGroupDetailViewController::renameGroup(const std::string& name) {
  if (!isGroup()) return;
  // Sent as typed, also when blank: a group without a name shows by its id.
  ProgressIndicator::showMessageToView("更新群组名称", view());
  // The group's current description is sent back unchanged, since the update takes the name and
  // the description together.
  const std::string description =
      conversation_->targetGroup ? conversation_->targetGroup->description : std::string();
  services::Im::client().updateGroup(
      groupId(), name, description,
      groupAnswer(
          [](ORVOGroupDetailViewController& self, const services::ImError&) {
            ProgressIndicator::showMessage("更新群组名称失败", self.view());
          },
          [](ORVOGroupDetailViewController& self) {
            ProgressIndicator::showMessage("更新群组名称成功", self.view());
            // Refreshing reads the group again, which redraws the name row with the new name.
            self.refreshMemberGrid();
          }));
}

void ORVOGroupDetailViewController::clearHistory() {
  if (!conversation_) return;
  services::Im::client().deleteAllMessages(conversation_->conversationId());
  // Listeners learn that this conversation's messages are gone.
  sys::NotificationCenter::standard().post(kDeleteAllMessageNotification);
}

void ORVOGroupDetailViewController::leaveGroup() {
  if (!isGroup()) return;
  // The helper shows a spinner, leaves the group, deletes the local conversation and pops down to
  // the conversation list.
  ORVOGroupHelper::leaveGroup(self<ui::ViewController>(), *conversation_, sendMessageCtl_);
}

}  // namespace haldren
