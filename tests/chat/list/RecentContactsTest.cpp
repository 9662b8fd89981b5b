// The recent contacts: the member's conversations newest first, titled as
// the conversation list titles them, its drop-down panel, and a row opening
// its conversation.
#include <gtest/gtest.h>

#include "chat/ConversationFixture.h"
#include "chat/common/ORVOStringUtils.h"
#include "chat/list/LinkmanCell.h"
#include "chat/list/LinkmanController.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;
using haldren::LinkmanCell;
using haldren::LinkmanController;

class RecentContactsTest : public chattest::ConversationFixture {
 protected:
  std::shared_ptr<LinkmanController> openRecent() {
    // A plain root under the screen gives it a navigation stack, and the conversation a row opens
    // is pushed onto that same stack.
    stack_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    drive::show(stack_);
    auto screen = std::make_shared<LinkmanController>();
    stack_->pushViewController(screen, false);
    settle();
    return screen;
  }
  static std::shared_ptr<LinkmanCell> row(LinkmanController& screen, long n) {
    return std::dynamic_pointer_cast<LinkmanCell>(
        drive::showRow(screen.linkmanTable(), ui::IndexPath::forRow(n, 0)));
  }

  std::shared_ptr<ui::NavigationController> stack_;
};

TEST_F(RecentContactsTest, RowsListTheConversationsNewestFirstWithTheirTitlesUnchanged) {
  // A group named in percent escapes, a text from 10003, then the newest from 10002.
  services::ChatGroup group;
  // The group is made by HDQ10003 with kMe as its member, and its name is given percent-escaped.
  ASSERT_FALSE(im().service().createGroup("HDQ10003", "%E6%8A%95%E8%B5%84%E7%BE%A4", "",
                                          {chattest::kMe}, group));
  drain();
  // Ten fake seconds between events give each conversation a later time than the one before. The
  // partner's text is newest, then 10003's, and the group is oldest.
  ui::testing::advance(10);
  ASSERT_TRUE(im().receiveText("HDQ10003", "周末见"));
  drain();
  ui::testing::advance(10);
  ASSERT_TRUE(im().receiveText(chattest::kPartner, "你好"));
  drain();

  auto screen = openRecent();
  EXPECT_EQ(screen->title(), "最近联系人");
  // Three rows: the two single conversations and the group.
  ASSERT_EQ(screen->linkmanTable()->numberOfRowsInSection(0), 3);
  struct Expected {
    const char* title;
    const char* tip;
  };
  // Titles as the client gives them: not decoded, an IM name as it is.
  const Expected rows[] = {{"HDQ10002", "你好"}, {"HDQ10003", "周末见"}};
  for (long n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    auto cell = row(*screen, n);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), rows[n].title);
    EXPECT_EQ(cell->tipLabel()->text(), rows[n].tip);
    // All events fall within about twenty fake seconds of opening, so every row shows the same
    // relative time text.
    EXPECT_EQ(cell->timeLabel()->text(), "刚刚");
    EXPECT_EQ(cell->headImg()->image()->name(), "默认头像50px.png");
  }
  auto groupRow = row(*screen, 2);
  ASSERT_TRUE(groupRow);
  // The group's title is shown as given, still percent-escaped.
  EXPECT_EQ(groupRow->nameLabel()->text(), "%E6%8A%95%E8%B5%84%E7%BE%A4");
  EXPECT_DOUBLE_EQ(
      screen->linkmanTable()->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 60);
}

TEST_F(RecentContactsTest, AConversationWithoutMessagesShowsNoTime) {
  single();
  auto screen = openRecent();
  ASSERT_EQ(screen->linkmanTable()->numberOfRowsInSection(0), 1);
  auto cell = row(*screen, 0);
  ASSERT_TRUE(cell);
  // With no messages, both the time and the tip are empty.
  EXPECT_EQ(cell->timeLabel()->text(), "");
  EXPECT_EQ(cell->tipLabel()->text(), "");
}

TEST_F(RecentContactsTest, ARowOpensItsConversationOnTheScreensStack) {
  ASSERT_TRUE(im().receiveText(chattest::kPartner, "你好"));
  drain();
  auto screen = openRecent();
  ASSERT_TRUE(drive::tapRow(screen->linkmanTable(), ui::IndexPath::forRow(0, 0)));
  settle();
  auto opened = std::dynamic_pointer_cast<haldren::ORVOConversationViewController>(
      stack_->topViewController());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->conversationId(), "HDQ10002_1");
  // The opened conversation hides the bottom bar and keeps a back reference to the recent-contacts
  // screen.
  EXPECT_TRUE(opened->hidesBottomBarWhenPushed());
  EXPECT_EQ(opened->superViewController(), screen);
}

TEST_F(RecentContactsTest, ThePlusButtonDropsThePanelAndATapOutsideRaisesIt) {
  auto screen = openRecent();
  const double width = ui::Screen::main().bounds().width();
  // Both frames follow the screen width. For a width of 320, closed is (295, 5, 0, 0) and open is
  // (230, 5, 80, 64).
  const ui::Rect closed(width - 25, 5, 0, 0);
  const ui::Rect open(3 * width / 4 - 10, 5, width / 4, width / 5);
  EXPECT_FALSE(screen->isShow());
  EXPECT_EQ(screen->addView()->frame(), closed);

  ASSERT_TRUE(drive::tap(screen->addButton()));
  // Lets the panel's animation finish before its frame is checked.
  drive::advance(LinkmanController::kPanelSeconds);
  EXPECT_TRUE(screen->isShow());
  EXPECT_FALSE(screen->backView()->isHidden());
  EXPECT_EQ(screen->addView()->frame(), open);
  EXPECT_TRUE(drive::isShown("发起群聊"));
  EXPECT_TRUE(drive::isShown("添加朋友"));

  // A second tap on the same button raises the panel.
  ASSERT_TRUE(drive::tap(screen->addButton()));
  drive::advance(LinkmanController::kPanelSeconds);
  EXPECT_FALSE(screen->isShow());
  EXPECT_EQ(screen->addView()->frame(), closed);

  ASSERT_TRUE(drive::tap(screen->addButton()));
  drive::advance(LinkmanController::kPanelSeconds);
  // A tap at (60, 400) lands outside the dropped panel and raises it, which also hides the back
  // view.
  ASSERT_TRUE(drive::tapPoint({60, 400})) << drive::lastError();
  drive::advance(LinkmanController::kPanelSeconds);
  EXPECT_FALSE(screen->isShow());
  EXPECT_TRUE(screen->backView()->isHidden());
  EXPECT_EQ(screen->addView()->frame(), closed);
}

TEST_F(RecentContactsTest, WithoutAnImLoginTheListIsEmpty) {
  ASSERT_TRUE(im().receiveText(chattest::kPartner, "你好"));
  drain();
  // Logging out of the IM leaves the list with no rows, even though a message was received before.
  im().logout(nullptr);
  drain();
  auto screen = openRecent();
  EXPECT_EQ(screen->linkmanTable()->numberOfRowsInSection(0), 0);
}

}  // namespace
