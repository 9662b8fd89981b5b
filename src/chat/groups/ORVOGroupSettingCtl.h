#pragma once
// The group settings "聊天详情": the members as tiles, four to a row, the
// owner first, then the add tile and, for the owner of a group of more than
// one member, the delete tile; below them the rows "群聊名称", "清空聊天记录"
// and the red button "删除并退出".
//
// The delete tile switches delete mode: every member's tile gets the badge,
// and tapping one removes that member at the service (which lets only the
// owner do it, and never removes the owner). The add tile asks for a
// member's IM user name, which goes to the service as typed; a refusal shows
// "添加成员失败". Renaming shows the
// new name here and on the conversation screen below; leaving deletes the
// conversation here and goes back to the conversation list. Each change is
// made at the service, so the other members' clients see it; the tiles are
// read again from the service after each.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/common/ORVOChatTable.h"
#include "chat/groups/ORVOGroupPersonView.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/text/TextField.h"

namespace haldren {

class ORVOConversationViewController;

class ORVOGroupSettingCtl : public ui::ViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public TouchTableViewDelegate,
                            public GroupPersonDelegate,
                            public ui::TextFieldDelegate,
                            public ui::AlertViewDelegate {
 public:
  static constexpr const char* kClassName = "ORVOGroupSettingCtl";
  static constexpr const char* kTitle = "聊天详情";
  static constexpr double kRowHeight = 54;
  static constexpr double kTileRowHeight = 85;
  enum AlertTag : long { kClearTag = 100, kRenameTag = 200, kAddTag = 300, kQuitTag = 400 };

  ORVOGroupSettingCtl();
  ~ORVOGroupSettingCtl() override;

  const std::optional<services::ChatConversation>& conversation() const { return conversation_; }
  void setConversation(services::ChatConversation conversation) {
    conversation_ = std::move(conversation);
  }
  std::shared_ptr<ORVOConversationViewController> sendMessageCtl() const {
    return sendMessageCtl_.lock();
  }
  void setSendMessageCtl(std::weak_ptr<ORVOConversationViewController> screen) {
    sendMessageCtl_ = std::move(screen);
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void setupNavigationBar();
  // The tiles and rows from the conversation's group as last read.
  void getGroupMemberList();
  // Reads the group from the service, then getGroupMemberList.
  void refreshGroup();
  // By IM user name, digit runs compared as numbers; the owner first.
  static std::vector<services::ChatUser> sorteUserArr(std::vector<services::ChatUser> users,
                                                      const std::string& owner);
  void reloadHeadViewData();
  void setHeadViewContentSize();
  long getRowFromGroupData() const;
  void groupPersonBtnClick(ORVOGroupPersonView& view) override;
  void showDeleteMemberIcon(bool show);
  void deleteMemberWithPersonView(ORVOGroupPersonView& view);
  void deleteClick();

  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  void tableViewTouchesBegan(ORVOChatTable& table, const std::vector<ui::Touch>& touches) override;
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

  const std::vector<services::ChatUser>& groupData() const { return groupData_; }
  const std::shared_ptr<ORVOChatTable>& groupTab() const { return groupTab_; }
  const std::shared_ptr<ui::ScrollView>& headView() const { return headView_; }
  const ui::ViewPtr& headLine() const { return headLine_; }
  const std::vector<std::shared_ptr<ORVOGroupPersonView>>& groupBtnArr() const {
    return groupBtnArr_;
  }
  const std::shared_ptr<ui::Button>& addBtn() const { return addBtn_; }
  const std::shared_ptr<ui::Button>& deleteBtn() const { return deleteBtn_; }
  // The name field of row 0 while that row is shown.
  std::shared_ptr<ui::TextField> nameField() const { return nameField_.lock(); }
  bool isOwner() const;

 private:
  std::string groupId() const { return conversation_ ? conversation_->targetId : std::string(); }
  std::string ownerName() const;
  std::string myUserName() const;
  void showAlert(const std::string& title, const std::string& message, long tag, bool withField);
  void addMember(const std::string& typed);
  void renameGroup(const std::string& name);
  void leaveGroup();
  // The answer of a group request: the spinners go, then `failed` or
  // `succeeded` runs while the screen lives.
  services::ImGroupCompletion groupAnswer(
      std::function<void(ORVOGroupSettingCtl&, const services::ImError&)> failed,
      std::function<void(ORVOGroupSettingCtl&)> succeeded);

  std::optional<services::ChatConversation> conversation_;
  std::weak_ptr<ORVOConversationViewController> sendMessageCtl_;
  std::vector<services::ChatUser> groupData_;
  std::vector<std::string> groupTitleData_;
  std::shared_ptr<ORVOChatTable> groupTab_;
  std::shared_ptr<ui::ScrollView> headView_;
  ui::ViewPtr headLine_;
  std::vector<std::shared_ptr<ORVOGroupPersonView>> groupBtnArr_;
  std::shared_ptr<ui::Button> addBtn_;
  std::shared_ptr<ui::Button> deleteBtn_;
  std::weak_ptr<ui::TextField> nameField_;
};

}  // namespace haldren
