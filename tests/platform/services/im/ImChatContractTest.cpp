// What the chat reads of the IM client: the service's error codes and event
// types, a conversation's test of its messages, a resend that stays one
// message, upload and large-picture progress in steps, the pixel size of a
// picture, and a message read back with its sender and its group.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ImChatFixture.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/ui/images/Image.h"

// A namespace of this file's own, so that its using-directives stay here when
// test files are compiled together.
namespace imchatcontracttest {
namespace {

using namespace imchat;
using services::ImProfileChange;

// Returns PNG bytes of a filled picture with the given pixel size. The tests read this size back
// from the sender's row, the receiver's row and the thumbnails.
std::string picture(int width, int height) {
  return ui::Image::filled({double(width), double(height)}, 200, 40, 40)->pngData();
}

// Every refusal carries a code of the service's table; none is made up.
TEST_F(ImChatTest, RefusalsCarryTheServicesCodes) {
  // Bob is put in a group and then leaves it, so the cases below can act as a former member. The
  // leave itself must answer without an error.
  ChatGroup group = makeGroup(*alice, {"HDQ2"});
  // An empty user makes `device` skip the login, so this client is never logged in.
  auto loggedOut = device("nobody.db", "", "");
  std::optional<ImError> left;
  bob->leaveGroup(group.groupId, [&](const std::optional<ImError>& e) { left = e; });
  sys::RunLoop::main().drain();
  ASSERT_FALSE(left);

  // Each case runs a call, hands its answer's error to `done`, and names the code that answer must
  // carry.
  struct Case {
    const char* name;
    std::function<void(std::function<void(const std::optional<ImError>&)>)> call;
    int code;
  };
  // These adapters turn a typed completion into the one-argument `done`. They drop the result and
  // pass on the error alone, so every case shares the loop's checks.
  auto groupAnswer = [](auto done) {
    return [done](const std::optional<ChatGroup>&, const std::optional<ImError>& e) { done(e); };
  };
  auto conversationAnswer = [](auto done) {
    return [done](const std::optional<ChatConversation>&, const std::optional<ImError>& e) {
      done(e);
    };
  };
  auto dataAnswer = [](auto done) {
    return [done](const std::string&, const std::string&, const std::optional<ImError>& e) {
      done(e);
    };
  };
  const Case cases[] = {
      {"a send to a group the member left",
       [&](auto done) {
         // The group conversation is opened on Bob's device and the loop is drained before the
         // send. A send answers through listeners rather than a callback.
         bob->getConversation(2, group.groupId, nullptr);
         sys::RunLoop::main().drain();
         auto message = ChatMessage::textMessage("还在吗");
         // Forwards the send response for the group conversation to `done`. It is registered under
         // the conversation id below, before the send.
         struct Sent : ImListener {
           std::function<void(const std::optional<ImError>&)> done;
           void onSendMessageResponse(const ChatMessagePtr&,
                                      const std::optional<ImError>& e) override {
             done(e);
           }
         };
         auto listener = std::make_shared<Sent>();
         listener->done = done;
         bob->addDelegate(listener, group.groupId + "_2");
         bob->sendMessage(group.groupId + "_2", message);
         sys::RunLoop::main().drain();
       },
       865004},
      {"a rename by a member who left",
       [&](auto done) { bob->updateGroup(group.groupId, "新名", "", groupAnswer(done)); }, 865004},
      {"a group read by a member who left",
       [&](auto done) { bob->fetchGroup(group.groupId, groupAnswer(done)); }, 865004},
      {"an unknown group", [&](auto done) { alice->fetchGroup("g-none", groupAnswer(done)); },
       867001},
      {"a removal by a member who is not the owner",
       [&](auto done) {
         // Alice owns this new group and Bob is a member of it, so the refusal comes from
         // ownership rather than from membership.
         ChatGroup other = makeGroup(*alice, {"HDQ2", "HDQ3"});
         bob->removeGroupMembers(other.groupId, {"HDQ3"}, groupAnswer(done));
       },
       867002},
      {"logged out",
       [&](auto done) {
         // This client never logged in, so the fetch is refused whatever the conversation.
         loggedOut->fetchMessages("HDQ1_1", 0, 20,
                                  [done](const std::vector<ChatMessagePtr>&,
                                         const std::optional<ImError>& e) { done(e); });
       },
       863004},
      {"an unknown partner",
       [&](auto done) { alice->getConversation(1, "HDQ99", conversationAnswer(done)); }, 801003},
      {"no single conversation",
       [&](auto done) { alice->refreshTarget("HDQ99_1", conversationAnswer(done)); }, 866002},
      {"no group conversation",
       [&](auto done) { alice->refreshTarget("g-none_2", conversationAnswer(done)); }, 866003},
      {"a large picture that is not there",
       [&](auto done) {
         // A text message carries no picture, so fetching its large picture is refused. The voice
         // case below is refused with the same code.
         alice->fetchLargeImage(ChatMessage::textMessage("no picture"), nullptr, dataAnswer(done));
       },
       860015},
      {"a voice that is not there",
       [&](auto done) {
         alice->fetchVoice(ChatMessage::textMessage("no voice"), dataAnswer(done));
       },
       860015},
      {"a gender outside 0 to 2",
       [&](auto done) {
         // Gender 7 lies outside the accepted range of 0 to 2.
         alice->updateMyInfo(ImProfileChange::gender(7),
                             [done](const std::optional<services::ChatUser>&,
                                    const std::optional<ImError>& e) { done(e); });
       },
       898003},
      {"past the group limit",
       [&](auto done) {
         // Alice already owns `group` and `other`, so with a limit of 1 her next creation is
         // refused. The cases run in order and share state, so this case must stay last: placed
         // earlier, the limit would also break the `makeGroup` in the removal case.
         service->setGroupLimit(1);
         alice->createGroup("second", "", {}, groupAnswer(done));
       },
       808003},
  };
  // Answers arrive on the main loop rather than inside the call, so each case is drained before
  // its checks. A case that never answers, or answers without an error, fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ImError> error;
    bool answered = false;
    c.call([&](const std::optional<ImError>& e) {
      error = e;
      answered = true;
    });
    sys::RunLoop::main().drain();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, c.code);
    // Whatever the case, no code may fall between 810000 and 810999.
    EXPECT_FALSE(error->code >= 810000 && error->code < 811000);
  }
}

// Group events as the chat reads them: 10 members added, 12 the group
// changed, 11 members removed (the removed member hears it too, no longer a
// member), 9 a member left; each dated when it happened.
TEST_F(ImChatTest, GroupEventsCarryTheirTypeAndTheirTime) {
  // Carol needs a device of her own to hear the add and remove steps as the member concerned.
  auto carol = device("carol.db", "HDQ3", "pw3");
  // Pinning the calendar clock makes the creation event's time exactly `fixedTestTime` + 1000.
  sys::CalendarClock::setNow(sys::CalendarClock::fixedTestTime + 1000);
  ChatGroup group = makeGroup(*alice, {"HDQ2"});
  const std::string id = group.groupId + "_2";
  // Reads the newest row of the group conversation on one device: offset 0, limit 1. `at(0)`
  // throws if there is no row.
  auto latest = [&](LocalImClient& client) { return page(client, id, 0, 1).at(0); };
  auto event = latest(*bob);
  EXPECT_EQ(event->contentKind, ChatContentKind::Event);
  EXPECT_EQ(event->eventType, 10);
  EXPECT_EQ(event->timestamp, static_cast<std::int64_t>(sys::CalendarClock::fixedTestTime) + 1000);

  struct Step {
    const char* name;
    std::function<void()> act;
    LocalImClient* who;
    int type;
    bool stillMember;
  };
  // The order matters: Carol must be added before she can be removed, and Bob leaves last. Each
  // step names the device that must hear it: Bob for the rename, Carol for the add and remove,
  // Alice for the leave.
  const Step steps[] = {
      {"rename", [&] { alice->updateGroup(group.groupId, "新名字", "", nullptr); }, bob.get(), 12,
       true},
      {"add", [&] { alice->addGroupMembers(group.groupId, {"HDQ3"}, nullptr); }, carol.get(), 10,
       true},
      {"remove", [&] { alice->removeGroupMembers(group.groupId, {"HDQ3"}, nullptr); }, carol.get(),
       11, false},
      {"leave", [&] { bob->leaveGroup(group.groupId, nullptr); }, alice.get(), 9, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The clock moves 90 before each step, so each event's time is checked against `now()` at its
    // own step and not against any earlier one.
    sys::RunLoop::main().advance(90);
    step.act();
    sys::RunLoop::main().drain();
    auto got = latest(*step.who);
    EXPECT_EQ(got->contentKind, ChatContentKind::Event);
    EXPECT_EQ(got->eventType, step.type);
    EXPECT_EQ(got->timestamp, static_cast<std::int64_t>(sys::CalendarClock::now()));
    ASSERT_TRUE(got->targetGroup.has_value());
    // Only the remove is read by someone no longer in the group: Carol's own row says she is not a
    // member.
    EXPECT_EQ(got->targetGroup->isMember, step.stillMember);
  }
}

// Runs without the fixture. A message belongs only when both its kind and its target match, and
// any conversation kind other than 1 counts as a group. That is why a kind-3 conversation accepts
// a kind-2 message.
TEST(ChatConversationTest, AMessageBelongsToTheConversationOfItsKindAndTarget) {
  struct Case {
    int conversationKind;
    const char* conversationTarget;
    int messageKind;
    const char* messageTarget;
    bool belongs;
  };
  const Case cases[] = {
      {1, "HDQ2", 1, "HDQ2", true},    {1, "HDQ2", 1, "HDQ3", false},
      {1, "HDQ2", 2, "HDQ2", false},   {2, "10086", 2, "10086", true},
      {2, "10086", 1, "10086", false}, {2, "10086", 2, "10087", false},
      {3, "10086", 2, "10086", true},  // any kind but 1 is a group
  };
  for (const Case& c : cases) {
    ChatConversation conversation;
    conversation.kind = c.conversationKind;
    conversation.targetId = c.conversationTarget;
    auto message = ChatMessage::textMessage("x");
    message->conversationKind = c.messageKind;
    message->targetId = c.messageTarget;
    EXPECT_EQ(conversation.isMessageBelong(message), c.belongs)
        << c.conversationKind << " " << c.conversationTarget << " / " << c.messageKind << " "
        << c.messageTarget;
  }
  // A default conversation given a null message must answer false.
  EXPECT_FALSE(ChatConversation{}.isMessageBelong(ChatMessagePtr{}));
}

// A failed message sent again is the same message: one row, one id, its
// status from failed to sending to done, and the partner gets it once.
TEST_F(ImChatTest, AResentMessageStaysOneRowThatEndsDone) {
  // Text and a picture both run through the same steps, because a picture's send finishes on an
  // upload thread of its own.
  struct Case {
    const char* name;
    std::function<ChatMessagePtr()> make;
  };
  const Case cases[] = {{"text", [] { return ChatMessage::textMessage("再试一次"); }},
                        {"picture", [] { return ChatMessage::imageMessage(picture(30, 20)); }}};
  auto toBob = open(*alice, 1, "HDQ2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both histories are emptied at the start of each case, so the row counts below see only this
    // case's message.
    alice->deleteAllMessages(toBob.conversationId());
    bob->deleteAllMessages("HDQ1_1");
    // The scripted server refuses Alice's next send with code 500, so the first attempt ends
    // failed.
    aliceScripts->failNext(ImCall::SendMessage, 500, "network");
    auto message = c.make();
    alice->sendMessage(toBob.conversationId(), message);
    ASSERT_TRUE(settled(message));
    ASSERT_TRUE(services::isFailedStatus(message->status));
    // The id and time of the failed attempt are kept, so the resend can be shown to reuse them.
    const std::string id = message->messageId;
    const auto time = message->timestamp;

    // Moving the clock 30 means a resend that took a fresh timestamp would fail the time check
    // below.
    sys::RunLoop::main().advance(30);
    // The resend is held at the server so its in-between state can be seen. The status must
    // already be sending before any drain.
    aliceScripts->holdNext(ImCall::SendMessage);
    alice->sendMessage(toBob.conversationId(), message);
    EXPECT_TRUE(services::isSendingStatus(message->status));
    auto rows = page(*alice, toBob.conversationId(), 0, 20);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], message);
    // Read straight from Alice's history file, without the client, to show that the stored row was
    // updated as well.
    auto row =
        services::ImHistory(home / "IM" / "alice.db").message("HDQ1", toBob.conversationId(), id);
    ASSERT_TRUE(row.has_value());
    EXPECT_TRUE(services::isSendingStatus(row->status)) << "the stored row says sending too";

    // Releasing lets the held send finish; `settled` runs the loop until the status leaves
    // sending.
    aliceScripts->releaseHeld();
    ASSERT_TRUE(settled(message));
    sys::RunLoop::main().drain();
    EXPECT_EQ(message->status, services::kChatStatusDone);
    EXPECT_EQ(message->messageId, id);
    EXPECT_EQ(message->timestamp, time) << "the row keeps its place";
    rows = page(*alice, toBob.conversationId(), 0, 20);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->status, services::kChatStatusDone);
    // Bob has one copy, because the refused first attempt never reached him.
    EXPECT_EQ(page(*bob, "HDQ1_1", 0, 20).size(), 1u);
  }
}

// The row's upload-progress handler hears the picture go up in steps, on the
// upload thread, with the message's id; the conversation's listeners then
// hear the same steps on the main loop, before the send finishes.
TEST_F(ImChatTest, APictureReportsItsUploadInStepsFromTheUploadThread) {
  // Reports are collected under a mutex, because the handler runs on the upload thread.
  struct Report {
    float fraction;
    std::string messageId;
    bool onLoopThread;
  };
  std::mutex mutex;
  std::vector<Report> reports;
  auto toBob = open(*alice, 1, "HDQ2");
  // Besides the recorder's events, this keeps each progress value and notes whether a finished
  // send had already been recorded when a step arrived.
  struct Progress : Recorder {
    std::vector<double> steps;
    bool finishedBeforeAStep = false;
    void onSendProgress(const ChatMessagePtr&, double progress) override {
      steps.push_back(progress);
      finishedBeforeAStep = finishedBeforeAStep || !sent.empty();
    }
  } listener;
  alice->addDelegate(&listener, toBob.conversationId());

  auto message = ChatMessage::imageMessage(picture(64, 48));
  // The row's own handler receives a float fraction and the message id on each step.
  message->uploadProgress.set([&](float fraction, const std::string& id) {
    std::lock_guard lock(mutex);
    reports.push_back({fraction, id, sys::RunLoop::main().isLoopThread()});
  });
  alice->sendMessage(toBob.conversationId(), message);
  ASSERT_TRUE(settled(message));
  sys::RunLoop::main().drain();

  std::lock_guard lock(mutex);
  // Four steps give fractions 0.25 × (i + 1): 0.25, 0.5, 0.75 and 1.0.
  ASSERT_EQ(reports.size(), 4u);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_FLOAT_EQ(reports[i].fraction, 0.25f * float(i + 1));
    EXPECT_EQ(reports[i].messageId, message->messageId);
    EXPECT_FALSE(reports[i].onLoopThread);
  }
  EXPECT_EQ(listener.steps, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
  EXPECT_FALSE(listener.finishedBeforeAStep);
  ASSERT_EQ(listener.sent.size(), 1u);
  // The handler belongs to the row's object alone: the history's and the
  // receiver's copies have none.
  EXPECT_FALSE(ChatMessage(*message).uploadProgress.isSet());
  EXPECT_FALSE(page(*bob, "HDQ1_1", 0, 1).at(0)->uploadProgress.isSet());
  // The listener lives on the stack and is registered by address, so it is removed before the test
  // ends.
  alice->removeDelegate(&listener, toBob.conversationId());
}

// A received picture keeps its pixel size, and its large picture arrives in
// steps with the message's id before the completion.
TEST_F(ImChatTest, AReceivedPictureKeepsItsSizeAndLoadsInSteps) {
  auto toBob = open(*alice, 1, "HDQ2");
  const std::string png = picture(800, 400);
  auto sent = ChatMessage::imageMessage(png);
  alice->sendMessage(toBob.conversationId(), sent);
  ASSERT_TRUE(settled(sent));
  sys::RunLoop::main().drain();
  // The sender's message takes its pixel size from the PNG it carries.
  EXPECT_EQ(sent->imageWidth, 800);
  EXPECT_EQ(sent->imageHeight, 400);

  // Resetting the client and making a new one on the same file means the size can only come from
  // the stored row.
  bob.reset();  // a restart: the size comes back from the history
  bob = device("bob.db", "HDQ2", "pw2");
  auto got = page(*bob, "HDQ1_1", 0, 1).at(0);
  EXPECT_EQ(got->imageWidth, 800);
  EXPECT_EQ(got->imageHeight, 400);

  std::vector<std::pair<double, std::string>> steps;
  std::size_t stepsBeforeCompletion = 0;
  std::string data;
  // The completion notes how many steps came before it, so a completion that arrived early would
  // show fewer than 4.
  bob->fetchLargeImage(
      got,
      [&](double progress, const std::string& id) {
        steps.push_back({progress, id});
      },
      [&](const std::string& bytes, const std::string&, const std::optional<ImError>& error) {
        EXPECT_FALSE(error);
        data = bytes;
        stepsBeforeCompletion = steps.size();
      });
  sys::RunLoop::main().drain();
  EXPECT_EQ(data, png);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(stepsBeforeCompletion, 4u);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Each step is 0.25 × (i + 1) and carries the received message's id.
    EXPECT_DOUBLE_EQ(steps[i].first, 0.25 * double(i + 1));
    EXPECT_EQ(steps[i].second, got->messageId);
  }
}

// A message read back from the history names its sender with his profile,
// and its group with the members and whether the reader belongs to it.
TEST_F(ImChatTest, AMessageReadBackHasItsSendersProfileAndItsGroup) {
  // `updateProfile` answers with an optional error that is empty on success, hence `ASSERT_FALSE`.
  ASSERT_FALSE(service->updateProfile("HDQ1", ImProfileChange::nickname("小河")));
  ASSERT_FALSE(service->updateProfile("HDQ1", ImProfileChange::gender(2)));
  ASSERT_FALSE(service->updateProfile("HDQ1", ImProfileChange::region("上海")));
  ASSERT_FALSE(service->updateProfile("HDQ1", ImProfileChange::signature("稳健")));
  ASSERT_FALSE(service->updateProfile("HDQ3", ImProfileChange::nickname("卡罗尔")));
  ChatGroup group = makeGroup(*alice, {"HDQ2", "HDQ3"});
  alice->sendMessage(group.groupId + "_2", ChatMessage::textMessage("大家好"));
  sys::RunLoop::main().drain();

  // Restarting Bob's device means the sender and group come back from the history file, not from
  // the live event.
  bob.reset();
  bob = device("bob.db", "HDQ2", "pw2");
  auto got = page(*bob, group.groupId + "_2", 0, 1).at(0);
  ASSERT_TRUE(got->sender.has_value());
  EXPECT_EQ(got->sender->userName, "HDQ1");
  EXPECT_EQ(got->sender->nickname, "小河");
  EXPECT_EQ(got->sender->gender, 2);
  EXPECT_EQ(got->sender->region, "上海");
  EXPECT_EQ(got->sender->signature, "稳健");
  ASSERT_TRUE(got->targetGroup.has_value());
  EXPECT_EQ(got->targetGroup->groupId, group.groupId);
  EXPECT_EQ(got->targetGroup->owner, "HDQ1");
  EXPECT_TRUE(got->targetGroup->isMember);
  // Three members: HDQ1 at index 0, then the two given, with HDQ3 at index 2.
  ASSERT_EQ(got->targetGroup->members.size(), 3u);
  EXPECT_EQ(got->targetGroup->members[0].nickname, "小河");
  EXPECT_EQ(got->targetGroup->members[2].userName, "HDQ3");
  // With a nickname set, the display name is that nickname.
  EXPECT_EQ(got->targetGroup->members[2].displayName(), "卡罗尔");
}

}  // namespace
}  // namespace imchatcontracttest
