// The details of a conversation: the member grid in its single, member and
// owner forms, delete mode, member pages, adding members (a single
// conversation becoming a group), removing them, and the rows: renaming,
// clearing the history and leaving the group.
#include <gtest/gtest.h>

#include "chat/WayInFixture.h"
#include "chat/common/ORVOStringUtils.h"
#include "chat/groups/ORVOFootTableCollectionReusableView.h"
#include "chat/groups/ORVOFootTableViewCell.h"
#include "chat/groups/ORVOGroupDetailViewController.h"
#include "chat/groups/ORVOGroupMemberCollectionViewCell.h"
#include "chat/list/ChooseChatManController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;
using haldren::ORVOConversationViewController;
using haldren::ORVOFootTableViewCell;
using haldren::ORVOGroupDetailViewController;
using haldren::ORVOGroupMemberCollectionViewCell;

// Fixture for the details screen reached from the conversation screen's right button. It covers
// the member grid with its footer table of rows and the picker the details screen presents. list_
// and chat_ are filled by openDetails and compared against later.
class GroupDetailsTest : public chattest::WayInFixture {
 protected:
  // The list, the conversation screen of `conversationId` on it, and its
  // details opened by the details button.
  std::shared_ptr<ORVOGroupDetailViewController> openDetails(const std::string& conversationId) {
    list_ = openList();
    const auto conversation = imClient().conversation(conversationId);
    // EXPECT is used instead of ASSERT because the helper returns a value. Callers ASSERT on the
    // returned pointer, which is null on any failure here.
    EXPECT_TRUE(conversation) << conversationId;
    if (!conversation) return nullptr;
    list_->openConversation(*conversation);
    settle();
    chat_ = topAs<ORVOConversationViewController>();
    EXPECT_TRUE(chat_);
    if (!chat_) return nullptr;
    // The details screen is opened the way a user opens it, through the conversation screen's
    // right button.
    EXPECT_TRUE(drive::tap(chat_->rightBtn()));
    settle();
    auto details = topAs<ORVOGroupDetailViewController>();
    EXPECT_TRUE(details) << drive::screenDump();
    return details;
  }

  // A group of the member (the owner unless `owner` says otherwise) with
  // `others`, and its conversation in the client.
  std::string groupConversation(const std::vector<std::string>& others,
                                const std::string& owner = "HDQ10001") {
    std::vector<std::string> members = others;
    // When someone else owns the group, the test user is added as a member. An empty id means no
    // group was made.
    if (owner != "HDQ10001") members.push_back("HDQ10001");
    const std::string id = makeGroup(owner, members);
    EXPECT_FALSE(id.empty());
    single(id, services::kConversationGroup);
    // Returns the conversation id, so callers cut off the last two characters to get the group id.
    return id + "_2";
  }

  // The tiles as text: a member's name (with "×" in delete mode), "+" or "-".
  static std::vector<std::string> tiles(ORVOGroupDetailViewController& details) {
    std::vector<std::string> out;
    auto grid = details.groupMemberGrip();
    for (long i = 0; i < grid->numberOfItemsInSection(0); ++i) {
      auto cell = std::dynamic_pointer_cast<ORVOGroupMemberCollectionViewCell>(
          drive::showItem(grid, ui::IndexPath::forItem(i, 0)));
      if (!cell) {
        out.push_back("?");
        continue;
      }
      const std::string picture =
          cell->AvatarImgView()->image() ? cell->AvatarImgView()->image()->name() : "";
      if (picture == "大型加号.png") {
        out.push_back("+");
      } else if (picture == "大型减号.png") {
        out.push_back("-");
      } else {
        out.push_back(cell->userNameLabel()->text() +
                      (cell->deleteMemberBtn()->isHidden() ? "" : "×"));
      }
    }
    return out;
  }
  static bool tapTile(ORVOGroupDetailViewController& details, long item) {
    const bool tapped = drive::tapItem(details.groupMemberGrip(), ui::IndexPath::forItem(item, 0));
    // On a failed tap, the driver's errors and a screen dump are recorded as a non-fatal failure.
    // The false result lets the caller's ASSERT stop the test.
    if (!tapped)
      ADD_FAILURE() << drive::listError() << " / " << drive::lastError() << "\n"
                    << drive::screenDump();
    return tapped;
  }
  // The detail rows' visible texts.
  static std::vector<std::string> detailRows(ORVOGroupDetailViewController& details) {
    std::vector<std::string> out;
    auto table = footerTable(details);
    if (!table) return out;
    for (long i = 0; i < table->numberOfRowsInSection(0); ++i) {
      auto cell = std::dynamic_pointer_cast<ORVOFootTableViewCell>(
          drive::showRow(table, ui::IndexPath::forRow(i, 0)));
      if (!cell) continue;
      if (!cell->quitGroupBtn()->isHidden()) {
        out.push_back("[" + cell->quitGroupBtn()->currentTitle() + "]");
      } else {
        out.push_back(cell->footerTittle()->text() +
                      (cell->userName()->text().empty() ? "" : ": " + cell->userName()->text()));
      }
    }
    return out;
  }
  static std::shared_ptr<ui::TableView> footerTable(ORVOGroupDetailViewController& details) {
    auto grid = details.groupMemberGrip();
    // Lays out the grid first, so that its section footer exists before it is fetched.
    grid->layoutIfNeeded();
    auto footer = std::dynamic_pointer_cast<haldren::ORVOFootTableCollectionReusableView>(
        grid->supplementaryViewForElementKind(ui::kCollectionElementKindSectionFooter, 0));
    return footer ? footer->footTableView() : nullptr;
  }
  static bool tapDetailRow(ORVOGroupDetailViewController& details, long row) {
    const bool tapped = drive::tapRow(footerTable(details), ui::IndexPath::forRow(row, 0));
    if (!tapped)
      ADD_FAILURE() << drive::listError() << " / " << drive::lastError() << "\n"
                    << drive::screenDump();
    return tapped;
  }
  std::shared_ptr<haldren::ChooseChatManController> picker() {
    // The picker counts only when the details screen is on top and has presented it. Otherwise the
    // result is null.
    return std::dynamic_pointer_cast<haldren::ChooseChatManController>(
        topAs<ORVOGroupDetailViewController>()
            ? topAs<ORVOGroupDetailViewController>()->presentedViewController()
            : nullptr);
  }
  // Ticks the picker's rows and confirms.
  void pick(const std::vector<long>& rows) {
    // Waits for pending service answers and settles before reading the picker, so its rows are
    // filled.
    ASSERT_TRUE(waitForAnswers());
    settle();
    auto chooser = picker();
    ASSERT_TRUE(chooser);
    for (long row : rows) {
      ASSERT_TRUE(drive::tapRow(chooser->table(), ui::IndexPath::forRow(row, 0)));
    }
    // The right button confirms the ticked rows.
    ASSERT_TRUE(drive::tap(chooser->rightButton()));
    settle();
  }
  // Not sorted here: the tests expect the service's own order, for example the creator first, then
  // the picked members, then the partner.
  std::vector<std::string> membersAtService(const std::string& groupId) {
    std::vector<std::string> out;
    if (auto group = imClient().service().group(groupId, "HDQ10001")) {
      for (const auto& m : group->members) out.push_back(m.userName);
    }
    return out;
  }

  std::shared_ptr<haldren::ORVOConversationListViewController> list_;
  std::shared_ptr<ORVOConversationViewController> chat_;
};

// --- the grid -------------------------------------------------------------------

TEST_F(GroupDetailsTest, ASingleConversationShowsThePartnerTheAddTileAndOneRow) {
  receive("HDQ10002", "你好");
  auto details = openDetails("HDQ10002_1");
  ASSERT_TRUE(details);
  EXPECT_EQ(details->title(), "聊天详情");
  // A single chat shows the partner and an add tile, with no delete tile, and only the clearing
  // row.
  EXPECT_EQ(tiles(*details), (std::vector<std::string>{"HDQ10002", "+"}));
  EXPECT_EQ(detailRows(*details), (std::vector<std::string>{"清空聊天记录"}));
  EXPECT_EQ(details->groupMemberGrip()->frameForItemAtIndexPath(ui::IndexPath::forItem(0, 0)).size,
            (ui::Size{52, 80}));

  // The partner's tile opens his profile by the digits of his IM name.
  ASSERT_TRUE(tapTile(*details, 0));
  settle();
  auto page = topAs<support::OpenedScreen>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->openedClass(), "ProfileViewController");
  // The profile is opened with the number taken from the IM name: HDQ10002 gives shareId 10002.
  EXPECT_EQ(page->properties(), (sys::Value{{"shareId", 10002}}));
}

TEST_F(GroupDetailsTest, OwnersAndMembersSeeTheirOwnGrids) {
  struct Case {
    const char* owner;
    std::vector<std::string> tiles;
    std::vector<std::string> deleteMode;  // after a tap on the last tile
  };
  const Case cases[] = {
      {"HDQ10001",
       {"HDQ10001", "HDQ10002", "HDQ10003", "+", "-"},
       {"HDQ10001", "HDQ10002×", "HDQ10003×", "+", "-"}},
      // Another owner: no delete tile, and the last tile (add) only opens the picker.
      {"HDQ10003", {"HDQ10003", "HDQ10002", "HDQ10001", "+"}, {}},
  };
  scriptFollows({10004});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owner);
    const std::string id = groupConversation({"HDQ10002"}, c.owner);
    if (std::string(c.owner) == "HDQ10001") {
      // In the test user's own group, HDQ10003 joins afterwards, so the grid holds three members.
      // drain lets the client see the change.
      ASSERT_FALSE(
          imClient().service().addMembers("HDQ10001", id.substr(0, id.size() - 2), {"HDQ10003"}));
      drain();
    }
    auto details = openDetails(id);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->isOwner(), std::string(c.owner) == "HDQ10001");
    EXPECT_EQ(tiles(*details), c.tiles);
    EXPECT_EQ(detailRows(*details),
              (std::vector<std::string>{"群聊名称", "清空聊天记录", "[删除并退出]"}))
        << "a group without a name shows no name, never its id";
    if (!c.deleteMode.empty()) {
      // The last tile is the delete tile for the owner. One tap badges the members other than the
      // owner, and a second tap ends delete mode.
      ASSERT_TRUE(tapTile(*details, static_cast<long>(c.tiles.size()) - 1));
      EXPECT_TRUE(details->isInEditToDeleteMember());
      EXPECT_EQ(tiles(*details), c.deleteMode);
      ASSERT_TRUE(tapTile(*details, static_cast<long>(c.tiles.size()) - 1));
      EXPECT_EQ(tiles(*details), c.tiles);
    }
  }
}

TEST_F(GroupDetailsTest, TheOwnerRemovesMembersOneAfterAnotherButNeverHimself) {
  const std::string id = groupConversation({"HDQ10002", "HDQ10003"});
  const std::string groupId = id.substr(0, id.size() - 2);
  auto details = openDetails(id);
  ASSERT_TRUE(details);
  // Tile 4 is the delete tile: three members, then the add tile, then the delete tile.
  ASSERT_TRUE(tapTile(*details, 4));  // delete mode
  ASSERT_TRUE(tapTile(*details, 0));  // the owner's own tile: nothing
  settle();
  EXPECT_EQ(membersAtService(groupId),
            (std::vector<std::string>{"HDQ10001", "HDQ10002", "HDQ10003"}));

  ASSERT_TRUE(tapTile(*details, 1));
  settle();
  EXPECT_TRUE(drive::isShown("删除成员成功！"));
  EXPECT_EQ(membersAtService(groupId), (std::vector<std::string>{"HDQ10001", "HDQ10003"}));
  EXPECT_TRUE(details->isInEditToDeleteMember());
  // Unlike on the settings screen, delete mode stays on after a removal, and the tiles shift left.
  EXPECT_EQ(tiles(*details), (std::vector<std::string>{"HDQ10001", "HDQ10003×", "+", "-"}));
  advance(2);                         // the notice goes
  // HDQ10003 has moved to index 1, so the same index removes the next member.
  ASSERT_TRUE(tapTile(*details, 1));  // the next one, still in delete mode
  settle();
  EXPECT_EQ(membersAtService(groupId), (std::vector<std::string>{"HDQ10001"}));
  // The owner alone: a removal does nothing.
  EXPECT_EQ(tiles(*details), (std::vector<std::string>{"HDQ10001", "+", "-"}));
  // With the owner alone, the call shows no progress notice, so no removal was started.
  details->deleteMemberWithUserName("HDQ10001");
  settle();
  EXPECT_FALSE(drive::isShown("正在删除好友！"));
}

TEST_F(GroupDetailsTest, ARefusedRemovalSaysSo) {
  const std::string id = groupConversation({"HDQ10002", "HDQ10003"});
  auto details = openDetails(id);
  ASSERT_TRUE(details);
  ASSERT_TRUE(tapTile(*details, 4));
  imScripts().failNext(services::ImCall::RemoveMembers, services::kImErrorNotGroupOwner);
  ASSERT_TRUE(tapTile(*details, 1));
  settle();
  EXPECT_TRUE(drive::isShown("删除成员错误！"));
  // The refusal leaves all five tiles in place.
  EXPECT_EQ(tiles(*details).size(), 5u);
}

TEST_F(GroupDetailsTest, OnlyTheOwnerRemovesMembersAndNeverHimselfEvenThroughTheClient) {
  struct Case {
    const char* owner;
    std::vector<std::string> remove;
    int code;
  };
  const Case cases[] = {
      {"HDQ10003", {"HDQ10002"}, services::kImErrorNotGroupOwner},
      {"HDQ10003", {"HDQ10003"}, services::kImErrorNotGroupOwner},
      {"HDQ10001", {"HDQ10001"}, services::kImErrorInvalidParameter},
      {"HDQ10001", {"HDQ10002", "HDQ10001"}, services::kImErrorInvalidParameter},
  };
  for (const auto& c : cases) {
    // Goes straight to the client, without the screen. The owner may never remove himself, even
    // along with others, and a member may remove no one.
    SCOPED_TRACE(std::string(c.owner) + " removes " + c.remove.back());
    const std::string id = groupConversation({"HDQ10002"}, c.owner);
    const std::string groupId = id.substr(0, id.size() - 2);
    std::optional<services::ImError> refused;
    bool answered = false;
    imClient().removeGroupMembers(groupId, c.remove,
                                  [&](const std::optional<services::ChatGroup>&,
                                      const std::optional<services::ImError>& error) {
                                    answered = true;
                                    refused = error;
                                  });
    drain();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, c.code);
    // Groups owned by HDQ10001 hold 2 members (HDQ10001 and HDQ10002), and the others hold 3
    // because the test user was added.
    EXPECT_EQ(membersAtService(groupId).size(), std::string(c.owner) == "HDQ10001" ? 2u : 3u);
  }
}

TEST_F(GroupDetailsTest, TheBackgroundAndTheAddTileEndDeleteMode) {
  scriptFollows({10004});
  const std::string id = groupConversation({"HDQ10002"});
  auto details = openDetails(id);
  ASSERT_TRUE(details);
  // With two members, tile 3 is the delete tile and tile 2 is the add tile.
  ASSERT_TRUE(tapTile(*details, 3));
  ASSERT_TRUE(details->isInEditToDeleteMember());
  // A tap on the background beside the tiles ends delete mode.
  ASSERT_TRUE(drive::tapPoint({300, 120}));  // beside the tiles
  EXPECT_FALSE(details->isInEditToDeleteMember());
  ASSERT_TRUE(tapTile(*details, 3));
  // The add tile also ends delete mode, and it opens the picker.
  ASSERT_TRUE(tapTile(*details, 2));  // add
  EXPECT_FALSE(details->isInEditToDeleteMember());
  EXPECT_TRUE(picker());
}

TEST_F(GroupDetailsTest, MemberTilesOpenTheRightPage) {
  const std::string id = groupConversation({"HDQ10002"});
  auto details = openDetails(id);
  ASSERT_TRUE(details);
  ASSERT_TRUE(tapTile(*details, 0));  // the member himself
  settle();
  auto page = topAs<support::OpenedScreen>();
  ASSERT_TRUE(page);
  // The test user's own tile opens the home page and not a profile.
  EXPECT_EQ(page->openedClass(), "HomePageController");
  ASSERT_TRUE(drive::tapBack());
  settle();
  // A name without a member id opens nothing.
  details->goToUserPage("HDQabc");
  details->goToUserPage("HDQ");
  settle();
  EXPECT_EQ(top(), details);
}

// --- adding members ----------------------------------------------------------------

TEST_F(GroupDetailsTest, PickingMembersInASingleConversationMakesItAGroup) {
  scriptFollows({10002, 10003, 10004});
  receive("HDQ10002", "你好");
  auto details = openDetails("HDQ10002_1");
  ASSERT_TRUE(details);
  std::vector<sys::Value> changes;
  // Observed with `this` and removed right after pick(), so the lambda cannot write to `changes`
  // once the test has left this scope through a failed ASSERT.
  sys::NotificationCenter::standard().addObserver(
      this, "ConversationChange",
      [&](const sys::Notification& note) { changes.push_back(note.userInfo); });
  ASSERT_TRUE(tapTile(*details, 1));
  // Picker rows 1 and 2 give HDQ10003 and HDQ10004, as the members checked below show.
  pick({1, 2});
  sys::NotificationCenter::standard().removeObserver(this);
  // The group of the two picked, then the partner; the details are gone and
  // the conversation screen shows the group, listening to it.
  ASSERT_EQ(top(), chat_);
  EXPECT_TRUE(drive::isShown("创建群成功"));
  ASSERT_TRUE(chat_->conversation()->isGroup());
  const std::string groupId = chat_->conversation()->targetId;
  // The new conversation rides with "ConversationChange".
  ASSERT_EQ(changes.size(), 1u);
  // Kind 2 is the group conversation kind, and targetId carries the new group's id.
  EXPECT_EQ(changes[0]["kind"], 2);
  EXPECT_EQ(changes[0]["targetId"], groupId);
  EXPECT_EQ(membersAtService(groupId),
            (std::vector<std::string>{"HDQ10001", "HDQ10003", "HDQ10004", "HDQ10002"}));
  const auto group = imClient().service().group(groupId, "HDQ10001");
  EXPECT_EQ(group->name, "");
  EXPECT_EQ(group->description, "");
  // The title counts the four members.
  EXPECT_EQ(chat_->title(), "群聊(4)");
  // The conversation screen has moved its delegate from the single chat to the group, so it now
  // receives the group's messages.
  EXPECT_EQ(imClient().conversationDelegateCount("HDQ10002_1"), 0u);
  EXPECT_EQ(imClient().conversationDelegateCount(groupId + "_2"), 1u);
}

TEST_F(GroupDetailsTest, AFailedGroupLeavesTheConversationSingle) {
  scriptFollows({10003});
  receive("HDQ10002", "你好");
  auto details = openDetails("HDQ10002_1");
  ASSERT_TRUE(details);
  // A code the chat has no text for shows the service's own words.
  imScripts().failNext(services::ImCall::CreateGroup, services::kImErrorGroupLimit,
                       "too many groups");
  ASSERT_TRUE(tapTile(*details, 1));
  pick({0});
  EXPECT_TRUE(drive::isShown("too many groups")) << drive::screenDump();
  EXPECT_EQ(top(), details);
  // The failure keeps the details on top, keeps the chat single and keeps the delegate on the
  // single conversation.
  EXPECT_FALSE(chat_->conversation()->isGroup());
  EXPECT_EQ(imClient().conversationDelegateCount("HDQ10002_1"), 1u);
}

TEST_F(GroupDetailsTest, AGroupWhoseConversationCannotBeOpenedIsOnlyLogged) {
  scriptFollows({10003});
  receive("HDQ10002", "你好");
  auto details = openDetails("HDQ10002_1");
  ASSERT_TRUE(details);
  // The group is made, but opening its conversation then fails.
  imScripts().failNext(services::ImCall::GetConversation, services::kImErrorNotLoggedIn);
  ASSERT_TRUE(tapTile(*details, 1));
  pick({0});
  // The group stands at the service (the first one made here); the screen
  // stays as it was and says nothing.
  EXPECT_EQ(membersAtService("g1"), (std::vector<std::string>{"HDQ10001", "HDQ10003", "HDQ10002"}));
  EXPECT_EQ(top(), details);
  // No progress notice remains on the details screen after the failure.
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(details->view())) << drive::screenDump();
  EXPECT_FALSE(chat_->conversation()->isGroup());
}

TEST_F(GroupDetailsTest, MembersAddedToAGroupJoinTheGrid) {
  scriptFollows({10002, 10003});
  const std::string id = groupConversation({"HDQ10002"}, "HDQ10004");
  auto details = openDetails(id);
  ASSERT_TRUE(details);
  // Four tiles: three members and the add tile, because the test user is not the owner.
  ASSERT_EQ(tiles(*details).size(), 4u);  // no delete tile for a member
  ASSERT_TRUE(tapTile(*details, 3));
  pick({1});
  EXPECT_EQ(tiles(*details),
            (std::vector<std::string>{"HDQ10004", "HDQ10002", "HDQ10001", "HDQ10003", "+"}));

  imScripts().failNext(services::ImCall::AddMembers, services::kImErrorNotGroupMember);
  scriptFollows({10002, 10003});
  // The grid has grown by one, so the add tile is now at index 4.
  ASSERT_TRUE(tapTile(*details, 4));
  pick({0});
  EXPECT_TRUE(drive::isShown("添加成员失败"));
}

// --- the rows ---------------------------------------------------------------------

TEST_F(GroupDetailsTest, RenamingSendsTheNameAsTypedAndShowsTheNewName) {
  const std::string id = groupConversation({"HDQ10002"});
  const std::string groupId = id.substr(0, id.size() - 2);
  // The name and description are set first, so the checks below can show that renaming keeps the
  // description.
  ASSERT_FALSE(imClient().service().updateGroup("HDQ10001", groupId, "旧名", "说明"));
  drain();
  auto details = openDetails(id);
  ASSERT_TRUE(details);
  // Tile 3 is the delete tile. Opening the rename alert ends delete mode, as checked below.
  ASSERT_TRUE(tapTile(*details, 3));  // delete mode, which the alert ends
  ASSERT_TRUE(tapDetailRow(*details, 0));
  ASSERT_TRUE(drive::topAlert());
  EXPECT_EQ(drive::topAlert()->title(), "输入群名称");
  // The alert's field starts empty, not with the current name.
  EXPECT_EQ(drive::topAlert()->textFieldAtIndex(0)->text(), "");
  EXPECT_FALSE(details->isInEditToDeleteMember());
  ASSERT_TRUE(drive::tapAlertButton("取消"));
  settle();

  // Blank and empty names go as typed, the description unchanged; a group
  // without a name shows an empty name, never its id.
  const std::pair<std::string, std::string> blanks[] = {{"  ", "群聊名称:   "}, {"", "群聊名称"}};
  for (const auto& [typed, row] : blanks) {
    SCOPED_TRACE("'" + typed + "'");
    ASSERT_TRUE(tapDetailRow(*details, 0));
    if (!typed.empty()) {
      ASSERT_TRUE(drive::typeIntoAlert(0, typed));
    }
    ASSERT_TRUE(drive::tapAlertButton("确定"));
    settle();
    EXPECT_TRUE(drive::isShown("更新群组名称成功"));
    const auto group = imClient().service().group(groupId, "HDQ10001");
    EXPECT_EQ(group->name, typed);
    EXPECT_EQ(group->description, "说明");
    EXPECT_EQ(detailRows(*details).front(), row);
    advance(2);
  }

  ASSERT_TRUE(tapDetailRow(*details, 0));
  ASSERT_TRUE(drive::typeIntoAlert(0, "周末投资群"));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  settle();
  EXPECT_TRUE(drive::isShown("更新群组名称成功"));
  const auto group = imClient().service().group(groupId, "HDQ10001");
  EXPECT_EQ(group->name, "周末投资群");
  EXPECT_EQ(group->description, "说明");
  EXPECT_EQ(detailRows(*details).front(), "群聊名称: 周末投资群");
  advance(2);

  imScripts().failNext(services::ImCall::UpdateGroup, services::kImErrorNotGroupMember);
  ASSERT_TRUE(tapDetailRow(*details, 0));
  ASSERT_TRUE(drive::typeIntoAlert(0, "另一个名字"));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  settle();
  EXPECT_TRUE(drive::isShown("更新群组名称失败"));
  advance(2);

  // Cancel changes nothing.
  ASSERT_TRUE(tapDetailRow(*details, 0));
  ASSERT_TRUE(drive::typeIntoAlert(0, "不要"));
  ASSERT_TRUE(drive::tapAlertButton("取消"));
  settle();
  // After "取消", the name stays the one from the last successful rename.
  EXPECT_EQ(imClient().service().group(groupId, "HDQ10001")->name, "周末投资群");
}

TEST_F(GroupDetailsTest, ClearingTheHistoryEmptiesTheConversationScreen) {
  receive("HDQ10002", "一");
  receive("HDQ10002", "二");
  auto details = openDetails("HDQ10002_1");
  ASSERT_TRUE(details);
  ASSERT_TRUE(tapDetailRow(*details, 0));
  EXPECT_EQ(drive::topAlert()->title(), "清空聊天记录");
  ASSERT_TRUE(drive::tapAlertButton("取消"));
  settle();
  // Three entries: a time row and the two texts.
  EXPECT_EQ(chat_->allmessageIdArr().size(), 3u);  // a time row and two texts

  ASSERT_TRUE(tapDetailRow(*details, 0));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  settle();
  EXPECT_TRUE(chat_->allmessageIdArr().empty());
  EXPECT_TRUE(chat_->isNoOtherMessage());
  // The clearing shows no progress notice on the details screen.
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(details->view()));  // nothing of its own
  std::size_t left = 99;
  // The service also holds no messages any more, not only the screen.
  imClient().fetchMessages("HDQ10002_1", 0, 10,
                           [&](const std::vector<services::ChatMessagePtr>& page,
                               const std::optional<services::ImError>&) { left = page.size(); });
  drain();
  EXPECT_EQ(left, 0u);
}

TEST_F(GroupDetailsTest, LeavingLandsOnTheListWithoutTheGroup) {
  const std::string id = groupConversation({"HDQ10002"}, "HDQ10003");
  auto details = openDetails(id);
  ASSERT_TRUE(details);
  // Outside its button the leave row does nothing.
  ASSERT_TRUE(tapDetailRow(*details, 2));
  EXPECT_FALSE(drive::topAlert());

  imScripts().failNext(services::ImCall::LeaveGroup, services::kImErrorNotGroupMember);
  ASSERT_TRUE(drive::tapText("删除并退出"));
  EXPECT_EQ(drive::topAlert()->title(), "退出群聊");
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  settle();
  EXPECT_TRUE(drive::isShown("推出群组失败"));
  EXPECT_EQ(top(), details);
  advance(2);

  ASSERT_TRUE(drive::tapText("删除并退出"));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  settle();
  // After a successful leave, the screens above the list are popped, and neither the client nor
  // the list has the group's conversation.
  EXPECT_EQ(top(), list_);
  EXPECT_FALSE(imClient().conversation(id));
  // Walks the table's rows and checks each shown conversation against the id that was left.
  for (long i = 0; i < list_->chatTableView()->numberOfRowsInSection(0); ++i) {
    EXPECT_NE((*list_->conversationArr())[static_cast<std::size_t>(i)].conversationId(), id);
  }
  const std::string groupId = id.substr(0, id.size() - 2);
  // The owner and HDQ10002 remain, in the service's order.
  EXPECT_EQ(membersAtService(groupId), (std::vector<std::string>{"HDQ10003", "HDQ10002"}));
}

TEST_F(GroupDetailsTest, LeavingWithoutTheListOnTheStackGoesToTheRoot) {
  const std::string id = groupConversation({"HDQ10002"}, "HDQ10003");
  // A new navigation stack with a plain root and the conversation screen pushed directly, so there
  // is no list to return to.
  navigation_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  ui::testing::show(navigation_);
  auto chat = std::make_shared<ORVOConversationViewController>();
  chat->setConversation(*imClient().conversation(id));
  navigation_->pushViewController(chat, false);
  settle();
  ASSERT_TRUE(drive::tap(chat->rightBtn()));
  settle();
  ASSERT_TRUE(topAs<ORVOGroupDetailViewController>());
  ASSERT_TRUE(drive::tapText("删除并退出"));
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  settle();
  // Leaving pops everything down to the root.
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
}

}  // namespace
