// Several members on one device: each one's history, media, shared message
// objects and listeners are his own, and a message the service hands over is
// kept whatever happens to the login in the same turn.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ImChatFixture.h"
#include "platform/ui/images/Image.h"

// A namespace of this file's own, so that its using-directives stay here when
// test files are compiled together.
namespace imonedevicetest {
namespace {

using namespace imchat;

// Bob's device is shared with Carol: a group message reaches Bob at once and
// waits for Carol, so both get it on this device under the same id.
class ImOneDeviceTest : public ImChatTest {
 protected:
  void SetUp() override {
    ImChatTest::SetUp();
    group = makeGroup(*alice, {"HDQ2", "HDQ3"});
    groupConversation = group.groupId + "_2";
  }

  ChatGroup group;
  std::string groupConversation;
};

TEST_F(ImOneDeviceTest, EachMemberKeepsHisOwnCopyOfAPictureBothReceivedUnderOneId) {
  const std::string png = ui::Image::filled({40, 30}, 10, 20, 30)->pngData();
  auto sent = ChatMessage::imageMessage(png);
  alice->sendMessage(groupConversation, sent);
  ASSERT_TRUE(settled(sent));
  sys::RunLoop::main().drain();
  auto bobsCopy = page(*bob, groupConversation, 0, 1).at(0);
  ASSERT_EQ(bobsCopy->imageData, png);

  logOut(*bob);
  logIn(*bob, "HDQ3", "pw3");
  auto carolsCopy = page(*bob, groupConversation, 0, 1).at(0);
  ASSERT_EQ(carolsCopy->messageId, bobsCopy->messageId) << "the case this test is about";
  EXPECT_NE(carolsCopy.get(), bobsCopy.get()) << "one shared object per member";
  bob->markPlayed(groupConversation, carolsCopy->messageId);
  EXPECT_EQ(bobsCopy->played, 0) << "Carol's change never reaches Bob's row";

  EXPECT_TRUE(bob->deleteMessage(groupConversation, carolsCopy->messageId));
  logOut(*bob);
  logIn(*bob, "HDQ2", "pw2");
  auto again = page(*bob, groupConversation, 0, 20);
  ASSERT_EQ(again.size(), 2u) << "the group's event and the picture";
  EXPECT_EQ(again[0]->messageId, bobsCopy->messageId);
  EXPECT_EQ(again[0]->imageData, png) << "Carol's delete left Bob's bytes alone";
  EXPECT_FALSE(again[0]->thumbnailData.empty());
}

TEST_F(ImOneDeviceTest, AListenerHearsOnlyTheMemberWhoRegisteredIt) {
  Recorder bobsScreen;
  bob->addDelegate(&bobsScreen, groupConversation);
  logOut(*bob);
  logIn(*bob, "HDQ3", "pw3");  // Carol gets what waited for her
  alice->sendMessage(groupConversation, ChatMessage::textMessage("给卡罗尔"));
  sys::RunLoop::main().drain();
  EXPECT_EQ(page(*bob, groupConversation, 0, 1).at(0)->text, "给卡罗尔");
  EXPECT_TRUE(bobsScreen.received.empty()) << "Bob's screen never shows Carol's messages";
  EXPECT_EQ(bob->conversationDelegateCount(groupConversation), 0u);

  Recorder carolsScreen;
  bob->addDelegate(&carolsScreen, groupConversation);
  alice->sendMessage(groupConversation, ChatMessage::textMessage("再来"));
  sys::RunLoop::main().drain();
  ASSERT_EQ(carolsScreen.received.size(), 1u);
  EXPECT_TRUE(bobsScreen.received.empty());

  // Removing a registration ends it whoever is logged in now.
  bob->removeDelegate(&bobsScreen, groupConversation);
  bob->removeDelegate(&carolsScreen, groupConversation);
  logOut(*bob);
  logIn(*bob, "HDQ2", "pw2");
  EXPECT_EQ(bob->conversationDelegateCount(groupConversation), 0u);
}

TEST_F(ImOneDeviceTest, AMessageHandedOverInTheTurnOfALogoutIsInTheHistoryAtTheNextLogin) {
  Recorder bobsScreen;
  bob->addDelegate(&bobsScreen, "HDQ1_1");
  open(*alice, 1, "HDQ2");
  alice->sendMessage("HDQ2_1", ChatMessage::textMessage("赶在退出前"));
  bob->logout(nullptr);  // same turn: the message's events are still to come
  sys::RunLoop::main().drain();
  EXPECT_TRUE(bobsScreen.received.empty()) << "no events for a member who left";
  EXPECT_EQ(service->waitingCount("HDQ2"), 0u) << "handed over once, not kept twice";

  logIn(*bob, "HDQ2", "pw2");
  auto history = page(*bob, "HDQ1_1", 0, 20);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->text, "赶在退出前");
  ASSERT_TRUE(bob->conversation("HDQ1_1"));
  EXPECT_EQ(bob->conversation("HDQ1_1")->unreadCount, 1);
  bob->removeDelegate(&bobsScreen, "HDQ1_1");
}

// What the service hands over under an id the member's history already holds
// (ids of a service that started counting again): a repeat of the stored
// message adds nothing; another message is kept beside it, never over it.
TEST_F(ImOneDeviceTest, AnIdTheHistoryHoldsNeverReplacesItsMessage) {
  open(*alice, 1, "HDQ2");
  auto first = ChatMessage::textMessage("第一条");
  alice->sendMessage("HDQ2_1", first);
  sys::RunLoop::main().drain();
  auto stored = page(*bob, "HDQ1_1", 0, 1).at(0);

  ChatMessage repeat = *stored;
  bob->deliver(repeat);
  ChatMessage other = *stored;
  other.text = "重启后的另一条";
  other.timestamp += 60;
  bob->deliver(other);
  sys::RunLoop::main().drain();

  auto history = page(*bob, "HDQ1_1", 0, 20);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]->text, "重启后的另一条");
  EXPECT_NE(history[0]->messageId, stored->messageId);
  EXPECT_EQ(history[1]->messageId, stored->messageId);
  EXPECT_EQ(history[1]->text, "第一条") << "the stored message stays as it was";
  EXPECT_EQ(bob->conversation("HDQ1_1")->unreadCount, 2) << "the repeat is not new";
  EXPECT_TRUE(logHolds("already names a message"));
}

TEST_F(ImOneDeviceTest, AListenerRegisteredBeforeALoginHearsTheMemberWhoLogsIn) {
  logOut(*bob);
  Recorder early;
  bob->addDelegate(&early, "HDQ1_1");
  logIn(*bob, "HDQ2", "pw2");
  open(*alice, 1, "HDQ2");
  alice->sendMessage("HDQ2_1", ChatMessage::textMessage("早到的监听"));
  sys::RunLoop::main().drain();
  ASSERT_EQ(early.received.size(), 1u);
  EXPECT_EQ(bob->conversationDelegateCount("HDQ1_1"), 1u);
  bob->removeDelegate(&early, "HDQ1_1");
}

}  // namespace
}  // namespace imonedevicetest
