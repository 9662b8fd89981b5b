// The conversation list and its rows: order, unread counts and the badge,
// drafts and titles, opening and deleting a conversation, the pop-up, the
// network state, and starting single and group conversations.
#include <gtest/gtest.h>

#include <algorithm>

#include "chat/WayInFixture.h"
#include "chat/conversation/ORVOSendMsgManager.h"
#include "chat/list/ORVOAlertViewWait.h"
#include "chat/list/ORVOConversationListCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/PushClient.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;
using haldren::ORVOConversationListCell;
using haldren::ORVOConversationListViewController;
using haldren::ORVOConversationViewController;

// A row as the member reads it: title, message, badge.
struct Row {
  std::string title;
  std::string message;
  std::string badge;  // "" when hidden
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
  *os << "[" << r.title << " | " << r.message << " | " << r.badge << "]";
}

class ConversationListTest : public chattest::WayInFixture {
 protected:
  static std::vector<Row> rows(ORVOConversationListViewController& list) {
    std::vector<Row> out;
    auto table = list.chatTableView();
    for (long i = 0; i < table->numberOfRowsInSection(0); ++i) {
      auto cell = std::dynamic_pointer_cast<ORVOConversationListCell>(
          drive::showRow(table, ui::IndexPath::forRow(i, 0)));
      if (!cell) {
        out.push_back({"?", "?", "?"});
        continue;
      }
      out.push_back(
          {cell->nickName()->text(), cell->message()->text(),
           cell->messageNumberLabel()->isHidden() ? "" : cell->messageNumberLabel()->text()});
    }
    return out;
  }
};

TEST_F(ConversationListTest, NoConversationsMeansNoRowsAndABadgeOfZero) {
  auto list = openList();
  EXPECT_EQ(list->title(), "会话");
  ASSERT_TRUE(list->conversationArr());
  EXPECT_TRUE(list->conversationArr()->empty());
  EXPECT_EQ(badge(), "0");
}

TEST_F(ConversationListTest, RowsGoNewestFirstWithTheirCountsDraftsAndTheBadgeTotal) {
  receive("HDQ10002", "早上好");
  receive("HDQ10002", "在吗");
  const std::string group = makeGroup("HDQ10003", {"HDQ10001"}, "投资群");
  advance(10);
  receive("HDQ10004", "最新的一条");
  // A conversation without messages sorts last, with no time.
  single("HDQ10003");
  haldren::ORVOSendMsgManager::ins().updateConversation(single("HDQ10002"),
                                                        std::string("还没写完"));

  auto list = openList();
  EXPECT_EQ(rows(*list), (std::vector<Row>{{"Haldrenid:10004", "最新的一条", "1"},
                                           {"投资群", "HDQ10001加入了群组", "1"},
                                           {"Haldrenid:10002", "[草稿] 还没写完", "2"},
                                           {"Haldrenid:10003", "", ""}}));
  EXPECT_EQ(badge(), "4");
  EXPECT_EQ(list->unreadCount(), 4);

  auto draftRow = std::dynamic_pointer_cast<ORVOConversationListCell>(
      drive::showRow(list->chatTableView(), ui::IndexPath::forRow(2, 0)));
  ASSERT_TRUE(draftRow->message()->attributedText());
  const auto& draft = *draftRow->message()->attributedText();
  EXPECT_EQ(draft.colorAt(0, ui::Color::black()), ui::Color::red());
  EXPECT_EQ(draft.colorAt(3, ui::Color::black()), ui::Color::red());
  EXPECT_NE(draft.colorAt(5, ui::Color::black()), ui::Color::red());
  auto emptyRow = std::dynamic_pointer_cast<ORVOConversationListCell>(
      drive::showRow(list->chatTableView(), ui::IndexPath::forRow(3, 0)));
  EXPECT_EQ(emptyRow->time()->text(), "");
  EXPECT_FALSE(draftRow->time()->text().empty());
  (void)group;
}

TEST_F(ConversationListTest, EqualTimesCompareEqualAndConversationsWithoutMessagesGoLast) {
  auto message = [](std::int64_t t) {
    auto m = std::make_shared<services::ChatMessage>();
    m->timestamp = t;
    return m;
  };
  std::vector<services::ChatConversation> given(4);
  given[0].targetId = "empty";
  given[1].targetId = "a";
  given[1].latestMessage = message(100);
  given[2].targetId = "b";
  given[2].latestMessage = message(300);
  given[3].targetId = "c";
  given[3].latestMessage = message(100);
  const auto sorted = ORVOConversationListViewController::sortConversation(given);
  std::vector<std::string> order;
  for (const auto& c : sorted) order.push_back(c.targetId);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "c", "empty"}));
}

TEST_F(ConversationListTest, OpeningARowLeavesItsCountOutOfTheBadgeAndReturningReloads) {
  receive("HDQ10002", "一");
  receive("HDQ10002", "二");
  receive("HDQ10002", "三");
  for (const char* text : {"a", "b", "c", "d"}) receive("HDQ10003", text);
  auto list = openList();
  ASSERT_EQ(badge(), "7");
  ASSERT_EQ(rows(*list).at(1).title, "Haldrenid:10002");

  ASSERT_TRUE(drive::tapRow(list->chatTableView(), ui::IndexPath::forRow(1, 0)));
  settle();
  auto screen = topAs<ORVOConversationViewController>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->conversationId(), "HDQ10002_1");
  EXPECT_EQ(screen->superViewController(), list);
  EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
  EXPECT_EQ(badge(), "4");

  // Another member writes meanwhile: back on the list his row is on top.
  receive("HDQ10004", "我来了");
  backToList(list);
  EXPECT_EQ(rows(*list).front(), (Row{"Haldrenid:10004", "我来了", "1"}));
  EXPECT_EQ(rows(*list).back().badge, "");  // read on the screen
  EXPECT_EQ(badge(), "5");
}

TEST_F(ConversationListTest, ADeletedConversationGoesWithItsUnreadCount) {
  receive("HDQ10002", "一");
  receive("HDQ10002", "二");
  receive("HDQ10003", "三");
  auto list = openList();
  ASSERT_EQ(badge(), "3");
  ASSERT_EQ(rows(*list).at(0).title, "Haldrenid:10003");

  ASSERT_TRUE(drive::swipeToDelete(list->chatTableView(), ui::IndexPath::forRow(1, 0)));
  ASSERT_TRUE(drive::isShown("删除"));
  ASSERT_TRUE(drive::confirmDelete(list->chatTableView()));
  EXPECT_EQ(rows(*list), (std::vector<Row>{{"Haldrenid:10003", "三", "1"}}));
  EXPECT_EQ(badge(), "1");
  EXPECT_FALSE(imClient().conversation("HDQ10002_1"));

  // Gone for good: the next appearance does not list it.
  backToList(list);
  EXPECT_EQ(rows(*list).size(), 1u);
}

TEST_F(ConversationListTest, AConversationTheClientCannotDeleteStaysListedAndCounted) {
  receive("HDQ10002", "一");
  auto list = openList();
  ASSERT_EQ(badge(), "1");
  imClient().logout(nullptr);
  drain();
  ASSERT_TRUE(drive::swipeToDelete(list->chatTableView(), ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(drive::confirmDelete(list->chatTableView()));
  EXPECT_EQ(list->chatTableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(badge(), "1");
}

TEST_F(ConversationListTest, PlusButtonTogglesThePopUpAndATouchOnTheListClosesIt) {
  auto list = openList();
  auto popup = list->addBgView();
  EXPECT_EQ(popup->frame(), ui::Rect(375 - 110, 5, 100, 60));
  EXPECT_TRUE(popup->isHidden());
  ASSERT_TRUE(drive::tap(list->rightBarButton()));
  EXPECT_FALSE(popup->isHidden());
  EXPECT_TRUE(list->rightBarButton()->isSelected());
  ASSERT_TRUE(drive::tap(list->rightBarButton()));
  EXPECT_TRUE(popup->isHidden());

  ASSERT_TRUE(drive::tap(list->rightBarButton()));
  ASSERT_TRUE(drive::tapPoint({100, 400}));  // the empty list
  EXPECT_TRUE(popup->isHidden());
  EXPECT_FALSE(list->rightBarButton()->isSelected());
  // One tap shows it again.
  ASSERT_TRUE(drive::tap(list->rightBarButton()));
  EXPECT_FALSE(popup->isHidden());
}

TEST_F(ConversationListTest, ARowTappedWhileThePopUpShowsClosesItAndOpensTheConversation) {
  receive("HDQ10002", "你好");
  auto list = openList();
  ASSERT_TRUE(drive::tap(list->rightBarButton()));
  ASSERT_TRUE(drive::tapRow(list->chatTableView(), ui::IndexPath::forRow(0, 0)));
  settle();
  EXPECT_TRUE(list->addBgView()->isHidden());
  EXPECT_TRUE(topAs<ORVOConversationViewController>());
}

TEST_F(ConversationListTest, TheListIsTheBackSwipesDelegateAndLeavesItsDecisionsAlone) {
  auto list = openList();
  auto& swipe = *navigation_->interactivePopGestureRecognizer();
  EXPECT_EQ(swipe.delegate().get(), static_cast<ui::GestureRecognizerDelegate*>(list.get()));
  EXPECT_TRUE(swipe.delegate()->gestureRecognizerShouldBegin(swipe));
}

TEST_F(ConversationListTest, TheTitleShowsTheNetworkState) {
  auto list = openList();
  const std::pair<const char*, const char*> cases[] = {
      {services::kPushNetworkIsConnecting, "连接中..."},
      {services::kPushNetworkDidSetup, "收取中..."},
      {services::kPushNetworkDidClose, "未连接"},
      {services::kPushNetworkDidLogin, "会话"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    sys::NotificationCenter::standard().post(name);
    EXPECT_EQ(list->titleLabel()->text(), text);
  }
}

TEST_F(ConversationListTest, RowTitlesShowEveryIMNamePrefixAsAnIdAndDecodeEscapes) {
  struct Case {
    int kind;
    std::string title;
    std::string shown;
  };
  const Case cases[] = {
      {services::kConversationSingle, "HDQ10002", "Haldrenid:10002"},
      {services::kConversationSingle, "%E4%BD%A0%E5%A5%BD", "你好"},
      {services::kConversationSingle, "小HDQ", "小Haldrenid:"},
      {services::kConversationSingle, "HDQ12a", "Haldrenid:12a"},
      {services::kConversationGroup, "HDQ10002", "Haldrenid:10002"},
      {services::kConversationGroup, "HDQ1和HDQ2", "Haldrenid:1和Haldrenid:2"},
      {services::kConversationSingle, "%48DQ7", "Haldrenid:7"},  // decoded first
      {services::kConversationSingle, "50%%E4%", ""},            // does not decode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    services::ChatConversation conversation;
    conversation.kind = c.kind;
    conversation.targetId = "t";
    conversation.title = c.title;
    EXPECT_EQ(ORVOConversationListCell::displayTitle(conversation), c.shown);
  }
}

TEST_F(ConversationListTest, ALateAvatarIsDroppedWhenTheRowShowsAnotherConversation) {
  ASSERT_FALSE(imClient().service().updateProfile("HDQ10002",
                                                  services::ImProfileChange::avatar(avatarJpeg())));
  receive("HDQ10002", "一");
  receive("HDQ10003", "二");
  const auto partner = imClient().conversation("HDQ10002_1");
  const auto other = imClient().conversation("HDQ10003_1");
  ASSERT_TRUE(partner && other);

  ORVOConversationListCell cell;
  imScripts().holdNext(services::ImCall::FetchMedia);
  cell.setCellDataWithConversation(*partner);
  cell.setCellDataWithConversation(*other);  // reused before the answer
  drain();
  EXPECT_EQ(cell.headView()->image()->name(), "单聊详情.png");
  imScripts().releaseHeld();
  drain();
  EXPECT_EQ(cell.headView()->image()->name(), "单聊详情.png");

  // A group without a picture shows the group picture.
  makeGroup("HDQ10003", {"HDQ10001"});
  for (const auto& c : imClient().conversations()) {
    if (!c.isGroup()) continue;
    cell.setCellDataWithConversation(c);
    drain();
    EXPECT_EQ(cell.headView()->image()->name(), "群聊详情.png");
  }
}

// --- starting conversations ------------------------------------------------------

TEST_F(ConversationListTest, OneNameOpensASingleConversationBehindTheWaitBox) {
  auto list = openList();
  imScripts().holdNext(services::ImCall::GetConversation);
  list->_createConversation({"HDQ10002"});
  ASSERT_TRUE(haldren::ORVOAlertViewWait::ins().alertView());
  // The veil takes every touch meanwhile.
  EXPECT_FALSE(drive::tap(list->rightBarButton()));
  EXPECT_TRUE(list->addBgView()->isHidden());
  imScripts().releaseHeld();
  settle();
  EXPECT_FALSE(haldren::ORVOAlertViewWait::ins().alertView());
  auto screen = topAs<ORVOConversationViewController>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->conversationId(), "HDQ10002_1");
  EXPECT_EQ(screen->superViewController(), list);
}

TEST_F(ConversationListTest, StartingFailuresSayWhyAndStayOnTheList) {
  struct Case {
    std::vector<std::string> names;
    int failCode;  // 0: none scripted
    std::size_t groupLimit;
    std::string notice;
  };
  const Case cases[] = {
      {{"HDQ99999"}, 0, 10, "添加的用户不存在"},
      {{"HDQ10002", "HDQ10003"}, 0, 0, "创建群组数量达到上限！"},
      {{"HDQ10002", "HDQ99999"}, 0, 10, "创建群组失败！"},
      {{"HDQ10002", "HDQ10003"}, services::kImErrorGroupLimit, 10, "创建群组数量达到上限！"},
      {{"HDQ10002", "HDQ10003"}, services::kImErrorNotLoggedIn, 10, "创建群组失败！"},
  };
  auto list = openList();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice + " " + std::to_string(c.names.size()));
    imClient().service().setGroupLimit(c.groupLimit);
    if (c.failCode != 0) imScripts().failNext(services::ImCall::CreateGroup, c.failCode);
    list->_createConversation(c.names);
    settle();
    EXPECT_FALSE(haldren::ORVOAlertViewWait::ins().alertView());
    EXPECT_TRUE(drive::isShown(c.notice));
    EXPECT_EQ(top(), list);
    advance(2);
  }
}

TEST_F(ConversationListTest, SeveralNamesMakeANamelessGroupWhoseConversationOpens) {
  auto list = openList();
  int announced = 0;
  sys::NotificationCenter::standard().addObserver(this, haldren::kCreatGroupStateNotification,
                                                  [&](const sys::Notification&) { ++announced; });
  list->_createConversation({"HDQ10002", "HDQ10003"});
  settle();
  sys::NotificationCenter::standard().removeObserver(this);
  EXPECT_EQ(announced, 1);
  auto screen = topAs<ORVOConversationViewController>();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(screen->conversation());
  ASSERT_TRUE(screen->conversation()->isGroup());
  const auto group = imClient().service().group(screen->conversation()->targetId, "HDQ10001");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->name, "");
  EXPECT_EQ(group->description, "");
  EXPECT_EQ(group->owner, "HDQ10001");
  EXPECT_EQ(group->members.size(), 3u);
  EXPECT_EQ(screen->title(), "群聊(3)");
}

TEST_F(ConversationListTest, AGroupWhoseConversationCannotBeOpenedIsOnlyLoggedAndListedLater) {
  auto list = openList();
  const std::string group = makeGroup("HDQ10001", {"HDQ10002"});
  imScripts().failNext(services::ImCall::GetConversation, services::kImErrorNotLoggedIn);
  sys::NotificationCenter::standard().post(haldren::kCreatGroupStateNotification,
                                           {{"groupId", group}});
  settle();
  // The group was made: nothing says otherwise.
  EXPECT_FALSE(drive::isShown("创建群组失败！"));
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(list->view()));
  EXPECT_EQ(top(), list);
  list->getConversationList();
  ASSERT_TRUE(list->conversationArr());
  EXPECT_TRUE(
      std::any_of(list->conversationArr()->begin(), list->conversationArr()->end(),
                  [&](const services::ChatConversation& c) { return c.targetId == group; }));
}

TEST_F(ConversationListTest, ATypedNameGoesToTheServiceAsTyped) {
  auto list = openList();
  struct Case {
    std::string typed;
    std::string notice;  // "" when it opens
  };
  const Case cases[] = {
      {"", "请输入用户名"},
      // Anything typed is the service's to refuse: no name of its own.
      {"   ", "添加的用户不存在"},
      {"10002", "添加的用户不存在"},
      {"HDQ10002; drop", "添加的用户不存在"},
      {"HDQ99999", "添加的用户不存在"},
      {"  HDQ10002 ", "添加的用户不存在"},
      {"HDQ10002", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.typed + "'");
    const auto asked = imCalls().calls().size();
    list->openSingleConversationNamed(c.typed);
    settle();
    EXPECT_EQ(imCalls().calls().size() > asked, !c.typed.empty());
    if (c.notice.empty()) {
      auto screen = topAs<ORVOConversationViewController>();
      ASSERT_TRUE(screen);
      EXPECT_EQ(screen->conversationId(), "HDQ10002_1");
    } else {
      EXPECT_TRUE(drive::isShown(c.notice));
      EXPECT_EQ(top(), list);
    }
    advance(2);
  }
}

TEST_F(ConversationListTest, AFriendsProfileOpensHisSingleConversation) {
  auto list = openList();
  sys::NotificationCenter::standard().post(haldren::kSkipToSingleChatViewStateNotification,
                                           {{"userName", "HDQ10003"}});
  settle();
  auto screen = topAs<ORVOConversationViewController>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->conversationId(), "HDQ10003_1");
}

TEST_F(ConversationListTest, AfterTheMigrationTheListFollowsTheClientsEvents) {
  auto list = openList();
  receive("HDQ10002", "一");
  EXPECT_EQ(list->chatTableView()->numberOfRowsInSection(0), 0);  // loads on appearing only
  sys::NotificationCenter::standard().post("DBMigrateFinishNotification");
  EXPECT_EQ(list->chatTableView()->numberOfRowsInSection(0), 1);
  receive("HDQ10003", "二");
  EXPECT_EQ(list->chatTableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(badge(), "2");
}

// --- the wait box --------------------------------------------------------------------

TEST_F(ConversationListTest, TheWaitBoxBlocksTouchesOnceAndHidingTwiceIsHarmless) {
  auto list = openList();
  auto& wait = haldren::ORVOAlertViewWait::ins();
  wait.hidenAll();  // nothing shown: nothing happens
  EXPECT_FALSE(wait.alertView());
  wait.showInView();
  wait.showInView();  // replaces the first veil, never stacks a second
  auto window = drive::window();
  std::size_t veils = 0;
  for (const auto& view : window->subviews()) veils += view == wait.alertView() ? 1 : 0;
  EXPECT_EQ(veils, 1u);
  EXPECT_EQ(wait.alertView()->frame(), window->bounds());
  EXPECT_TRUE(drive::isShown("请稍后."));
  EXPECT_FALSE(drive::tap(list->rightBarButton()));
  wait.hidenAll();
  EXPECT_FALSE(drive::isShown("请稍后."));
  EXPECT_TRUE(drive::tap(list->rightBarButton()));
  haldren::ORVOAlertViewWait::click();
  EXPECT_FALSE(wait.alertView());
}

}  // namespace
