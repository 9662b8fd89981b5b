/*
 * Tests the local IM client end to end over one in-process service. They cover text delivery and
 * history after a restart, unread counts, held and refused sends through Alice's scripted server,
 * and calls released after their device is gone. They also cover paging, delivery to a member who
 * logs in later, history kept per user, group rules and refusals, moving a listener, the receive
 * verbs and picture thumbnails. Each test starts from the fixture with three accounts and Alice
 * and Bob logged in. It drains the main run loop after acting, because answers and events are
 * delivered there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ImChatFixture.h"
#include "platform/ui/images/Image.h"

// A namespace of this file's own, so that its using-directives stay here when
// test files are compiled together.
namespace imchattest {
namespace {

using namespace imchat;

TEST_F(ImChatTest, ATextReachesTheOtherDeviceOnTheLoopAndStaysInItsHistoryAfterARestart) {
  auto toBob = open(*alice, 1, "HDQ2");
  Recorder bobAll;
  bob->addDelegate(&bobAll);
  Recorder bobConversation;
  bob->addDelegate(&bobConversation, "HDQ1_1");

  auto message = ChatMessage::textMessage("你好 \"bob\"");
  alice->sendMessage(toBob.conversationId(), message);
  // Checked before draining: delivery is queued on the loop, so Bob has heard nothing yet. The
  // text send's own status is already done at this point.
  EXPECT_TRUE(bobConversation.received.empty()) << "events never arrive inside the call";
  EXPECT_EQ(message->status, services::kChatStatusDone);
  sys::RunLoop::main().drain();

  ASSERT_EQ(bobConversation.received.size(), 1u);
  const ChatMessage& got = *bobConversation.received[0];
  EXPECT_EQ(got.text, "你好 \"bob\"");
  EXPECT_TRUE(got.received);
  ASSERT_TRUE(got.sender.has_value());
  EXPECT_EQ(got.sender->userName, "HDQ1");
  // Bob files the message under Alice's id, which is why his conversation id is "HDQ1_1".
  EXPECT_EQ(got.targetId, "HDQ1") << "the receiver files it under the sender";
  EXPECT_GE(bobAll.conversationChanges, 1);
  bob->removeDelegate(&bobAll);
  bob->removeDelegate(&bobConversation, "HDQ1_1");

  // A restart of Bob's device: a new client on the same history file.
  bob.reset();
  // A new client on the same history file logs in again and must find the same message with the
  // same id.
  bob = device("bob.db", "HDQ2", "pw2");
  auto history = page(*bob, "HDQ1_1", 0, 20);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->text, "你好 \"bob\"");
  EXPECT_EQ(history[0]->messageId, got.messageId);
  auto sentHistory = page(*alice, toBob.conversationId(), 0, 20);
  ASSERT_EQ(sentHistory.size(), 1u);
  // Compares pointers: the sender's page returns the very object that was sent.
  EXPECT_EQ(sentHistory[0], message) << "the sender's rows hold the one shared message";
}

TEST_F(ImChatTest, UnreadCountRisesWithEachReceivedMessageAndClears) {
  auto toBob = open(*alice, 1, "HDQ2");
  // Three sends before a single drain; Bob's unread count goes up once for each.
  for (int i = 0; i < 3; ++i)
    alice->sendMessage(toBob.conversationId(), ChatMessage::textMessage("x"));
  sys::RunLoop::main().drain();
  auto conversation = bob->conversation("HDQ1_1");
  ASSERT_TRUE(conversation.has_value());
  EXPECT_EQ(conversation->unreadCount, 3);
  ASSERT_TRUE(conversation->latestMessage);
  EXPECT_EQ(conversation->latestMessage->text, "x");
  bob->clearUnreadCount("HDQ1_1");
  EXPECT_EQ(bob->conversation("HDQ1_1")->unreadCount, 0);
  // Alice's own messages never raise her unread count.
  EXPECT_EQ(alice->conversation(toBob.conversationId())->unreadCount, 0)
      << "own messages are never unread";
}

TEST_F(ImChatTest, AHeldSendStaysSendingUntilReleasedAndAFailedOneIsMarkedFailed) {
  auto toBob = open(*alice, 1, "HDQ2");
  Recorder listener;
  alice->addDelegate(&listener, toBob.conversationId());

  // `holdNext` keeps the next send at the scripted server until `releaseHeld`. Until then the
  // status stays sending, there is no sent event, and Bob's history stays empty.
  aliceScripts->holdNext(ImCall::SendMessage);
  auto held = ChatMessage::textMessage("held");
  alice->sendMessage(toBob.conversationId(), held);
  sys::RunLoop::main().drain();
  EXPECT_EQ(held->status, services::kChatStatusSending);
  EXPECT_TRUE(listener.sent.empty());
  EXPECT_EQ(page(*bob, "HDQ1_1", 0, 20).size(), 0u);
  aliceScripts->releaseHeld();
  sys::RunLoop::main().drain();
  EXPECT_EQ(held->status, services::kChatStatusDone);
  ASSERT_EQ(listener.sent.size(), 1u);
  // Each sent entry pairs the message with an optional error, and an empty error means the send
  // succeeded.
  EXPECT_FALSE(listener.sent[0].second);

  // `failNext` makes the next send fail with 500 "network". The second sent entry carries that
  // code.
  aliceScripts->failNext(ImCall::SendMessage, 500, "network");
  auto failed = ChatMessage::textMessage("lost");
  alice->sendMessage(toBob.conversationId(), failed);
  sys::RunLoop::main().drain();
  EXPECT_TRUE(services::isFailedStatus(failed->status));
  ASSERT_EQ(listener.sent.size(), 2u);
  ASSERT_TRUE(listener.sent[1].second);
  EXPECT_EQ(listener.sent[1].second->code, 500);
  // The failure is in the history too.
  EXPECT_TRUE(services::isFailedStatus(page(*alice, toBob.conversationId(), 0, 1)[0]->status));
  alice->removeDelegate(&listener, toBob.conversationId());
}

// The server standing in for the service may outlive the device whose call
// it holds: the call, released then, does nothing and answers nobody.
TEST_F(ImChatTest, ACallReleasedAfterItsDeviceIsGoneDoesNothing) {
  // Two calls are held at once, a send and a fetch, before the device goes away.
  const ChatConversation toBob = open(*alice, services::kConversationSingle, "HDQ2");
  aliceScripts->holdNext(ImCall::SendMessage);
  alice->sendMessage(toBob.conversationId(), ChatMessage::textMessage("held"));
  aliceScripts->holdNext(ImCall::FetchMessages);
  bool answered = false;
  alice->fetchMessages(
      toBob.conversationId(), 0, 20,
      [&](const std::vector<ChatMessagePtr>&, const std::optional<ImError>&) { answered = true; });
  sys::RunLoop::main().drain();
  ASSERT_EQ(aliceScripts->heldCount(), 2u);

  // The server still holds both calls after Alice's client is destroyed. Releasing them now must
  // neither run the fetch's callback nor deliver the message.
  alice.reset();
  aliceScripts->releaseHeld();
  sys::RunLoop::main().drain();
  EXPECT_FALSE(answered);
  EXPECT_EQ(page(*bob, "HDQ1_1", 0, 20).size(), 0u) << "the held message never went out";
}

TEST_F(ImChatTest, PagesComeNewestFirstFromAnOffset) {
  auto toBob = open(*alice, 1, "HDQ2");
  // Sends 25 texts, "0" to "24", in order.
  for (int i = 0; i < 25; ++i) {
    alice->sendMessage(toBob.conversationId(), ChatMessage::textMessage(std::to_string(i)));
  }
  sys::RunLoop::main().drain();
  // Newest first: offset 0 with limit 20 gives "24" down to "5", and offset 20 gives the last
  // five, ending with "0".
  auto first = page(*alice, toBob.conversationId(), 0, 20);
  ASSERT_EQ(first.size(), 20u);
  EXPECT_EQ(first.front()->text, "24");
  EXPECT_EQ(first.back()->text, "5");
  auto rest = page(*alice, toBob.conversationId(), 20, 20);
  ASSERT_EQ(rest.size(), 5u);
  EXPECT_EQ(rest.back()->text, "0");
  // After the newest is deleted, "23" comes first.
  EXPECT_TRUE(alice->deleteMessage(toBob.conversationId(), first.front()->messageId));
  EXPECT_EQ(page(*alice, toBob.conversationId(), 0, 1)[0]->text, "23");
  alice->deleteAllMessages(toBob.conversationId());
  EXPECT_TRUE(page(*alice, toBob.conversationId(), 0, 20).empty());
}

TEST_F(ImChatTest, AMessageForAMemberWithoutADeviceWaitsUntilTheyLogIn) {
  auto toCarol = open(*alice, 1, "HDQ3");
  // Carol has no device yet, so the service keeps the message waiting for her. Her login delivers
  // it and empties the queue.
  alice->sendMessage(toCarol.conversationId(), ChatMessage::textMessage("later"));
  sys::RunLoop::main().drain();
  EXPECT_EQ(service->waitingCount("HDQ3"), 1u);
  auto carol = device("carol.db", "HDQ3", "pw3");
  sys::RunLoop::main().drain();
  EXPECT_EQ(service->waitingCount("HDQ3"), 0u);
  auto history = page(*carol, "HDQ1_1", 0, 20);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->text, "later");
}

TEST_F(ImChatTest, MembersOnOneDeviceSeeOnlyTheirOwnHistory) {
  open(*alice, 1, "HDQ2");
  alice->sendMessage("HDQ2_1", ChatMessage::textMessage("mine"));
  sys::RunLoop::main().drain();
  // The same client logs in as HDQ3 and must see neither the conversations nor the history that
  // HDQ1 made on it.
  alice->login("HDQ3", "pw3", nullptr);
  sys::RunLoop::main().drain();
  EXPECT_TRUE(alice->conversations().empty());
  EXPECT_TRUE(page(*alice, "HDQ2_1", 0, 20).empty());
}

TEST_F(ImChatTest, GroupsTellTheirMembersAndStopAtTheOwnersLimit) {
  Recorder bobAll;
  bob->addDelegate(&bobAll);
  std::optional<ChatGroup> group;
  std::optional<ImError> error;
  auto record = [&](const std::optional<ChatGroup>& g, const std::optional<ImError>& e) {
    group = g;
    error = e;
  };
  // The owner counts as a member, so creating with Bob alone gives two members.
  alice->createGroup("投资小组", "", {"HDQ2"}, record);
  sys::RunLoop::main().drain();
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(group->owner, "HDQ1");
  ASSERT_EQ(group->members.size(), 2u);
  EXPECT_TRUE(group->isMember);
  ASSERT_FALSE(bobAll.groups.empty());
  auto events = page(*bob, group->groupId + "_2", 0, 20);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->contentKind, ChatContentKind::Event);
  EXPECT_EQ(events[0]->eventType, services::kChatEventMemberAdded);

  // A group message reaches every member but the sender.
  alice->sendMessage(group->groupId + "_2", ChatMessage::textMessage("大家好"));
  sys::RunLoop::main().drain();
  EXPECT_EQ(page(*bob, group->groupId + "_2", 0, 1)[0]->text, "大家好");

  // Only the owner removes members; a member can leave.
  std::optional<ChatGroup> afterRemove;
  std::optional<ImError> removeError;
  // Bob is a member but not the owner, so removing Alice is refused.
  bob->removeGroupMembers(group->groupId, {"HDQ1"},
                          [&](const std::optional<ChatGroup>& g, const std::optional<ImError>& e) {
                            afterRemove = g;
                            removeError = e;
                          });
  sys::RunLoop::main().drain();
  ASSERT_TRUE(removeError.has_value());
  EXPECT_EQ(removeError->code, services::kImErrorNotGroupOwner);

  // Alice already owns one group, so with a limit of 1 the next creation is refused with 808003
  // and no group.
  service->setGroupLimit(1);
  group.reset();
  error.reset();
  alice->createGroup("second", "", {}, record);
  sys::RunLoop::main().drain();
  EXPECT_FALSE(group.has_value());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, 808003);
  bob->removeDelegate(&bobAll);
}

TEST_F(ImChatTest, AMemberWhoLeftTheGroupIsRefusedWith865004) {
  std::optional<ChatGroup> group;
  alice->createGroup("小组", "", {"HDQ2"}, [&](const auto& made, const auto&) { group = made; });
  sys::RunLoop::main().drain();
  ASSERT_TRUE(group);
  const std::string id = group->groupId + "_2";
  open(*bob, 2, group->groupId);
  // `left` starts as a non-empty error, so the `ASSERT_FALSE` below also proves that the callback
  // ran.
  std::optional<ImError> left = ImError{};
  bob->leaveGroup(group->groupId, [&](const std::optional<ImError>& error) { left = error; });
  sys::RunLoop::main().drain();
  ASSERT_FALSE(left);

  Recorder bobs;
  bob->addDelegate(&bobs, id);
  auto late = ChatMessage::textMessage("还在吗");
  // A send after leaving is refused through the listener's sent entry with 865004, and the message
  // ends failed.
  bob->sendMessage(id, late);
  sys::RunLoop::main().drain();
  ASSERT_EQ(bobs.sent.size(), 1u);
  ASSERT_TRUE(bobs.sent[0].second);
  EXPECT_EQ(bobs.sent[0].second->code, 865004);
  EXPECT_EQ(late->status, services::kChatStatusFailed);
  std::optional<ImError> rename;
  bob->updateGroup(group->groupId, "改名", "",
                   [&](const auto&, const auto& error) { rename = error; });
  sys::RunLoop::main().drain();
  ASSERT_TRUE(rename);
  EXPECT_EQ(rename->code, 865004);
  bob->removeDelegate(&bobs, id);
}

// Someone outside a group cannot bring himself or anyone else into it: the
// group keeps its members and nobody hears of a change.
TEST_F(ImChatTest, ANonMemberCannotAddMembersToAGroup) {
  ChatGroup group = makeGroup(*alice, {"HDQ2"});
  auto carol = device("carol.db", "HDQ3", "pw3");
  Recorder carolAll;
  Recorder bobAll;
  carol->addDelegate(&carolAll);
  bob->addDelegate(&bobAll);
  // Two tries, Carol alone and then Alice with Carol. Carol is not in the group, so both are
  // refused with 865004.
  for (const std::vector<std::string>& added :
       {std::vector<std::string>{"HDQ3"}, std::vector<std::string>{"HDQ1", "HDQ3"}}) {
    SCOPED_TRACE(added.size());
    std::optional<ImError> refusal;
    bool answered = false;
    carol->addGroupMembers(group.groupId, added, [&](const auto&, const auto& error) {
      refusal = error;
      answered = true;
    });
    sys::RunLoop::main().drain();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, 865004);
  }
  std::optional<ChatGroup> seen;
  alice->fetchGroup(group.groupId, [&](const auto& g, const auto&) { seen = g; });
  sys::RunLoop::main().drain();
  ASSERT_TRUE(seen);
  std::vector<std::string> members;
  for (const auto& member : seen->members) members.push_back(member.userName);
  // The group as Alice sees it is unchanged: owner first, then Bob.
  EXPECT_EQ(members, (std::vector<std::string>{"HDQ1", "HDQ2"}));
  EXPECT_TRUE(carolAll.groups.empty());
  EXPECT_TRUE(bobAll.groups.empty());
  // The only row in Bob's group conversation is the creation event.
  EXPECT_EQ(page(*bob, group.groupId + "_2", 0, 20).size(), 1u) << "the creation alone";
  bob->removeDelegate(&bobAll);
  carol->removeDelegate(&carolAll);
}

TEST_F(ImChatTest, AListenerMovesFromOneConversationToAnother) {
  open(*bob, 1, "HDQ1");
  Recorder listener;
  bob->addDelegate(&listener, "HDQ1_1");
  // The listener moves to "g9_2", a conversation that was never opened, and leaves "HDQ1_1" with
  // no listeners.
  bob->moveDelegate(&listener, "HDQ1_1", "g9_2");
  EXPECT_EQ(bob->conversationDelegateCount("HDQ1_1"), 0u);
  EXPECT_EQ(bob->conversationDelegateCount("g9_2"), 1u);
  // Alice's message reaches Bob's "HDQ1_1", but the moved listener must no longer hear it.
  alice->getConversation(1, "HDQ2", nullptr);
  alice->sendMessage("HDQ2_1", ChatMessage::textMessage("moved"));
  sys::RunLoop::main().drain();
  EXPECT_TRUE(listener.received.empty());
  bob->removeDelegate(&listener, "g9_2");
}

TEST_F(ImChatTest, TheFrontEndsReceiveVerbsDeliverTextPictureAndVoiceFromAnotherMember) {
  // The receive verbs inject messages from HDQ7, which is not one of the fixture's accounts. They
  // are filed under "HDQ7_1".
  EXPECT_TRUE(bob->receiveText("HDQ7", "hi"));
  EXPECT_TRUE(bob->receiveImage("HDQ7", "PNGDATA"));
  EXPECT_TRUE(bob->receiveVoice("HDQ7", 3));
  sys::RunLoop::main().drain();
  auto history = page(*bob, "HDQ7_1", 0, 20);
  ASSERT_EQ(history.size(), 3u);
  // Newest first, so the voice, received last, is at index 0.
  EXPECT_EQ(history[0]->contentKind, ChatContentKind::Voice);
  EXPECT_EQ(history[0]->voiceDuration, 3);
  // A 3-second voice holds 44 + 3 × 8000 = 24044 bytes.
  EXPECT_EQ(history[0]->voiceData.size(), 44u + 3 * 8000) << "media survive in the history";
  EXPECT_EQ(history[1]->imageData, "PNGDATA");
  EXPECT_EQ(history[2]->text, "hi");
  // Bob is HDQ2, so a message from HDQ2 is refused.
  EXPECT_FALSE(bob->receiveText("HDQ2", "self")) << "nobody receives from themselves";
}

// The service keeps a thumbnail of every picture it carries: the picture
// fitted into 200 pixels on its longer side, never enlarged. The sender's own
// row has it too; data that is no picture has none and the row falls back on
// the data itself.
TEST_F(ImChatTest, PicturesTravelWithAThumbnailFittedInto200Pixels) {
  struct Case {
    int width, height;
    int thumbWidth, thumbHeight;
  };
  // The longer side is fitted to 200. 800×400 scales by 0.25 to 200×100. 300×900 scales by
  // 200/900, so 300 becomes 66.7, rounded to 67. 50×30 is already smaller and stays as it is.
  const Case cases[] = {{800, 400, 200, 100}, {300, 900, 67, 200}, {50, 30, 50, 30}};
  auto toBob = open(*alice, 1, "HDQ2");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string png =
        ui::Image::filled({double(c.width), double(c.height)}, 200, 40, 40)->pngData();
    auto sent = ChatMessage::imageMessage(png);
    alice->sendMessage(toBob.conversationId(), sent);
    // This waits for done rather than using `settled`, so the thumbnail is in place before Bob
    // reads it.
    ASSERT_TRUE(support::runLoopUntil([&] { return sent->status == services::kChatStatusDone; }));
    sys::RunLoop::main().drain();
    auto got = page(*bob, "HDQ1_1", 0, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->imageData, png) << "the picture itself is untouched";
    std::string thumb;
    bob->fetchThumbnail(got[0], [&](const std::string& data, const std::string&,
                                    const std::optional<ImError>&) { thumb = data; });
    sys::RunLoop::main().drain();
    auto small = ui::Image::fromData(thumb);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelWidth(), c.thumbWidth);
    EXPECT_EQ(small->pixelHeight(), c.thumbHeight);
    EXPECT_EQ(sent->thumbnailData, thumb) << "the sender's row has the same thumbnail";
  }

  // "PNGDATA" is not a decodable picture, so it gets no thumbnail, and fetching one hands back the
  // data itself.
  EXPECT_TRUE(bob->receiveImage("HDQ7", "PNGDATA"));
  sys::RunLoop::main().drain();
  auto odd = page(*bob, "HDQ7_1", 0, 1);
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_TRUE(odd[0]->thumbnailData.empty());
  std::string data;
  bob->fetchThumbnail(odd[0], [&](const std::string& d, const std::string&,
                                  const std::optional<ImError>&) { data = d; });
  sys::RunLoop::main().drain();
  EXPECT_EQ(data, "PNGDATA");
}

}  // namespace
}  // namespace imchattest
