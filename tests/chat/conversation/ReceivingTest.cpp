// Receiving on an open conversation: messages of another client arriving
// once each with their time rows, messages that are not the screen's left
// out, receive errors and events as rows, and the send results: the row laid
// out again, a failure mark with its notice, and the resend that ends done.
#include <gtest/gtest.h>

#include <algorithm>

#include "chat/ConversationFixture.h"
#include "chat/conversation/ORVOToolBar.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imwire/ImError.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/views/Animation.h"

namespace {

using chattest::kMe;
using chattest::kPartner;
using haldren::ORVOConversationViewController;
using services::ChatContentKind;
using services::ChatMessage;
using services::ChatMessagePtr;

// Fixture whose helper builds messages as the client would deliver them. Each message's text is
// its id, so texts() lists ids directly.
class ReceivingTest : public chattest::ConversationFixture {
 protected:
  // A message of the single conversation with the partner, as the client
  // hands it over.
  static ChatMessagePtr fromPartner(const std::string& id, ChatContentKind kind,
                                    const std::string& target = kPartner) {
    // Defaults: received, done, stamped now, targeted at the partner, and sent by the partner;
    // callers override single fields.
    auto m = std::make_shared<ChatMessage>();
    m->messageId = id;
    m->contentKind = kind;
    m->received = true;
    m->status = services::kChatStatusDone;
    m->timestamp = static_cast<std::int64_t>(sys::CalendarClock::now());
    m->targetId = target;
    m->text = id;
    m->sender = services::ChatUser{};
    m->sender->userName = kPartner;
    return m;
  }
};

TEST_F(ReceivingTest, AMessageFromAnotherClientAppearsOnceWithItsTimeRowWhenDue) {
  auto screen = open(single());
  // Receiving only queues the row; it appears after the turn settles, together with a time row
  // before the first message.
  ASSERT_TRUE(im().receiveText(kPartner, "一"));
  // Added after the turn that delivered it.
  EXPECT_TRUE(texts(*screen).empty());
  settle();
  EXPECT_EQ(rows(*screen), (std::vector<std::string>{"time", "一"}));
  // Sixty seconds apart gives no new time row. The next gap of 121 seconds does, before 三.
  ui::testing::advance(60);
  ASSERT_TRUE(im().receiveText(kPartner, "二"));
  settle();
  ui::testing::advance(121);
  ASSERT_TRUE(im().receiveText(kPartner, "三"));
  settle();
  EXPECT_EQ(rows(*screen), (std::vector<std::string>{"time", "一", "二", "time", "三"}));

  // The same message handed over again adds nothing.
  auto again = history(single().conversationId()).front();
  screen->onReceiveMessage(again, std::nullopt);
  settle();
  EXPECT_EQ(texts(*screen), (std::vector<std::string>{"一", "二", "三"}));
}

TEST_F(ReceivingTest, MessagesThatAreNotTheScreensGiveNoRow) {
  auto screen = open(single());
  // Cases: a custom kind, another partner's text, a group message and a null pointer. Each also
  // goes through onMediaDownloadFailed, and none of them adds a row.
  const struct {
    const char* what;
    ChatMessagePtr message;
  } cases[] = {
      {"custom", fromPartner("c1", ChatContentKind::Custom)},
      {"another partner", fromPartner("o1", ChatContentKind::Text, "HDQ10003")},
      {"a group",
       [] {
         auto m = fromPartner("g1", ChatContentKind::Text);
         m->conversationKind = services::kConversationGroup;
         return m;
       }()},
      {"nothing", nullptr},
  };
  for (const auto& c : cases) {
    screen->onReceiveMessage(c.message, std::nullopt);
    screen->onMediaDownloadFailed(c.message);
    settle();
    EXPECT_TRUE(rows(*screen).empty()) << c.what;
  }
  // A message of the screen's own partner does.
  screen->onReceiveMessage(fromPartner("t1", ChatContentKind::Text), std::nullopt);
  settle();
  EXPECT_EQ(texts(*screen), std::vector<std::string>{"t1"});
}

TEST_F(ReceivingTest, AGroupTakesOnlyItsOwnGroupsMessages) {
  services::ChatConversation group;
  group.kind = services::kConversationGroup;
  group.targetId = "G1";
  services::ChatUser me, partner;
  me.userName = kMe;
  partner.userName = kPartner;
  group.targetGroup = services::ChatGroup{"G1", "聊天", "", kPartner, {me, partner}, true};
  auto screen = open(group);
  // Both messages target "G1" and differ only in targetGroup's id, so the stray one is dropped
  // because of that id.
  auto of = [](const std::string& id, const std::string& groupId) {
    auto m = fromPartner(id, ChatContentKind::Text, "G1");
    m->conversationKind = services::kConversationGroup;
    m->targetGroup = services::ChatGroup{groupId, "", "", kPartner, {}, true};
    return m;
  };
  screen->onReceiveMessage(of("mine", "G1"), std::nullopt);
  screen->onReceiveMessage(of("stray", "G2"), std::nullopt);
  settle();
  EXPECT_EQ(texts(*screen), std::vector<std::string>{"mine"});

  // Removed from the group: the details button goes, the event shows.
  auto removed = of("removed", "G1");
  // A removal event that leaves isMember false hides the details button and still adds its event
  // row.
  removed->contentKind = ChatContentKind::Event;
  removed->eventType = services::kChatEventMemberRemoved;
  removed->eventDescription = "你被移出群聊";
  removed->targetGroup->isMember = false;
  EXPECT_FALSE(screen->rightBtn()->isHidden());
  screen->onReceiveMessage(removed, std::nullopt);
  settle();
  EXPECT_TRUE(screen->rightBtn()->isHidden());
  EXPECT_EQ(rows(*screen).back(), "kind5");
}

TEST_F(ReceivingTest, AReceiveErrorIsARowOfItsOwn) {
  auto screen = open(single());
  // A receive error with no message becomes an "error" row at once, without a settle, and its row
  // is 49 high.
  screen->onReceiveMessage(nullptr, services::ImError{864002, "lost"});
  screen->onReceiveMessage(nullptr, services::ImError{864003, "crc"});
  EXPECT_EQ(rows(*screen), (std::vector<std::string>{"error", "error"}));
  auto table = screen->messageTableView();
  EXPECT_EQ(screen->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0)), 49.0);
}

TEST_F(ReceivingTest, AFailedDownloadLaysItsRowOutAgainInsteadOfAddingOne) {
  ASSERT_TRUE(im().receiveImage(kPartner, ui::Image::filled({90, 90}, 1, 2, 3)->pngData()));
  drain();
  auto screen = open(single());
  ASSERT_EQ(texts(*screen), std::vector<std::string>{"image"});
  // The last row holds the received picture; its status is forced to failed before the failure is
  // reported.
  auto message = screen->modelAt(static_cast<long>(rows(*screen).size()) - 1)->message();
  message->status = services::kChatStatusDownloadFailed;
  screen->onMediaDownloadFailed(message);
  settle();
  EXPECT_EQ(texts(*screen), std::vector<std::string>{"image"});
  const long row = static_cast<long>(rows(*screen).size()) - 1;
  // The same row is laid out again, now 59 high, instead of a second row being added.
  EXPECT_EQ(
      screen->heightForRowAtIndexPath(*screen->messageTableView(), ui::IndexPath::forRow(row, 0)),
      59.0);
  // One not shown yet comes as a new row.
  auto other = fromPartner("late", ChatContentKind::Image);
  other->status = services::kChatStatusDownloadFailed;
  screen->onMediaDownloadFailed(other);
  settle();
  EXPECT_EQ(texts(*screen), (std::vector<std::string>{"image", "image"}));
}

TEST_F(ReceivingTest, AFailedSendShowsTheMarkAndTheNoticeAndTheResendEndsDone) {
  auto screen = open(single());
  const struct {
    int code;
    const char* notice;
  } cases[] = {{services::kImErrorNotLoggedIn, "用户没有登录"}, {123, "the service said no"}};
  for (const auto& c : cases) {
    imScripts().failNext(services::ImCall::SendMessage, c.code, "the service said no");
    auto field = screen->toolBar()->textView();
    ASSERT_TRUE(ui::testing::type(field, "失败" + std::to_string(c.code)));
    ui::testing::pressReturn(field);
    settle();
    EXPECT_TRUE(ui::testing::isShown(c.notice)) << c.code;
    ui::testing::advance(2);
    settle();
  }
  // The last row is the second text, which failed along with the first.
  const long row = static_cast<long>(rows(*screen).size()) - 1;
  auto cell = cellAt(*screen, row);
  ASSERT_TRUE(cell);
  auto message = cell->model()->message();
  EXPECT_EQ(message->status, services::kChatStatusFailed);
  EXPECT_FALSE(cell->sendFailView()->isHidden());
  EXPECT_FALSE(cell->circleView()->isAnimating());

  // The resend ends done. The row is still found by the message's id, and its mark is hidden.
  ASSERT_TRUE(ui::testing::tap(cell->sendFailView()));
  ASSERT_TRUE(ui::testing::tapAlertButton("确定"));
  settle();
  EXPECT_EQ(message->status, services::kChatStatusDone);
  // The row answers to the message's id and was laid out again: no mark.
  ASSERT_TRUE(screen->modelFor(haldren::ChatRowKey::message(message->messageId)));
  EXPECT_TRUE(cell->sendFailView()->isHidden());
  EXPECT_EQ(texts(*screen).size(), 2u);
}

// Swapping to a group adds a tap recogniser, giving two on the view. A tap on the list must still
// lower the input area only once, counted as one animation of 0.3 s.
TEST_F(ReceivingTest, ASwapToAGroupListensThereAndItsSecondTapRecogniserActsOnce) {
  auto screen = open(single());
  services::ChatConversation group;
  group.kind = services::kConversationGroup;
  group.targetId = "G7";
  group.targetGroup = services::ChatGroup{"G7", "新群", "", kMe, {}, true};
  screen->changeConversation(group);
  settle();
  std::size_t taps = 0;
  for (const auto& g : screen->view()->gestureRecognizers()) taps += g->kind() == "Tap";
  EXPECT_EQ(taps, 2u) << "the set-up of the swap adds one";
  // A tap on the list lowers the input area once.
  ui::Animations::clearLog();
  ASSERT_TRUE(ui::testing::tap(screen->messageTableView()));
  settle();
  const auto& log = ui::Animations::log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const ui::AnimationRecord& r) { return r.duration == 0.3; }),
            1);
  // The group's messages come; the partner's single conversation's do not.
  auto inGroup = fromPartner("in group", ChatContentKind::Text, "G7");
  inGroup->conversationKind = services::kConversationGroup;
  screen->onReceiveMessage(inGroup, std::nullopt);
  screen->onReceiveMessage(fromPartner("single", ChatContentKind::Text), std::nullopt);
  settle();
  EXPECT_EQ(texts(*screen), std::vector<std::string>{"in group"});
}

TEST_F(ReceivingTest, ADeleteTakesTheIdItIsGivenShownOrNot) {
  // Of 21 texts the first page starts at m1, so the oldest is in the store but not on screen.
  receiveTexts(21);
  const auto conversation = single();
  auto screen = open(conversation);
  ASSERT_EQ(texts(*screen).front(), "m1") << "the oldest is not shown yet";
  const auto stored = history(conversation.conversationId());
  const std::string oldest = stored.back()->messageId, newest = stored.front()->messageId;
  auto post = [](const std::string& id) {
    sys::Value info = sys::Value::object();
    info["messageId"] = id;
    sys::NotificationCenter::standard().post(haldren::kDeleteMessageNotification, info);
    settle();
  };
  // The delete notice removes the oldest message from the store even though no row shows it, and
  // the 20 shown rows stay.
  post(oldest);
  EXPECT_FALSE(im().messageById(conversation.conversationId(), oldest));
  EXPECT_EQ(texts(*screen).size(), 20u);
  // Deleting the newest takes its row too, leaving m19 last.
  post(newest);
  EXPECT_FALSE(im().messageById(conversation.conversationId(), newest));
  EXPECT_EQ(texts(*screen).back(), "m19");
}

TEST_F(ReceivingTest, AnAvatarOpensAPageOnlyForAMembersIMName) {
  const struct {
    const char* name;
    std::optional<std::int64_t> shareId;
  } cases[] = {{"HDQ1024", 1024},
               {"HDQ4294967297", 4294967297},  // past 32 bits, kept whole
               {"HDQ", std::nullopt},
               {"HDQ12ab", std::nullopt},
               {"HDQ-5", std::nullopt},
               {"admin", std::nullopt},
               {"HDQ99999999999999999999", std::nullopt}};
  for (const auto& c : cases) {
    auto screen = open(single());
    screen->goToUserPage(c.name);
    settle();
    auto page = topPage();
    if (!c.shareId) {
      EXPECT_FALSE(page) << c.name;
      continue;
    }
    ASSERT_TRUE(page) << c.name;
    EXPECT_EQ(page->openedClass(), "ProfileViewController");
    EXPECT_EQ(page->properties()["shareId"].get<std::int64_t>(), *c.shareId) << c.name;
    navigation_->popViewController(false);
    settle();
  }
}

TEST_F(ReceivingTest, SortingKeepsMessagesOfOneSecondInTheirOrder) {
  auto at = [](const std::string& id, std::int64_t t) {
    auto m = fromPartner(id, ChatContentKind::Text);
    m->timestamp = t;
    return m;
  };
  // b1 and b2 share a second and keep their input order, while the others are ordered by
  // timestamp.
  const auto sorted = ORVOConversationViewController::sortMessage(
      {at("c", 30), at("a", 10), at("b1", 20), at("b2", 20)});
  std::vector<std::string> ids;
  for (const auto& m : sorted) ids.push_back(m->messageId);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b1", "b2", "c"}));
}

TEST_F(ReceivingTest, TheLogoutAnswerLeavesTheScreenAndLogsOutOfTheService) {
  auto screen = open(single());
  sys::UserDefaults::standard().setString("userName", kMe);
  auto alert = std::make_shared<ui::AlertView>("", "", nullptr, "取消");
  // Button 1 changes nothing. Button 0 logs out, leaves the screen and removes the stored user
  // name.
  screen->alertViewClickedButton(*alert, 1);
  settle();
  EXPECT_TRUE(im().isLoggedIn());
  EXPECT_EQ(navigation_->topViewController(), screen);
  screen->alertViewClickedButton(*alert, 0);
  settle();
  EXPECT_FALSE(im().isLoggedIn());
  EXPECT_NE(navigation_->topViewController(), screen);
  EXPECT_FALSE(sys::UserDefaults::standard().objectForKey("userName").has_value());
}

}  // namespace
