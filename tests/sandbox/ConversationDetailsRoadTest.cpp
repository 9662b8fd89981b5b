// The roads of the screens that the chat opens only by class name, through
// the sandbox: a member logged in on the login screen opens the group
// settings of a group from its conversation and renames, adds and leaves;
// opens a single chat's details, reads the partner's profile, goes back and
// makes a group with a typed name; and writes in the plain chat.
#include <gtest/gtest.h>

#include "AccountRoadsFixture.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/groups/ORVODetailsInfoViewController.h"
#include "chat/groups/ORVOFrIendDetailMessgeCell.h"
#include "chat/groups/ORVOFriendDetailViewController.h"
#include "chat/groups/ORVOGroupSettingCtl.h"
#include "chat/list/ORVOConversationListCell.h"
#include "chat/list/ORVOConversationListViewController.h"
#include "chat/plain/ChatController.h"
#include "chat/plain/ChatView.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/MainViewController.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;
using haldren::ORVOConversationListViewController;
using haldren::ORVOConversationViewController;

class ConversationDetailsRoadTest : public sandboxtest::AccountRoadsFixture {
 protected:
  void SetUp() override {
    sandboxtest::AccountRoadsFixture::SetUp();
    // The member logged in here is the one whose screens every test drives; the groups and chats
    // below are set up around this account.
    logInOnTheLoginScreen("13800000001", "abc123");
    // Registers the two other accounts with the password "<name>pw" so the IM service knows them
    // as users that can own a group, be added to one, or write to the member.
    for (const char* user : {"HDQ10002", "HDQ10003"}) {
      imClient().service().registerAccount(user, std::string(user) + "pw");
    }
  }
  // Circle → "最近联系人": the conversation list.
  std::shared_ptr<ORVOConversationListViewController> openConversationList() {
    // Tab button 2 leads to the screen that holds the conversation list entry; at() throws rather
    // than tapping a wrong button when the main screen has fewer than three tabs.
    EXPECT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(2)));
    EXPECT_TRUE(drive::tapText("最近联系人")) << screenText();
    // drain lets the push finish before the top screen is read, so the cast sees the new screen
    // and not the one beneath it.
    drain();
    // The cast yields null when another kind of screen ended on top; callers stop on that with
    // ASSERT_TRUE.
    return std::dynamic_pointer_cast<ORVOConversationListViewController>(topScreen());
  }
  // The list's row whose title is `title`, opened.
  std::shared_ptr<ORVOConversationViewController> openRow(ORVOConversationListViewController& list,
                                                          const std::string& title) {
    // Only section 0 is scanned, in row order, and the first row whose nickname contains `title`
    // as a substring is opened, so a title that is part of an earlier row's name would match that
    // row instead.
    for (long row = 0; row < list.chatTableView()->numberOfRowsInSection(0); ++row) {
      // showRow makes the cell for the row so its label can be read; a row whose cell is not a
      // conversation cell is skipped.
      auto cell = std::dynamic_pointer_cast<haldren::ORVOConversationListCell>(
          drive::showRow(list.chatTableView(), ui::IndexPath::forRow(row, 0)));
      if (!cell || cell->nickName()->text().find(title) == std::string::npos) continue;
      EXPECT_TRUE(drive::tapRow(list.chatTableView(), ui::IndexPath::forRow(row, 0)));
      drain();
      return std::dynamic_pointer_cast<ORVOConversationViewController>(topScreen());
    }
    // Reached only when no row matched: the failure carries the screen's text, and null makes the
    // caller's ASSERT stop the test.
    ADD_FAILURE() << "no row " << title << "\n" << screenText();
    return nullptr;
  }
  // `className` opened with `properties` over the screen on top.
  template <class T>
  std::shared_ptr<T> openByName(const char* className, const sys::Value& properties) {
    // The screen is built from its class name and properties alone, through the registry; an
    // unknown name or a class that is not a T gives null.
    auto screen =
        std::dynamic_pointer_cast<T>(haldren::ScreenRegistry::create(className, properties));
    EXPECT_TRUE(screen) << className;
    if (!screen) return nullptr;
    // Pushed without animation onto the navigation being shown, so it sits above whatever is on
    // top, e.g. the chat opened by openRow, which the pushed screen can then find beneath it.
    showingNavigation()->pushViewController(screen, false);
    drain();
    return screen;
  }
  // Fills the first text field of the alert being shown when `typed` is not empty, then confirms;
  // an empty string only confirms, as for the leave alert that asks no text.
  void answerAlert(const std::string& typed) {
    if (!typed.empty()) {
      ASSERT_TRUE(drive::typeIntoAlert(0, typed));
    }
    ASSERT_TRUE(drive::tapAlertButton("确定"));
    drain();
  }
  // When the service returns no group the list stays empty; sorting makes comparisons independent
  // of the order the service keeps members in.
  std::vector<std::string> members(const std::string& groupId, const std::string& viewer) {
    std::vector<std::string> out;
    if (auto group = imClient().service().group(groupId, viewer)) {
      for (const auto& m : group->members) out.push_back(m.userName);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ConversationDetailsRoadTest, TheGroupSettingsRenameAddAndLeaveAtTheServer) {
  services::ChatGroup group;
  // The result is required to be false; the call fills `group`, whose id opens the settings
  // screen. HDQ10002 makes the group with the logged-in member as the one other member.
  ASSERT_FALSE(imClient().service().createGroup("HDQ10002", "老同学", "", {"HDQ10001"}, group));
  // Lets the new group's conversation reach the list before the list is opened.
  drain();
  auto list = openConversationList();
  ASSERT_TRUE(list);
  auto chat = openRow(*list, "老同学");
  ASSERT_TRUE(chat);
  auto settings =
      openByName<haldren::ORVOGroupSettingCtl>("ORVOGroupSettingCtl", {{"groupId", group.groupId}});
  ASSERT_TRUE(settings);
  // Comparing pointers checks that the settings screen found the very chat beneath it, not a new
  // one.
  EXPECT_EQ(settings->sendMessageCtl(), chat);
  // HDQ10002 (the owner), HDQ10001, the add tile; the delete tile is made, not shown.
  ASSERT_EQ(settings->groupBtnArr().size(), 4u);
  // The owner's tile comes first.
  EXPECT_EQ(settings->groupBtnArr()[0]->memberLable()->text(), "HDQ10002");

  // Row 0 of the settings table brings up an alert with a text field; the name typed there becomes
  // the group's name at the server.
  ASSERT_TRUE(drive::tapRow(settings->groupTab(), ui::IndexPath::forRow(0, 0)));
  answerAlert("周末爬山");
  EXPECT_EQ(imClient().service().group(group.groupId, "HDQ10002")->name, "周末爬山");
  advance(2);  // the notice goes
  // The add tile's alert takes a user name; afterwards the service lists three members and the
  // grid has one tile more, 4 becoming 5.
  ASSERT_TRUE(drive::tap(settings->addBtn()));
  answerAlert("HDQ10003");
  EXPECT_EQ(members(group.groupId, "HDQ10002"),
            (std::vector<std::string>{"HDQ10001", "HDQ10002", "HDQ10003"}));
  EXPECT_EQ(settings->groupBtnArr().size(), 5u);
  // Two backs: settings to the chat, then the chat to the list.
  ASSERT_TRUE(drive::tapBack());
  drain();
  ASSERT_TRUE(drive::tapBack());
  drain();
  ASSERT_EQ(topScreen(), list);
  // The list row follows the rename without being reopened.
  EXPECT_TRUE(drive::isShown("周末爬山")) << screenText();
  // The row is now found only by the new name; chat and settings are opened again to leave from
  // them.
  chat = openRow(*list, "周末爬山");
  ASSERT_TRUE(chat);
  settings =
      openByName<haldren::ORVOGroupSettingCtl>("ORVOGroupSettingCtl", {{"groupId", group.groupId}});
  ASSERT_TRUE(settings);

  // Leaving returns to the list, without the group.
  ASSERT_TRUE(drive::tapText("删除并退出"));
  // The leave alert asks no text, so only its confirm button is tapped.
  answerAlert("");
  // Leaving pops both the settings and the chat, ending on the same list object.
  ASSERT_EQ(topScreen(), list) << screenText();
  // As the owner sees it the group lives on without the logged-in member, and the list no longer
  // shows its row.
  EXPECT_EQ(members(group.groupId, "HDQ10002"), (std::vector<std::string>{"HDQ10002", "HDQ10003"}));
  EXPECT_FALSE(drive::isShown("周末爬山"));
}

TEST_F(ConversationDetailsRoadTest, TheSingleDetailsLeadToTheProfileAndMakeAGroup) {
  // The result is required to be false; the nickname replaces the user name as the title of the
  // list row and of both screens.
  ASSERT_FALSE(
      imClient().service().updateProfile("HDQ10002", services::ImProfileChange::nickname("小王")));
  // An incoming text opens a single conversation with HDQ10002, so the list has a row to find by
  // the nickname.
  ASSERT_TRUE(imClient().receiveText("HDQ10002", "你好"));
  drain();
  auto list = openConversationList();
  ASSERT_TRUE(list);
  auto chat = openRow(*list, "小王");
  ASSERT_TRUE(chat);
  // The details screen gets only a numeric user id and must show the partner's nickname from it.
  auto details = openByName<haldren::ORVODetailsInfoViewController>("ORVODetailsInfoViewController",
                                                                    {{"userId", 10002}});
  ASSERT_TRUE(details);
  EXPECT_EQ(details->nameLabel()->text(), "小王");

  // Tapping the header pushes the partner's profile on top of the details.
  ASSERT_TRUE(drive::tap(details->headView()));
  drain();
  auto profile = std::dynamic_pointer_cast<haldren::ORVOFriendDetailViewController>(topScreen());
  ASSERT_TRUE(profile) << screenText();
  EXPECT_EQ(profile->nameLabel()->text(), "小王");
  // The profile's send button returns to the chat already open, which the pointer comparison below
  // checks.
  ASSERT_TRUE(drive::tapText("发消息"));
  drain();
  ASSERT_EQ(topScreen(), chat);

  details = openByName<haldren::ORVODetailsInfoViewController>("ORVODetailsInfoViewController",
                                                               {{"userId", 10002}});
  ASSERT_TRUE(details);
  // The add button on single details asks for a user name; confirming makes a group of the three
  // and brings back the same chat screen, whose conversation is now that group.
  ASSERT_TRUE(drive::tap(details->addButton()));
  answerAlert("HDQ10003");
  ASSERT_EQ(topScreen(), chat) << screenText();
  ASSERT_TRUE(chat->conversation()->isGroup());
  // Read as the newly added user, showing he belongs to the group at the server.
  EXPECT_EQ(members(chat->conversation()->targetId, "HDQ10003"),
            (std::vector<std::string>{"HDQ10001", "HDQ10002", "HDQ10003"}));
}

TEST_F(ConversationDetailsRoadTest, ThePlainChatReadsAndWritesItsConversation) {
  // Two senders: the chat opened for 10002 must hold only its own conversation's message.
  ASSERT_TRUE(imClient().receiveText("HDQ10002", "你好"));
  ASSERT_TRUE(imClient().receiveText("HDQ10003", "别处"));
  drain();
  // The tab is chosen first so the chat is pushed onto that tab's navigation.
  ASSERT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(2)));
  auto chat = openByName<haldren::ChatController>("ChatController", {{"userId", 10002}});
  ASSERT_TRUE(chat);
  // Just the one message from HDQ10002; the other sender's is not counted.
  ASSERT_EQ(chat->allmessageIdArr().size(), 1u);
  // Taken before sending so the check below holds whatever was already waiting for HDQ10002.
  const std::size_t waiting = imClient().service().waitingCount("HDQ10002");
  ASSERT_TRUE(drive::type(chat->chatView()->textView(), "在呢"));
  ASSERT_TRUE(drive::tap(chat->chatView()->sendButton()));
  drain();
  EXPECT_EQ(chat->allmessageIdArr().size(), 2u);
  // Exactly one more message waits for the partner at the service after one send.
  EXPECT_EQ(imClient().service().waitingCount("HDQ10002"), waiting + 1);
}

}  // namespace
