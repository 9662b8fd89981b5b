#pragma once
// The conversation list "会话": the member's single and group conversations,
// newest first, with their unread counts. A row opens its conversation; a
// swipe deletes one; the plus button drops a pop-up whose "发起会话" opens
// the partner picker, which starts a single conversation with one member and
// a group with several.
//
// The list is read from the IM client each time the screen is about to
// appear. The total of unread messages goes to the user defaults ("badge"):
// the sum at each load, the sum without the opened row's count when a row is
// opened, the sum of the remaining rows after a deletion. The title shows
// the push client's network state.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/common/ORVOChatTable.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOConversationViewController;

inline constexpr const char* kCreatGroupStateNotification = "creatGroupState";
inline constexpr const char* kSkipToSingleChatViewStateNotification = "SkipToSingleChatViewState";

class ORVOConversationListViewController : public ui::ViewController,
                                           public ui::TableViewDataSource,
                                           public ui::TableViewDelegate,
                                           public TouchTableViewDelegate,
                                           public ui::AlertViewDelegate,
                                           public ui::GestureRecognizerDelegate,
                                           public services::ImListener {
 public:
  static constexpr const char* kClassName = "ORVOConversationListViewController";
  static constexpr const char* kTitle = "会话";
  static constexpr const char* kBadgeKey = "badge";
  static constexpr double kRowHeight = 65;

  ORVOConversationListViewController();
  ~ORVOConversationListViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void getConversationList();
  static std::vector<services::ChatConversation> sortConversation(
      std::vector<services::ChatConversation> conversations);
  static void saveBadge(long count);

  void addBtnClick();
  void btnClick();
  // Starts a conversation with the IM user names the picker returned: a
  // single one for one name, a group for several.
  void _createConversation(const std::vector<std::string>& userNames);
  // Opens the conversation of a new group (the object of "creatGroupState").
  void creatGroupSuccessToPushView(const sys::Notification& notification);
  // Opens the single conversation with a user (the object of
  // "SkipToSingleChatViewState": a value with "userName").
  void skipToSingleChatView(const sys::Notification& notification);
  // The row whose target is `targetId`, if listed.
  std::optional<services::ChatConversation> getConversationWithTargetId(
      const std::string& targetId) const;
  void reloadConversationInfo(const services::ChatConversation& conversation);
  // Opens the single conversation with a typed IM user name, as typed: the
  // service says whether the user exists.
  void openSingleConversationNamed(const std::string& typed);

  // A conversation screen for `conversation`, pushed on the list's stack.
  void openConversation(const services::ChatConversation& conversation);

  // Network-state notifications of the push client.
  void isConnecting();
  void netWorkConnectSetup();
  void netWorkConnectClose();
  void connectSucceed();

  // Events of all conversations (after "DBMigrateFinishNotification").
  void onReceiveMessage(const services::ChatMessagePtr&,
                        const std::optional<services::ImError>&) override;
  void onConversationChanged() override;
  void onGroupChanged(const services::ChatGroup&) override;

  // Table.
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
  void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle,
                          const ui::IndexPath& path) override;
  std::string titleForDeleteConfirmationButton(ui::TableView&, const ui::IndexPath&) override {
    return "删除";
  }
  void tableViewTouchesBegan(ORVOChatTable& table, const std::vector<ui::Touch>& touches) override;
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

  const std::optional<std::vector<services::ChatConversation>>& conversationArr() const {
    return conversationArr_;
  }
  long unreadCount() const { return unreadCount_; }
  const std::shared_ptr<ui::Button>& rightBarButton() const { return rightBarButton_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::ImageView>& addBgView() const { return addBgView_; }
  const std::shared_ptr<ORVOChatTable>& chatTableView() const { return chatTableView_; }

 private:
  void setupNavigation();
  void addNotifications();
  void setupBubbleView();
  void addBtn();
  void setupChatTable();
  void hidePopup();
  void dBMigrateFinish();
  std::shared_ptr<ORVOConversationViewController> prepareConversationScreen();
  std::weak_ptr<ORVOConversationListViewController> weakSelf();

  std::optional<std::vector<services::ChatConversation>> conversationArr_;
  long unreadCount_ = 0;
  std::shared_ptr<ui::Button> rightBarButton_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::ImageView> addBgView_;
  std::shared_ptr<ORVOChatTable> chatTableView_;
};

}  // namespace haldren
