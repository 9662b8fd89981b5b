#pragma once
// The details of a single conversation, "聊天详情": the partner's avatar and
// name, a plus button that makes a group of the member, the partner and a
// member whose IM user name is typed, and the row "清空聊天记录".
//
// The avatar opens the partner's friend profile. The typed name goes to the
// service as typed, which says whether it names a member; the conversation
// screen below then shows the new group in place of the single chat, and
// this screen goes.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/im/ImClient.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOConversationViewController;

class ORVODetailsInfoViewController : public ui::ViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ui::AlertViewDelegate {
 public:
  static constexpr const char* kClassName = "ORVODetailsInfoViewController";
  static constexpr const char* kTitle = "聊天详情";
  enum AlertTag : long { kClearTag = 100, kAddFriendTag = 200 };

  ORVODetailsInfoViewController();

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
  void setupNavigation();
  void setupTableView();
  void setupTableHeadView();
  void tapHeadClick();
  void addFriend();
  void tapToClearChatRecord();
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

  long numberOfSections(ui::TableView&) override;
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

  const std::shared_ptr<ui::TableView>& detailTableView() const { return detailTableView_; }
  const std::shared_ptr<ui::ImageView>& headView() const { return headView_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Button>& addButton() const { return addButton_; }

 private:
  // The partner as the conversation knows him (his user name at least).
  services::ChatUser partner() const;
  void addTypedFriend(const std::string& typed);

  std::optional<services::ChatConversation> conversation_;
  std::weak_ptr<ORVOConversationViewController> sendMessageCtl_;
  // One entry per section: "section<N>" to the row texts of section N.
  std::vector<std::map<std::string, std::vector<std::string>>> detailArr_;
  std::shared_ptr<ui::TableView> detailTableView_;
  std::shared_ptr<ui::ImageView> headView_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Button> addButton_;
};

}  // namespace haldren
