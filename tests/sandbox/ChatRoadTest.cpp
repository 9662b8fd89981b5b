// The chat's reading road through the sandbox: a member logs in on the login
// screen (which logs him in to the IM service too), another member writes to
// him, and he opens the conversation from the circle tab by class name, reads
// it, pages back to its first message, plays a voice, copies and deletes a
// message, and opens the writer's profile from his avatar.
#include <gtest/gtest.h>

#include "AccountRoadsFixture.h"
#include "chat/conversation/ORVOAudioPlayerHelper.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/conversation/ORVOMessageTableViewCell.h"
#include "chat/groups/ORVOFootTableCollectionReusableView.h"
#include "chat/groups/ORVOGroupDetailViewController.h"
#include "chat/list/ChooseChatManController.h"
#include "chat/list/ORVOConversationListCell.h"
#include "chat/list/ORVOConversationListViewController.h"
#include "circle/ProfileViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/text/MenuController.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/start/MainViewController.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;
using haldren::ORVOConversationListViewController;
using haldren::ORVOConversationViewController;
using haldren::ORVOMessageTableViewCell;

// Adds helpers to the account-roads fixture that find the conversation's message rows, open the
// conversation list and the member picker, and read the badge and list titles back out of the
// screens.
class ChatRoadTest : public sandboxtest::AccountRoadsFixture {
 protected:
  // The message row `n` (0 the oldest shown), brought on screen.
  std::shared_ptr<ORVOMessageTableViewCell> messageCell(ORVOConversationViewController& screen,
                                                        int n) {
    // Only rows whose key is a Message count toward n, so other kinds of row are skipped without
    // using up n. Because of the short-circuit, n is decremented only on message rows. For
    // example, with n 1 and keys [other, Message, Message]: i 0 is skipped by kind, i 1 turns n to
    // 0 and continues, and i 2 is returned.
    const auto& keys = screen.allmessageIdArr();
    for (long i = 0; i < static_cast<long>(keys.size()); ++i) {
      if (keys[static_cast<std::size_t>(i)].kind != haldren::ChatRowKey::Kind::Message ||
          n-- != 0) {
        continue;
      }
      // The cell is asked for only after the row has been scrolled to the middle and the run loop
      // drained, which gives the table the chance to lay out a cell for that row.
      auto table = screen.messageTableView();
      table->scrollToRowAtIndexPath(ui::IndexPath::forRow(i, 0),
                                    ui::TableViewScrollPosition::Middle, false);
      drain();
      return std::dynamic_pointer_cast<ORVOMessageTableViewCell>(
          table->cellForRowAtIndexPath(ui::IndexPath::forRow(i, 0)));
    }
    // Returns null when the screen has fewer than n+1 message rows; the dynamic cast above can
    // also yield null.
    return nullptr;
  }
  // Circle → "最近联系人": the conversation list.
  std::shared_ptr<ORVOConversationListViewController> openConversationList() {
    // These are EXPECTs rather than ASSERTs because the helper returns a value. On failure the
    // cast below gives null, which the callers then assert on.
    EXPECT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(2)));
    EXPECT_TRUE(drive::tapText("最近联系人")) << screenText();
    drain();
    return std::dynamic_pointer_cast<ORVOConversationListViewController>(topScreen());
  }
  // Reads the "badge" user default. When the key is absent it yields "(none)", so a missing badge
  // shows up differently from "0" in a failing comparison.
  static std::string badge() {
    return sys::UserDefaults::standard().stringForKey("badge").value_or("(none)");
  }
  // Brings the row on screen before reading its cell. Gives "?" when the row's cell is not a
  // conversation cell.
  static std::string rowTitle(ORVOConversationListViewController& list, long row) {
    auto cell = std::dynamic_pointer_cast<haldren::ORVOConversationListCell>(
        drive::showRow(list.chatTableView(), ui::IndexPath::forRow(row, 0)));
    return cell ? cell->nickName()->text() : "?";
  }
  // "发起会话" on the list: the picker, its follows loaded from the sandbox.
  std::shared_ptr<haldren::ChooseChatManController> openPicker(
      ORVOConversationListViewController& list) {
    // The picker is found as the view controller presented over the shown navigation stack, not
    // pushed onto it.
    EXPECT_TRUE(drive::tap(list.rightBarButton()));
    EXPECT_TRUE(drive::tapText("发起会话"));
    auto picker = std::dynamic_pointer_cast<haldren::ChooseChatManController>(
        showingNavigation()->presentedViewController());
    EXPECT_TRUE(picker);
    if (!picker) return nullptr;
    // The picker's table stays hidden until its follows have arrived, so waiting for it to show
    // means the rows are loaded.
    EXPECT_TRUE(waitFor([&] { return !picker->table()->isHidden(); }));
    drain();
    return picker;
  }
  // Walks every row index and keeps only rows that carry a message. A voice is written as "voice",
  // any other kind as its text.
  static std::vector<std::string> texts(const ORVOConversationViewController& screen) {
    std::vector<std::string> out;
    for (long i = 0; i < static_cast<long>(screen.allmessageIdArr().size()); ++i) {
      auto model = screen.modelAt(i);
      if (model && model->message()) {
        out.push_back(model->contentKind() == services::ChatContentKind::Voice
                          ? "voice"
                          : model->message()->text);
      }
    }
    return out;
  }
};

// The conversation holds 32 messages from 10002. The 30 texts are message rows 0–29, the voice is
// row 30 and "最后一条" is row 31. These indices are used below once every page is loaded.
TEST_F(ChatRoadTest, AMemberReadsPagesBackPlaysCopiesDeletesAndOpensTheWriter) {
  logInOnTheLoginScreen("13800000001", "abc123");
  // 30 texts, a voice and a last text from member 10002.
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(imClient().receiveText("HDQ10002", "第" + std::to_string(i) + "条"));
    // Draining after each arrival lets the client take in one message before the next is sent.
    drain();
  }
  // The voice lasts 2; advancing the clock 2.1 below is what ends its playing.
  ASSERT_TRUE(imClient().receiveVoice("HDQ10002", 2));
  drain();
  ASSERT_TRUE(imClient().receiveText("HDQ10002", "最后一条"));
  drain();

  // The circle tab is selected first, so the conversation screen is pushed onto that tab's shown
  // navigation stack.
  ASSERT_TRUE(drive::tap(rootAs<haldren::MainViewController>()->tabButtons().at(2)));
  auto opened =
      haldren::ScreenRegistry::create("ORVOConversationViewController", {{"userId", 10002}});
  auto screen = std::dynamic_pointer_cast<ORVOConversationViewController>(opened);
  ASSERT_TRUE(screen);
  showingNavigation()->pushViewController(screen, true);
  // The first page shows 20 of the 32, ending with the newest. The other 12 are still unloaded, so
  // isNoOtherMessage is false.
  ASSERT_TRUE(waitFor([&] { return texts(*screen).size() == 20; })) << screenText();
  EXPECT_EQ(texts(*screen).back(), "最后一条");
  EXPECT_FALSE(screen->isNoOtherMessage());

  // Back to the first message: the load row at the top brings the rest.
  screen->messageTableView()->setContentOffset({0, 0});
  // Each poll drains first, so the load row at the top can fetch page after page until no older
  // message is left. 30 texts + 1 voice + 1 text gives 32.
  ASSERT_TRUE(waitFor([&] {
    drain();
    return screen->isNoOtherMessage();
  }));
  const auto all = texts(*screen);
  ASSERT_EQ(all.size(), 32u);
  EXPECT_EQ(all.front(), "第0条");

  // The voice plays and is marked played.
  auto voice = messageCell(*screen, 30);
  ASSERT_TRUE(voice);
  ASSERT_TRUE(drive::tap(voice->messageContent()));
  ASSERT_TRUE(waitFor([&] { return voice->isPlaying(); }));
  // Tapping the voice sets its message's played flag to 1 and starts the shared audio player.
  EXPECT_EQ(voice->model()->message()->played, 1);
  EXPECT_TRUE(haldren::ORVOAudioPlayerHelper::shareInstance().isPlaying());
  advance(2.1);
  EXPECT_FALSE(voice->isPlaying());

  // Copy the last text, delete the first.
  ASSERT_TRUE(drive::longPress(messageCell(*screen, 31)->messageContent()));
  ASSERT_TRUE(drive::tapMenuItem("拷贝"));
  EXPECT_EQ(ui::Pasteboard::general().string(), "最后一条");
  // Deleting row 0 ("第0条") leaves 31, and "第1条" becomes the first.
  ASSERT_TRUE(drive::longPress(messageCell(*screen, 0)->messageContent()));
  ASSERT_TRUE(drive::tapMenuItem("删除"));
  drain();
  EXPECT_EQ(texts(*screen).front(), "第1条");
  EXPECT_EQ(texts(*screen).size(), 31u);

  // The writer's avatar opens his profile, loaded from the sandbox.
  ASSERT_TRUE(drive::tap(messageCell(*screen, 0)->headView()));
  drain();
  auto profile = std::dynamic_pointer_cast<haldren::ProfileViewController>(topScreen());
  ASSERT_TRUE(profile) << screenText();
  EXPECT_EQ(profile->shareId(), 10002);
}

}  // namespace

namespace {

// Two texts from 10002 make one conversation row whose unread count of 2 is also the badge.
TEST_F(ChatRoadTest, TheWayInListsConversationsAndStartsSingleAndGroupChats) {
  logInOnTheLoginScreen("13800000001", "abc123");
  ASSERT_TRUE(imClient().receiveText("HDQ10002", "你好"));
  ASSERT_TRUE(imClient().receiveText("HDQ10002", "在吗"));
  drain();

  auto list = openConversationList();
  ASSERT_TRUE(list) << screenText();
  EXPECT_EQ(list->title(), "会话");
  ASSERT_EQ(list->chatTableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(rowTitle(*list, 0), "Haldrenid:10002");
  EXPECT_EQ(badge(), "2");

  // Reading the conversation clears its count.
  ASSERT_TRUE(drive::tapRow(list->chatTableView(), ui::IndexPath::forRow(0, 0)));
  auto screen = std::dynamic_pointer_cast<ORVOConversationViewController>(topScreen());
  ASSERT_TRUE(screen) << screenText();
  ASSERT_TRUE(waitFor([&] { return texts(*screen).size() == 2; }));
  EXPECT_EQ(badge(), "0");
  ASSERT_TRUE(drive::tapBack());
  drain();
  EXPECT_EQ(badge(), "0");

  // Another member's message raises the count and the badge on return.
  advance(10);
  ASSERT_TRUE(imClient().receiveText("HDQ10003", "周末见"));
  drain();
  // Tapping the top row and going back is a round trip that makes the list refresh on return. The
  // row tapped is whichever was on top before that refresh. A badge of "1" afterwards shows that
  // 10003's message is still unread.
  ASSERT_TRUE(drive::tapRow(list->chatTableView(), ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(drive::tapBack());
  drain();
  ASSERT_EQ(list->chatTableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(rowTitle(*list, 0), "Haldrenid:10003");
  EXPECT_EQ(badge(), "1");

  // The picker offers the members 13800000001 follows (10002 and 10003).
  auto picker = openPicker(*list);
  ASSERT_TRUE(picker);
  ASSERT_EQ(picker->table()->numberOfRowsInSection(0), 2) << screenText();
  // One row ticked and confirmed opens a single chat with that member. Row 0 is 10002, whose
  // conversation id is checked on the pushed screen.
  ASSERT_TRUE(drive::tapRow(picker->table(), ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(drive::tap(picker->rightButton()));
  ASSERT_TRUE(waitFor([&] {
    drain();
    auto top = std::dynamic_pointer_cast<ORVOConversationViewController>(topScreen());
    return top && top->conversationId() == "HDQ10002_1";
  })) << screenText();
  ASSERT_TRUE(drive::tapBack());
  drain();

  // Two ticked: a group of three, opened at once.
  picker = openPicker(*list);
  ASSERT_TRUE(picker);
  ASSERT_TRUE(drive::tapRow(picker->table(), ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(drive::tapRow(picker->table(), ui::IndexPath::forRow(1, 0)));
  // Two followed members plus the logged-in member make three, hence "群聊(3)". The group screen
  // records the list as its superViewController.
  ASSERT_TRUE(drive::tap(picker->rightButton()));
  std::shared_ptr<ORVOConversationViewController> group;
  ASSERT_TRUE(waitFor([&] {
    drain();
    group = std::dynamic_pointer_cast<ORVOConversationViewController>(topScreen());
    return group && group->conversation() && group->conversation()->isGroup();
  })) << screenText();
  EXPECT_EQ(group->title(), "群聊(3)");
  EXPECT_EQ(group->superViewController(), list);
  ASSERT_TRUE(drive::tapBack());
  drain();
  // Three rows now: 10002's chat, 10003's chat and the new group.
  EXPECT_EQ(list->chatTableView()->numberOfRowsInSection(0), 3);
}

}  // namespace

namespace {

// 10003 writes first and 10002 ten seconds later, so 10002's conversation is row 0 and is the one
// opened.
TEST_F(ChatRoadTest, DetailsTurnAChatIntoAGroupThenRenameClearRemoveAndLeave) {
  logInOnTheLoginScreen("13800000001", "abc123");
  ASSERT_TRUE(imClient().receiveText("HDQ10003", "我也在"));
  advance(10);
  ASSERT_TRUE(imClient().receiveText("HDQ10002", "你好"));
  drain();
  auto list = openConversationList();
  ASSERT_TRUE(list) << screenText();
  ASSERT_TRUE(drive::tapRow(list->chatTableView(), ui::IndexPath::forRow(0, 0)));
  auto chat = std::dynamic_pointer_cast<ORVOConversationViewController>(topScreen());
  ASSERT_TRUE(chat);
  // Returns null when the right button does not leave a group-detail screen on top.
  auto openDetails = [&] {
    EXPECT_TRUE(drive::tap(chat->rightBtn()));
    drain();
    return std::dynamic_pointer_cast<haldren::ORVOGroupDetailViewController>(topScreen());
  };
  auto tapTile = [](haldren::ORVOGroupDetailViewController& details, long item) {
    return drive::tapItem(details.groupMemberGrip(), ui::IndexPath::forItem(item, 0));
  };

  // The single chat's details: the partner and the add tile, which adds a
  // followed member and so makes a group of three.
  auto details = openDetails();
  ASSERT_TRUE(details) << screenText();
  // A single chat's grid holds two tiles, the partner and the add tile (item 1).
  ASSERT_EQ(details->groupMemberGrip()->numberOfItemsInSection(0), 2);
  ASSERT_TRUE(tapTile(*details, 1));
  auto picker = std::dynamic_pointer_cast<haldren::ChooseChatManController>(
      details->presentedViewController());
  ASSERT_TRUE(picker);
  ASSERT_TRUE(waitFor([&] { return picker->table()->numberOfRowsInSection(0) == 2; }));
  // Confirming the pick turns the open chat into a group in place: the same screen stays on top
  // and its conversation becomes a group.
  ASSERT_TRUE(drive::tapRow(picker->table(), ui::IndexPath::forRow(1, 0)));  // 10003
  ASSERT_TRUE(drive::tap(picker->rightButton()));
  ASSERT_TRUE(waitFor([&] {
    drain();
    return topScreen() == chat && chat->conversation()->isGroup();
  })) << screenText();
  const std::string groupId = chat->conversation()->targetId;
  // Reads the group's members from the service as seen by HDQ10001. The order checked is the
  // logged-in member, then the added 10003, then the original partner 10002.
  auto members = [&] {
    std::vector<std::string> out;
    if (auto group = imClient().service().group(groupId, "HDQ10001")) {
      for (const auto& m : group->members) out.push_back(m.userName);
    }
    return out;
  };
  EXPECT_EQ(members(), (std::vector<std::string>{"HDQ10001", "HDQ10003", "HDQ10002"}));
  EXPECT_EQ(chat->title(), "群聊(3)");
  advance(2);

  // The group's details: rename it.
  details = openDetails();
  ASSERT_TRUE(details) << screenText();
  ASSERT_EQ(details->groupMemberGrip()->numberOfItemsInSection(0), 5);  // 3, add, delete
  // The action rows are a table inside the grid's section footer. Laying out the grid first lets
  // that footer exist before it is looked up; the helper gives null if it is not a foot view. Row
  // 0 renames and row 1 clears the history.
  auto rows = [&] {
    auto grid = details->groupMemberGrip();
    grid->layoutIfNeeded();
    auto footer = std::dynamic_pointer_cast<haldren::ORVOFootTableCollectionReusableView>(
        grid->supplementaryViewForElementKind(ui::kCollectionElementKindSectionFooter, 0));
    return footer ? footer->footTableView() : nullptr;
  };
  ASSERT_TRUE(drive::tapRow(rows(), ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(drive::typeIntoAlert(0, "周末见"));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  drain();
  EXPECT_EQ(imClient().service().group(groupId, "HDQ10001")->name, "周末见");
  advance(2);

  // Clear the history: the conversation screen is empty.
  ASSERT_TRUE(drive::tapRow(rows(), ui::IndexPath::forRow(1, 0)));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  drain();
  EXPECT_TRUE(chat->allmessageIdArr().empty());

  // Remove 10002 in delete mode; he cannot remove anyone himself.
  ASSERT_TRUE(tapTile(*details, 4));
  ASSERT_TRUE(tapTile(*details, 2));
  ASSERT_TRUE(waitFor([&] {
    drain();
    return members().size() == 2;
  }));
  EXPECT_EQ(members(), (std::vector<std::string>{"HDQ10001", "HDQ10003"}));
  // Called straight on the service. 10003 is not the owner, so removing 10001 is refused with
  // 867002 and the group keeps two members.
  const auto refused = imClient().service().removeMembers("HDQ10003", groupId, {"HDQ10001"});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, 867002) << "only the owner removes members";
  EXPECT_EQ(members().size(), 2u);
  advance(2);

  // Leave: back on the list, which no longer lists the group.
  ASSERT_TRUE(drive::tapText("删除并退出"));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  ASSERT_TRUE(waitFor([&] {
    drain();
    return topScreen() == list;
  })) << screenText();
  for (const auto& row : *list->conversationArr()) EXPECT_NE(row.targetId, groupId);
}

}  // namespace
