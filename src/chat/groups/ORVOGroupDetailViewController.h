#pragma once
// The details of a conversation, "聊天详情": a grid of member tiles with the
// add tile (and, for the group's owner, the delete tile), and below it the
// rows: for a group its name, clearing the history and leaving the group;
// for a single conversation clearing the history alone.
//
// Any member adds members through the partner picker; in a single
// conversation that makes a new group of the picked members and the
// partner, which the conversation screen then shows in place of the single
// conversation. Only the owner removes members (the delete tile switches the
// grid to delete mode), never himself; the service refuses anyone else.
// Renaming sends the name as typed, also a blank one; clearing the history
// empties the conversation screen; leaving returns to the conversation list.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/conversation/ConversationDetails.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/TableView.h"

namespace haldren {

class ORVOConversationViewController;

inline constexpr const char* kConversationChangeNotification = "ConversationChange";

class ORVOGroupDetailViewController : public ui::ViewController,
                                      public ConversationDetails,
                                      public ui::CollectionViewDataSource,
                                      public ui::CollectionViewDelegate,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ui::AlertViewDelegate {
 public:
  static constexpr const char* kClassName = "ORVOGroupDetailViewController";
  static constexpr const char* kTitle = "聊天详情";
  enum AlertTag : long { kClearTag = 100, kRenameTag = 200, kQuitTag = 400 };

  ORVOGroupDetailViewController();

  const std::optional<services::ChatConversation>& conversation() const { return conversation_; }
  void setConversation(services::ChatConversation conversation) override {
    conversation_ = std::move(conversation);
  }
  std::shared_ptr<ORVOConversationViewController> sendMessageCtl() const {
    return sendMessageCtl_.lock();
  }
  void setSendMessageCtl(std::weak_ptr<ORVOConversationViewController> screen) override {
    sendMessageCtl_ = std::move(screen);
  }

  void viewDidLoad() override;

  void setupNavigationBar();
  void getAllMember();
  // Reads the group again from the service, then redraws the grid and rows.
  void refreshMemberGrid();
  void removeEditStatus();
  void tapGripMember();
  void deleteMemberWithUserName(const std::string& userName);
  void goToUserPage(const std::string& userName);
  void addMembers();

  void tapToEditGroupName();
  void tapToClearChatRecord();
  void quitGroup();

  // Grid.
  long numberOfItemsInSection(ui::CollectionView&, long section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&,
                                                                 const ui::IndexPath&) override;
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElementOfKind(
      ui::CollectionView&, const std::string& kind, const ui::IndexPath&) override;
  std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView&,
                                                 const ui::IndexPath&) override;
  std::optional<ui::Size> referenceSizeForFooterInSection(ui::CollectionView&, long) override;
  void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;

  // Rows.
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

  void alertViewClickedButton(ui::AlertView& alert, int index) override;

  const std::vector<services::ChatUser>& memberArr() const { return memberArr_; }
  const std::shared_ptr<ui::CollectionView>& groupMemberGrip() const { return groupMemberGrip_; }
  bool isInEditToDeleteMember() const { return isInEditToDeleteMember_; }
  // Whether the logged-in member owns the conversation's group.
  bool isOwner() const;

 private:
  bool isGroup() const { return conversation_ && conversation_->isGroup(); }
  std::string groupId() const;
  std::string myUserName() const;
  void makeGroupFromSingle(const std::vector<std::string>& picked);
  void addToGroup(const std::vector<std::string>& picked);
  void renameGroup(const std::string& name);
  void clearHistory();
  void leaveGroup();
  void showAlert(const std::string& title, long tag, bool withField);
  // The answer of a group request: the spinners go, then `failed` or
  // `succeeded` runs while the screen lives.
  services::ImGroupCompletion groupAnswer(
      std::function<void(ORVOGroupDetailViewController&, const services::ImError&)> failed,
      std::function<void(ORVOGroupDetailViewController&)> succeeded);

  std::optional<services::ChatConversation> conversation_;
  std::weak_ptr<ORVOConversationViewController> sendMessageCtl_;
  std::vector<services::ChatUser> memberArr_;
  std::shared_ptr<ui::CollectionView> groupMemberGrip_;
  bool isInEditToDeleteMember_ = false;
};

}  // namespace haldren
