// The friend profile, the single chat's details and the group settings:
// what each shows, and each change made at the IM service through them
// (clearing the history, a group from the plus button, members added and
// removed, renaming, leaving), with the ways back to a conversation.
#include <gtest/gtest.h>

#include <algorithm>

#include "chat/WayInFixture.h"
#include "chat/account/ORVOPersonInfoCell.h"
#include "chat/common/ORVOStringUtils.h"
#include "chat/groups/ORVODetailTableViewCell.h"
#include "chat/groups/ORVODetailsInfoViewController.h"
#include "chat/groups/ORVOFrIendDetailMessgeCell.h"
#include "chat/groups/ORVOFriendDetailViewController.h"
#include "chat/groups/ORVOGroupSettingCell.h"
#include "chat/groups/ORVOGroupSettingCtl.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;
using haldren::ORVOConversationViewController;
using haldren::ORVODetailsInfoViewController;
using haldren::ORVOFriendDetailViewController;
using haldren::ORVOGroupSettingCtl;

// Fixture for the friend profile, the single chat's details and the group settings, reached mostly
// by class name through pushByName. openChat fills list_ and chat_, which later assertions compare
// against the top screen and the navigation stack. said_ counts the texts sent with sayInGroup so
// that each one gets its own message id.
class ConversationDetailsScreensTest : public chattest::WayInFixture {
 protected:
  void SetUp() override {
    chattest::WayInFixture::SetUp();
    // With this registration, opening ORVOPersonViewController leaves a support::OpenedScreen on
    // top that records the class name. TheOwnTileOpensTheOwnProfile checks that recorded name.
    support::registerStandIns({"ORVOPersonViewController"});
  }

  // The list, and on it the conversation screen of `conversationId`.
  void openChat(const std::string& conversationId) {
    // Goes through the real list so that chat_ later has list_ as the screen it returns to. Tests
    // that need another path change that afterwards.
    list_ = openList();
    auto conversation = imClient().conversation(conversationId);
    // When the client has no such conversation, one is made from the id. The last two characters
    // are cut off to get the target, and a trailing '2' picks the group kind. For example,
    // "HDQ10002_1" gives target "HDQ10002" as a single chat.
    if (!conversation)
      conversation = single(conversationId.substr(0, conversationId.size() - 2),
                            conversationId.back() == '2' ? services::kConversationGroup
                                                         : services::kConversationSingle);
    list_->openConversation(*conversation);
    settle();
    chat_ = topAs<ORVOConversationViewController>();
    // In a void helper, a failed ASSERT only returns from the helper. Callers then see chat_ empty
    // and fail on their own checks.
    ASSERT_TRUE(chat_);
  }
  // A screen opened by class name and pushed over the conversation screen.
  template <class T>
  std::shared_ptr<T> pushByName(const char* className, const sys::Value& properties) {
    // The registry builds the screen from the class name and the properties. A screen of another
    // type casts to null, and the EXPECT names the class so the failure is easy to trace.
    auto screen =
        std::dynamic_pointer_cast<T>(haldren::ScreenRegistry::create(className, properties));
    EXPECT_TRUE(screen) << className;
    if (!screen) return nullptr;
    // Pushed without animation, and settle() runs pending work so the screen is laid out before
    // the test reads it.
    navigation_->pushViewController(screen, false);
    settle();
    return screen;
  }
  // Reads the group as HDQ10001 sees it and sorts the names, so the order in which members joined
  // does not matter. A group the service does not return gives an empty list.
  std::vector<std::string> membersAtService(const std::string& groupId) {
    std::vector<std::string> out;
    if (auto group = imClient().service().group(groupId, "HDQ10001")) {
      for (const auto& m : group->members) out.push_back(m.userName);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // When someone else owns the group, HDQ10001 is added to the members so the test user is always
  // inside. The client conversation is registered as a group, and the returned id has no suffix,
  // so callers append "_2".
  std::string makeGroupConversation(const std::vector<std::string>& others,
                                    const std::string& owner = "HDQ10001",
                                    const std::string& name = "") {
    std::vector<std::string> members = others;
    if (owner != "HDQ10001") members.push_back("HDQ10001");
    const std::string id = makeGroup(owner, members, name);
    single(id, services::kConversationGroup);
    return id;
  }
  // Asks for up to 100 messages from offset 0 and drains so that the callback has run before count
  // is read. The error is ignored, and a callback that never runs leaves 0.
  std::size_t historySize(const std::string& conversationId) {
    std::size_t count = 0;
    imClient().fetchMessages(conversationId, 0, 100,
                             [&](const std::vector<services::ChatMessagePtr>& page,
                                 const std::optional<services::ImError>&) { count = page.size(); });
    drain();
    return count;
  }
  // A text from `from` to the group, through the service.
  void sayInGroup(const std::string& from, const std::string& groupId, const std::string& text) {
    auto message = services::ChatMessage::textMessage(text);
    message->conversationKind = services::kConversationGroup;
    message->targetId = groupId;
    // The counter makes each id unique, for example "m-HDQ10002-1" for the first text.
    message->messageId = "m-" + from + "-" + std::to_string(++said_);
    // route answers empty on success, so a refusal fails the test here.
    ASSERT_FALSE(imClient().service().route(from, *message));
    drain();
  }
  // Requires an alert on top. It types into field 0 only when `typed` is non-empty, so an empty
  // string leaves the field as the alert showed it. Then it taps `button` and settles.
  void answerAlert(const std::string& typed, const std::string& button = "确定") {
    ASSERT_TRUE(drive::topAlert()) << drive::screenDump();
    if (!typed.empty()) {
      ASSERT_TRUE(drive::typeIntoAlert(0, typed));
    }
    ASSERT_TRUE(drive::tapAlertButton(button));
    settle();
  }

  std::shared_ptr<haldren::ORVOConversationListViewController> list_;
  std::shared_ptr<ORVOConversationViewController> chat_;
  int said_ = 0;
};

// --- the friend profile -----------------------------------------------------------

// The profile's three rows as "title: value".
std::vector<std::string> profileRows(ORVOFriendDetailViewController& profile) {
  std::vector<std::string> out;
  for (long i = 0; i < 3; ++i) {
    auto cell = std::dynamic_pointer_cast<haldren::ORVOPersonInfoCell>(
        drive::showRow(profile.detailTableView(), ui::IndexPath::forRow(i, 0)));
    if (!cell) {
      out.push_back("?");
      continue;
    }
    out.push_back(cell->infoTitleLabel()->text() + ": " + cell->personInfoConten()->text());
  }
  return out;
}

TEST_F(ConversationDetailsScreensTest, TheProfileShowsTheUserAsTheServiceHasHim) {
  struct Case {
    const char* user;
    std::vector<services::ImProfileChange> changes;
    const char* name;
    std::vector<std::string> rows;
  };
  // The name falls back to the user name when no nickname is set. Gender 2 shows 女, 1 shows 男, and
  // no gender shows 未知. An unset region or signature shows as an empty value after the colon.
  const Case cases[] = {
      {"HDQ10002",
       {services::ImProfileChange::nickname("小王"), services::ImProfileChange::gender(2),
        services::ImProfileChange::region("上海"), services::ImProfileChange::signature("你好")},
       "小王",
       {"性别: 女", "地区: 上海", "个性签名: 你好"}},
      {"HDQ10003",
       {services::ImProfileChange::gender(1)},
       "HDQ10003",
       {"性别: 男", "地区: ", "个性签名: "}},
      {"HDQ10004", {}, "HDQ10004", {"性别: 未知", "地区: ", "个性签名: "}},
  };
  openList();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    for (const auto& change : c.changes) {
      // updateProfile answers empty on success. Each case uses its own user, so changes do not
      // carry over between cases.
      ASSERT_FALSE(imClient().service().updateProfile(c.user, change));
    }
    auto profile = pushByName<ORVOFriendDetailViewController>(
        ORVOFriendDetailViewController::kClassName, {{"userName", c.user}});
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->title(), "详细资料");
    EXPECT_EQ(profile->nameLabel()->text(), c.name);
    EXPECT_EQ(profileRows(*profile), c.rows);
    ASSERT_TRUE(profile->headView()->image());
    EXPECT_EQ(profile->headView()->image()->name(), "默认头像50px.png");
    // Four rows: the three info rows plus the send-message row.
    EXPECT_EQ(profile->detailTableView()->numberOfRowsInSection(0), 4);
  }
}

TEST_F(ConversationDetailsScreensTest, BeforeTheAnswerTheRowsHaveNoValuesAndAFailureSaysSo) {
  openList();
  // The next user fetch is held unanswered, so the loading notice stays and the rows show only
  // their titles.
  imScripts().holdNext(services::ImCall::FetchUser);
  // Built directly with setUserInfo instead of through the registry, so the held fetch is the one
  // this screen makes.
  auto profile = std::make_shared<ORVOFriendDetailViewController>();
  services::ChatUser partner;
  partner.userName = "HDQ10002";
  profile->setUserInfo(partner);
  navigation_->pushViewController(profile, false);
  EXPECT_TRUE(drive::isShown("正在加载！"));
  EXPECT_EQ(profileRows(*profile), (std::vector<std::string>{"性别: ", "地区: ", "个性签名: "}));

  // A user the service does not know.
  auto unknown = pushByName<ORVOFriendDetailViewController>(
      ORVOFriendDetailViewController::kClassName, {{"userName", "HDQ19999"}});
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(drive::isShown("获取数据失败！"));
  EXPECT_FALSE(drive::isShown("正在加载！"));
  EXPECT_EQ(unknown->nameLabel()->text(), "");
  EXPECT_EQ(profileRows(*unknown), (std::vector<std::string>{"性别: ", "地区: ", "个性签名: "}));
  ASSERT_TRUE(unknown->headView()->image());
  EXPECT_EQ(unknown->headView()->image()->name(), "默认头像50px.png");
}

TEST_F(ConversationDetailsScreensTest, AnAvatarAtTheServiceShowsInTheHeader) {
  ASSERT_FALSE(imClient().service().updateProfile("HDQ10002",
                                                  services::ImProfileChange::avatar(avatarJpeg())));
  openList();
  // Opened by the numeric userId instead of userName. The checks require that the picture is not
  // the default one and that its size is 8×8.
  auto profile = pushByName<ORVOFriendDetailViewController>(
      ORVOFriendDetailViewController::kClassName, {{"userId", 10002}});
  ASSERT_TRUE(profile);
  ASSERT_TRUE(profile->headView()->image());
  EXPECT_NE(profile->headView()->image()->name(), "默认头像50px.png");
  EXPECT_EQ(profile->headView()->image()->size(), (ui::Size{8, 8}));
}

// Taps the profile's send-message button.
bool tapSendMessage(ORVOFriendDetailViewController& profile) {
  // Row 3 is expected to be the send-message cell. The result is false when that row is another
  // cell or the button cannot be tapped.
  auto cell = std::dynamic_pointer_cast<haldren::ORVOFrIendDetailMessgeCell>(
      drive::showRow(profile.detailTableView(), ui::IndexPath::forRow(3, 0)));
  return cell && drive::tap(cell->skipBtn());
}

TEST_F(ConversationDetailsScreensTest, SendMessageWithoutAConversationScreenDoesNothing) {
  list_ = openList();
  // isGroupFlag is set, but no conversation screen is below the profile. The tap then leaves the
  // profile on top.
  auto profile =
      pushByName<ORVOFriendDetailViewController>(ORVOFriendDetailViewController::kClassName,
                                                 {{"userName", "HDQ10002"}, {"isGroupFlag", true}});
  ASSERT_TRUE(profile);
  ASSERT_TRUE(tapSendMessage(*profile));
  settle();
  EXPECT_EQ(top(), profile);
}

TEST_F(ConversationDetailsScreensTest, SendMessageFromASingleChatGoesBackToIt) {
  receive("HDQ10002", "你好");
  openChat("HDQ10002_1");
  auto details = pushByName<ORVODetailsInfoViewController>(
      ORVODetailsInfoViewController::kClassName, {{"userId", 10002}});
  ASSERT_TRUE(details);
  // The details screen picks up the conversation screen below it as the target for sending a
  // message.
  EXPECT_EQ(details->sendMessageCtl(), chat_);
  ASSERT_TRUE(drive::tap(details->headView()));
  settle();
  auto profile = topAs<ORVOFriendDetailViewController>();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->userInfo().userName, "HDQ10002");
  EXPECT_FALSE(profile->isGroupFlag());
  // Coming from a single chat (isGroupFlag false), sending a message goes back to chat_ and not to
  // a new screen.
  ASSERT_TRUE(tapSendMessage(*profile));
  settle();
  EXPECT_EQ(top(), chat_);
}

TEST_F(ConversationDetailsScreensTest, SendMessageFromAGroupOpensTheSingleChatFromTheList) {
  const std::string groupId = makeGroupConversation({"HDQ10002", "HDQ10003"});
  openChat(groupId + "_2");
  auto settings =
      pushByName<ORVOGroupSettingCtl>(ORVOGroupSettingCtl::kClassName, {{"groupId", groupId}});
  ASSERT_TRUE(settings);
  // Five tiles: three members, then the add tile and the delete tile for the owner. Index 2 is
  // HDQ10003 because the owner comes first.
  ASSERT_EQ(settings->groupBtnArr().size(), 5u);
  ASSERT_TRUE(drive::tap(settings->groupBtnArr()[2]->headViewBtn()));  // HDQ10003
  settle();
  auto profile = topAs<ORVOFriendDetailViewController>();
  ASSERT_TRUE(profile);
  EXPECT_TRUE(profile->isGroupFlag());
  ASSERT_TRUE(tapSendMessage(*profile));
  settle();
  // The list, then the single chat it opened: nothing else on the stack.
  const auto& stack = navigation_->viewControllers();
  // Index 0 is the screen under the list, index 1 is list_, and index 2 is the single chat that
  // was opened. The group chat, the settings and the profile have all been removed.
  ASSERT_EQ(stack.size(), 3u);
  EXPECT_EQ(stack[1], list_);
  auto single = topAs<ORVOConversationViewController>();
  ASSERT_TRUE(single);
  EXPECT_EQ(single->conversationId(), "HDQ10003_1");
  EXPECT_EQ(single->superViewController(), list_);
}

// --- the single chat's details -------------------------------------------------------

TEST_F(ConversationDetailsScreensTest, TheSingleDetailsShowThePartnerAndClearTheHistory) {
  ASSERT_FALSE(
      imClient().service().updateProfile("HDQ10002", services::ImProfileChange::nickname("小王")));
  receive("HDQ10002", "你好");
  receive("HDQ10002", "在吗");
  openChat("HDQ10002_1");
  // Waits until both texts have loaded, so the later shrink of the screen comes from the clearing
  // and not from loading.
  ASSERT_TRUE(waitFor([&] { return chat_->allmessageIdArr().size() >= 2; }));
  auto details = pushByName<ORVODetailsInfoViewController>(
      ORVODetailsInfoViewController::kClassName, {{"userId", 10002}});
  ASSERT_TRUE(details);
  EXPECT_EQ(details->title(), "聊天详情");
  EXPECT_EQ(details->detailTableView()->numberOfRowsInSection(0), 1);
  auto row = std::dynamic_pointer_cast<haldren::ORVODetailTableViewCell>(
      drive::showRow(details->detailTableView(), ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->textLabel()->text(), "清空聊天记录");
  EXPECT_TRUE(row->switchView()->isHidden());

  // "取消" keeps the history; "确定" deletes it, then the screen below empties.
  ASSERT_TRUE(drive::tapRow(details->detailTableView(), ui::IndexPath::forRow(0, 0)));
  answerAlert("", "取消");
  // historySize asks the service itself, so this checks the stored history and not only the
  // screen.
  EXPECT_EQ(historySize("HDQ10002_1"), 2u);
  ASSERT_TRUE(drive::tapRow(details->detailTableView(), ui::IndexPath::forRow(0, 0)));
  EXPECT_EQ(drive::topAlert()->title(), "清空聊天记录");
  answerAlert("");
  EXPECT_EQ(historySize("HDQ10002_1"), 0u);
  // The conversation screen below updates after the alert is answered, which is why the test
  // waits.
  EXPECT_TRUE(waitFor([&] { return chat_->allmessageIdArr().size() <= 1; }));
}

TEST_F(ConversationDetailsScreensTest, ThePlusButtonSendsTheTypedNameAndShowsTheRefusal) {
  // Whatever is typed goes to the service as typed; a name it does not know
  // is its refusal.
  const char* const cases[] = {"", "   ", "小王", "HDQ10003; HDQ10004", " HDQ10003 ", "HDQ19999"};
  receive("HDQ10002", "你好");
  openChat("HDQ10002_1");
  auto details = pushByName<ORVODetailsInfoViewController>(
      ORVODetailsInfoViewController::kClassName, {{"userId", 10002}});
  ASSERT_TRUE(details);
  for (const char* typed : cases) {
    SCOPED_TRACE(std::string("'") + typed + "'");
    // A snapshot of the call count, so that only the CreateGroup calls made in this round are
    // counted, one each time.
    const auto asked = imCalls().callKinds().size();
    ASSERT_TRUE(drive::tap(details->addButton()));
    EXPECT_EQ(drive::topAlert()->title(), "添加好友到群");
    answerAlert(typed);
    const auto calls = imCalls().callKinds();
    // The cast to long is for iterator arithmetic on the call list.
    EXPECT_EQ(std::count(calls.begin() + static_cast<long>(asked), calls.end(),
                         services::ImCall::CreateGroup),
              1);
    EXPECT_TRUE(drive::isShown("用户名还没有被注册过")) << drive::screenDump();
    // Two seconds let the notice go, so the next round's isShown check does not see the old one.
    advance(2);
    EXPECT_EQ(top(), details);
  }
  // A name typed, then "取消": nothing is made.
  ASSERT_TRUE(drive::tap(details->addButton()));
  answerAlert("HDQ10003", "取消");
  // After "取消", neither the conversation screen nor any conversation in the client has become a
  // group.
  EXPECT_FALSE(chat_->conversation()->isGroup());
  for (const auto& conversation : imClient().conversations()) EXPECT_FALSE(conversation.isGroup());
}

TEST_F(ConversationDetailsScreensTest, ThePlusButtonMakesAGroupOfTheMemberThePartnerAndTheName) {
  receive("HDQ10002", "你好");
  openChat("HDQ10002_1");
  auto details = pushByName<ORVODetailsInfoViewController>(
      ORVODetailsInfoViewController::kClassName, {{"userId", 10002}});
  ASSERT_TRUE(details);
  ASSERT_TRUE(drive::tap(details->addButton()));
  // The typed member, the partner and the test user make the group, and the details screen closes
  // back to chat_.
  answerAlert("HDQ10003");
  ASSERT_EQ(top(), chat_);
  EXPECT_TRUE(drive::isShown("创建群成功"));
  ASSERT_TRUE(chat_->conversation()->isGroup());
  EXPECT_EQ(membersAtService(chat_->conversation()->targetId),
            (std::vector<std::string>{"HDQ10001", "HDQ10002", "HDQ10003"}));
  // The conversation screen listens to the group now.
  sayInGroup("HDQ10003", chat_->conversation()->targetId, "大家好");
  settle();
  const auto& keys = chat_->allmessageIdArr();
  ASSERT_FALSE(keys.empty());
  // The last entry of allmessageIdArr is the newest message.
  auto last = chat_->modelAt(static_cast<long>(keys.size()) - 1);
  ASSERT_TRUE(last && last->message());
  EXPECT_EQ(last->message()->text, "大家好");
}

// --- the group settings ----------------------------------------------------------------

// The tiles of the header as text: a member's name (with "×" when badged),
// "+" or "-".
std::vector<std::string> settingTiles(ORVOGroupSettingCtl& settings) {
  std::vector<std::string> out;
  for (const auto& tile : settings.groupBtnArr()) {
    if (!tile->superview()) continue;  // made, not shown
    const long tag = tile->headViewBtn()->tag();
    if (tag == haldren::ORVOGroupPersonView::kAddTag) {
      out.push_back("+");
    } else if (tag == haldren::ORVOGroupPersonView::kDeleteTag) {
      out.push_back("-");
    } else {
      out.push_back(tile->memberLable()->text() + (tile->deletePersonBtn()->isHidden() ? "" : "×"));
    }
  }
  return out;
}

TEST_F(ConversationDetailsScreensTest, TheTilesPutTheOwnerFirstAndTheRowsFollowTheHeader) {
  struct Case {
    const char* owner;
    std::vector<std::string> others;
    std::vector<std::string> tiles;
    // The header height is 97 for one row of tiles and 182 for two. The line under the header sits
    // 1.5 above the bottom, for example 182 − 1.5 = 180.5.
    double headerHeight;
  };
  const Case cases[] = {
      {"HDQ10001", {}, {"HDQ10001", "+"}, 97},
      {"HDQ10001", {"HDQ10003", "HDQ10002"}, {"HDQ10001", "HDQ10002", "HDQ10003", "+", "-"}, 182},
      // Seen by a member: five members and the add tile, two rows.
      {"HDQ10004",
       {"HDQ10003", "HDQ10002", "HDQ10010", "HDQ9"},
       {"HDQ10004", "HDQ9", "HDQ10001", "HDQ10002", "HDQ10003", "HDQ10010", "+"},
       182},
  };
  for (const char* user : {"HDQ9", "HDQ10010"}) {
    // HDQ9 and HDQ10010 are not there by default, so they are registered before any group can
    // include them.
    ASSERT_FALSE(imClient().service().registerAccount(user, "pw"));
  }
  openList();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owner);
    const std::string groupId = makeGroupConversation(c.others, c.owner);
    auto settings =
        pushByName<ORVOGroupSettingCtl>(ORVOGroupSettingCtl::kClassName, {{"groupId", groupId}});
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->title(), "聊天详情");
    EXPECT_EQ(settingTiles(*settings), c.tiles);
    EXPECT_EQ(settings->headView()->frame().height(), c.headerHeight);
    EXPECT_EQ(settings->headLine()->frame().y(), c.headerHeight - 1.5);
    EXPECT_EQ(settings->groupTab()->numberOfRowsInSection(0), 3);
    auto name = std::dynamic_pointer_cast<haldren::ORVOGroupSettingCell>(
        drive::showRow(settings->groupTab(), ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(name);
    // A group without a name shows 未命名, and the field cannot be edited in place; renaming goes
    // through the row's alert.
    EXPECT_EQ(name->groupName()->text(), "未命名");
    EXPECT_FALSE(name->groupName()->isEnabled());
  }
}

TEST_F(ConversationDetailsScreensTest, DeleteModeBadgesEveryMemberAndTheServiceRemoves) {
  const std::string groupId = makeGroupConversation({"HDQ10002", "HDQ10003"});
  openChat(groupId + "_2");
  auto settings =
      pushByName<ORVOGroupSettingCtl>(ORVOGroupSettingCtl::kClassName, {{"groupId", groupId}});
  ASSERT_TRUE(settings);
  ASSERT_TRUE(drive::tap(settings->deleteBtn()));
  // In delete mode every member tile is badged, the owner's too.
  EXPECT_EQ(settingTiles(*settings),
            (std::vector<std::string>{"HDQ10001×", "HDQ10002×", "HDQ10003×", "+", "-"}));
  // The owner's tile asks too; the service keeps its owner.
  ASSERT_TRUE(drive::tap(settings->groupBtnArr()[0]->headViewBtn()));
  settle();
  EXPECT_TRUE(drive::isShown("删除成员错误！"));
  EXPECT_EQ(membersAtService(groupId).size(), 3u);
  advance(2);

  ASSERT_TRUE(drive::tap(settings->groupBtnArr()[1]->headViewBtn()));
  settle();
  EXPECT_TRUE(drive::isShown("删除成员成功！"));
  EXPECT_EQ(membersAtService(groupId), (std::vector<std::string>{"HDQ10001", "HDQ10003"}));
  // After a successful removal, no tile is badged, so delete mode has ended.
  EXPECT_EQ(settingTiles(*settings), (std::vector<std::string>{"HDQ10001", "HDQ10003", "+", "-"}));

  // A refusal says so and keeps the member.
  advance(2);
  // Enters delete mode again, because the last removal ended it.
  ASSERT_TRUE(drive::tap(settings->deleteBtn()));
  imScripts().failNext(services::ImCall::RemoveMembers, services::kImErrorNotGroupOwner);
  // Index 1 is now HDQ10003, since HDQ10002 has gone.
  ASSERT_TRUE(drive::tap(settings->groupBtnArr()[1]->headViewBtn()));
  settle();
  EXPECT_TRUE(drive::isShown("删除成员错误！"));
  EXPECT_EQ(membersAtService(groupId).size(), 2u);

  // A touch on the table ends delete mode.
  advance(2);                                // the notice goes
  // The point lies below the table rows, away from the tiles. The tap ends delete mode without
  // removing anyone.
  ASSERT_TRUE(drive::tapPoint({100, 500}));  // below the rows
  EXPECT_FALSE(settings->deleteBtn()->isSelected());
  EXPECT_EQ(settingTiles(*settings), (std::vector<std::string>{"HDQ10001", "HDQ10003", "+", "-"}));
}

TEST_F(ConversationDetailsScreensTest, AddingByNameSendsTheNameAsTypedAndTheServiceDecides) {
  // A name the service does not know is its refusal.
  const char* const refused[] = {"abc", " HDQ10004 ", "HDQ19999"};
  // HDQ10002 owns the group and the test user is only a member, so the settings show no delete
  // tile.
  const std::string groupId = makeGroupConversation({"HDQ10002"}, "HDQ10002");
  openChat(groupId + "_2");
  auto settings =
      pushByName<ORVOGroupSettingCtl>(ORVOGroupSettingCtl::kClassName, {{"groupId", groupId}});
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings->isOwner());
  for (const char* typed : refused) {
    SCOPED_TRACE(typed);
    ASSERT_TRUE(drive::tap(settings->addBtn()));
    EXPECT_EQ(drive::topAlert()->title(), "添加好友进群");
    answerAlert(typed);
    EXPECT_TRUE(drive::isShown("添加成员失败"));
    advance(2);
  }
  // Nothing typed, or "取消": nobody is asked for.
  const auto asked = imCalls().callKinds().size();
  ASSERT_TRUE(drive::tap(settings->addBtn()));
  answerAlert("");
  ASSERT_TRUE(drive::tap(settings->addBtn()));
  answerAlert("HDQ10004", "取消");
  EXPECT_EQ(imCalls().callKinds().size(), asked);
  EXPECT_EQ(membersAtService(groupId).size(), 2u);

  ASSERT_TRUE(drive::tap(settings->addBtn()));
  answerAlert("HDQ10004");
  EXPECT_EQ(membersAtService(groupId),
            (std::vector<std::string>{"HDQ10001", "HDQ10002", "HDQ10004"}));
  // The owner HDQ10002 comes first, then the others by number. There is no "-" tile because the
  // viewer does not own the group.
  EXPECT_EQ(settingTiles(*settings),
            (std::vector<std::string>{"HDQ10002", "HDQ10001", "HDQ10004", "+"}));
}

TEST_F(ConversationDetailsScreensTest, RenamingShowsTheNameHereBelowAndInTheList) {
  const std::string groupId = makeGroupConversation({"HDQ10002"});
  openChat(groupId + "_2");
  auto settings =
      pushByName<ORVOGroupSettingCtl>(ORVOGroupSettingCtl::kClassName, {{"groupId", groupId}});
  ASSERT_TRUE(settings);
  ASSERT_TRUE(drive::tapRow(settings->groupTab(), ui::IndexPath::forRow(0, 0)));
  EXPECT_EQ(drive::topAlert()->title(), "输入群名称");
  answerAlert("周末爬山");
  EXPECT_TRUE(drive::isShown("更新群组名称成功"));
  ASSERT_TRUE(settings->nameField());
  EXPECT_EQ(settings->nameField()->text(), "周末爬山");
  // The group is read as HDQ10002, because any member can read it.
  EXPECT_EQ(imClient().service().group(groupId, "HDQ10002")->name, "周末爬山");
  // The conversation screen's title includes the new name.
  EXPECT_NE(chat_->title().find("周末爬山"), std::string::npos);

  // The next rename is refused, so the field keeps the name from the successful rename.
  imScripts().failNext(services::ImCall::UpdateGroup, services::kImErrorNotGroupMember);
  advance(2);
  ASSERT_TRUE(drive::tapRow(settings->groupTab(), ui::IndexPath::forRow(0, 0)));
  answerAlert("别的名字");
  EXPECT_TRUE(drive::isShown("更新群组名称失败"));
  EXPECT_EQ(settings->nameField()->text(), "周末爬山");

  // The list also shows the group under its new name.
  backToList(list_);
  ASSERT_TRUE(drive::isShown("周末爬山")) << drive::screenDump();
}

TEST_F(ConversationDetailsScreensTest, ClearingTheGroupHistoryEmptiesTheConversation) {
  const std::string groupId = makeGroupConversation({"HDQ10002"});
  sayInGroup("HDQ10002", groupId, "第一条");
  openChat(groupId + "_2");
  auto settings =
      pushByName<ORVOGroupSettingCtl>(ORVOGroupSettingCtl::kClassName, {{"groupId", groupId}});
  ASSERT_TRUE(settings);
  // The group text sent before opening is stored, so a drop to zero can only come from the
  // clearing.
  ASSERT_NE(historySize(groupId + "_2"), 0u);
  // Row 1 of the settings table clears the history, and row 0 renames.
  ASSERT_TRUE(drive::tapRow(settings->groupTab(), ui::IndexPath::forRow(1, 0)));
  EXPECT_EQ(drive::topAlert()->title(), "清空聊天记录");
  answerAlert("");
  EXPECT_EQ(historySize(groupId + "_2"), 0u);
}

TEST_F(ConversationDetailsScreensTest, LeavingGoesBackToAScreenOnTheStack) {
  // With the list below the conversation screen, and without it.
  for (const bool withList : {true, false}) {
    SCOPED_TRACE(withList);
    // Each round makes a new group owned by HDQ10002, because leaving removes the previous group's
    // conversation.
    const std::string groupId = makeGroupConversation({"HDQ10002"}, "HDQ10002");
    openChat(groupId + "_2");
    // Clearing the screen the conversation returns to covers the case where no list exists to go
    // back to.
    if (!withList) chat_->setSuperViewController({});
    auto settings =
        pushByName<ORVOGroupSettingCtl>(ORVOGroupSettingCtl::kClassName, {{"groupId", groupId}});
    ASSERT_TRUE(settings);
    // The first leave is refused, so the settings stay on top and the group is unchanged.
    imScripts().failNext(services::ImCall::LeaveGroup, services::kImErrorNotGroupMember);
    ASSERT_TRUE(drive::tapText("删除并退出"));
    EXPECT_EQ(drive::topAlert()->title(), "退出群聊");
    answerAlert("");
    EXPECT_TRUE(drive::isShown("推出群组失败"));
    EXPECT_EQ(top(), settings);
    advance(2);

    ASSERT_TRUE(drive::tapText("删除并退出"));
    answerAlert("");
    EXPECT_TRUE(drive::isShown("推出群组成功"));
    // After leaving, only the owner remains at the service and the client has dropped the
    // conversation.
    EXPECT_EQ(membersAtService(groupId), (std::vector<std::string>{"HDQ10002"}));
    EXPECT_FALSE(imClient().conversation(groupId + "_2"));
    if (withList) {
      EXPECT_EQ(top(), list_);
    } else {
      EXPECT_EQ(navigation_->viewControllers().size(), 1u);
    }
    advance(2);
  }
}

TEST_F(ConversationDetailsScreensTest, TheOwnTileOpensTheOwnProfile) {
  const std::string groupId = makeGroupConversation({"HDQ10002"});
  openChat(groupId + "_2");
  auto settings =
      pushByName<ORVOGroupSettingCtl>(ORVOGroupSettingCtl::kClassName, {{"groupId", groupId}});
  ASSERT_TRUE(settings);
  // Tile 0 is the test user as owner. Tapping it opens the own profile screen registered in SetUp.
  ASSERT_TRUE(drive::tap(settings->groupBtnArr()[0]->headViewBtn()));
  settle();
  auto page = topAs<support::OpenedScreen>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->openedClass(), "ORVOPersonViewController");
}

}  // namespace
