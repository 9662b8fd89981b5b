// The create-group screen and the second form of the details rows.
#include <gtest/gtest.h>

#include "chat/WayInFixture.h"
#include "chat/groups/ORVOGroupDetailFooterReusableView.h"
#include "chat/list/ORVOSelectFriendsCtl.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

namespace drive = ui::testing;
using haldren::ORVOConversationViewController;
using haldren::ORVOSelectFriendsCtl;

class CreateGroupTest : public chattest::WayInFixture {
 protected:
  // The screen in a navigation stack of its own, presented over the list,
  // or pushed on the list's stack (as it is opened by name).
  std::shared_ptr<ORVOSelectFriendsCtl> present(bool pushed = false) {
    // The list is kept in list_ for the whole test; it is the controller whose stack receives the
    // new group's conversation in the third test.
    list_ = openList();
    auto screen = std::make_shared<ORVOSelectFriendsCtl>();
    if (pushed) {
      navigation_->pushViewController(screen, false);
    } else {
      navigation_->presentViewController(std::make_shared<ui::NavigationController>(screen), false);
    }
    // The observer is added only after settling, so a group-state notification posted while the
    // screen is being shown is not recorded.
    settle();
    // Every call adds one more observer under `this`, and TearDown removes them all together. A
    // test that calls present twice must remove the first observer itself, or each notification is
    // recorded twice.
    sys::NotificationCenter::standard().addObserver(
        this, haldren::kCreatGroupStateNotification,
        [this](const sys::Notification& note) { announced_.push_back(note.userInfo); });
    return screen;
  }
  void TearDown() override {
    sys::NotificationCenter::standard().removeObserver(this);
    chattest::WayInFixture::TearDown();
  }
  // The field is found by its placeholder, and confirm is tapped as a bar button or else as plain
  // text. A failed ASSERT here returns from confirm only, so the test goes on.
  void confirm(const std::string& name) {
    ASSERT_TRUE(drive::typeInto("请输入群名称", name)) << drive::lastError();
    ASSERT_TRUE(drive::tapBarButton("确定") || drive::tapText("确定"));
    settle();
  }
  // Counts every CreateGroup call made to the IM client since the test began. The count is
  // cumulative: after the refused empty name and then the blank name it is 1, not 2.
  std::size_t groupsMade() {
    std::size_t made = 0;
    for (auto call : imCalls().callKinds()) made += call == services::ImCall::CreateGroup ? 1 : 0;
    return made;
  }

  std::shared_ptr<haldren::ORVOConversationListViewController> list_;
  std::vector<sys::Value> announced_;
};

TEST_F(CreateGroupTest, OnlyAnEmptyNameIsRefusedAndTheLettersAreNeverAnIndex) {
  auto screen = present();
  EXPECT_EQ(screen->title(), "创建群聊");
  // The letters A to Z are held, but the next two checks show that no section or index title is
  // built from them.
  EXPECT_EQ(screen->arrayOfCharacters().size(), 26u);
  EXPECT_EQ(screen->arrayOfCharacters().front(), "A");
  EXPECT_EQ(screen->arrayOfCharacters().back(), "Z");
  EXPECT_EQ(screen->selectFriendTab()->numberOfSections(), 0);
  EXPECT_TRUE(screen->selectFriendTab()->sectionIndexTitles().empty());
  // Clears the field first so that it holds only the text confirm types.
  drive::clearText(screen->groupTextField());
  confirm("");
  EXPECT_TRUE(drive::isShown("请输入群名称！"));
  EXPECT_EQ(groupsMade(), 0u);
  // A refusal leaves the screen presented.
  EXPECT_TRUE(navigation_->presentedViewController());
  // Lets the refusal notice pass, so the isShown check after the next confirm is not seeing the
  // old notice.
  advance(2);

  // A name of blanks is a name: the group is made with it.
  confirm("   ");
  EXPECT_FALSE(drive::isShown("请输入群名称！"));
  ASSERT_EQ(groupsMade(), 1u);
  ASSERT_EQ(announced_.size(), 1u);
  // The group is looked up by the id carried in the notification's userInfo, as seen by member
  // HDQ10001.
  const auto group =
      imClient().service().group(announced_.front()["groupId"].get<std::string>(), "HDQ10001");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->name, "   ");
}

TEST_F(CreateGroupTest, RefusalsSayWhyAndKeepTheScreen) {
  // Each IM error code has its own notice. failNext scripts only the next CreateGroup call, so
  // each loop turn scripts its own failure.
  const std::pair<int, const char*> cases[] = {
      {services::kImErrorGroupLimit, "创建群组数量达到上限！"},
      {services::kImErrorNotLoggedIn, "创建群组失败！"},
  };
  auto screen = present();
  for (const auto& [code, notice] : cases) {
    SCOPED_TRACE(notice);
    imScripts().failNext(services::ImCall::CreateGroup, code);
    drive::clearText(screen->groupTextField());
    confirm("投资群");
    EXPECT_TRUE(drive::isShown(notice));
    EXPECT_TRUE(navigation_->presentedViewController());
    advance(2);
  }
  // No refusal posts the group-state notification.
  EXPECT_TRUE(announced_.empty());
}

TEST_F(CreateGroupTest, AGroupMadeClosesTheScreenAndTheListOpensItsConversation) {
  for (bool pushed : {false, true}) {
    SCOPED_TRACE(pushed ? "pushed" : "presented");
    announced_.clear();
    present(pushed);
    confirm("投资群");
    ASSERT_EQ(announced_.size(), 1u);
    // Whether it was presented or pushed, no presented controller remains once the group is made.
    EXPECT_FALSE(navigation_->presentedViewController());
    auto screen = topAs<ORVOConversationViewController>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(navigation_->viewControllers().size(), 3u);  // root, list, the group
    ASSERT_TRUE(screen->conversation()->isGroup());
    EXPECT_EQ(screen->conversation()->targetId, announced_.front()["groupId"]);
    const auto group = imClient().service().group(screen->conversation()->targetId, "HDQ10001");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->name, "投资群");
    EXPECT_EQ(group->members.size(), 1u);
    // The title is the group name followed by its member count in parentheses. The only member,
    // its creator, gives "(1)".
    EXPECT_EQ(screen->title(), "投资群(1)");
    // Removed here because the next turn's present call adds another observer.
    sys::NotificationCenter::standard().removeObserver(this);
  }
}

TEST_F(CreateGroupTest, TheSecondDetailsFooterLaysOutEachRow) {
  haldren::ORVOGroupDetailFooterReusableView footer;
  int quits = 0;
  footer.setDelegate([&] { ++quits; });
  struct Case {
    std::function<void()> layout;
    bool texts;
    std::string title, value;
  };
  // Each layout call reconfigures the same footer. When texts is true, the title, value and arrow
  // show and the quit button hides; when false, it is the reverse.
  const Case cases[] = {
      {[&] { footer.setDataWithGroupName("投资群"); }, true, "群聊名称", "投资群"},
      {[&] { footer.layoutToClearChatRecord(); }, true, "清空聊天记录", ""},
      {[&] { footer.layoutToQuitGroup(); }, false, "", ""},
  };
  for (const auto& c : cases) {
    c.layout();
    SCOPED_TRACE(c.title);
    EXPECT_EQ(footer.footerTittle()->isHidden(), !c.texts);
    EXPECT_EQ(footer.userName()->isHidden(), !c.texts);
    EXPECT_EQ(footer.arrow()->isHidden(), !c.texts);
    EXPECT_EQ(footer.quitGroupBtn()->isHidden(), c.texts);
    if (c.texts) {
      EXPECT_EQ(footer.footerTittle()->text(), c.title);
      EXPECT_EQ(footer.userName()->text(), c.value);
    }
  }
  // A TouchUpInside on the quit button calls the delegate exactly once.
  footer.quitGroupBtn()->sendActions(ui::ControlEvent::TouchUpInside);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(footer.quitGroupBtn()->cornerRadius(), 4);
}

}  // namespace
