// Images of one conversation go out one after the other; drafts are kept per
// conversation for the account they were typed under.
#include <gtest/gtest.h>

#include <algorithm>

#include "chat/ChatFixture.h"
#include "chat/conversation/ORVOSendMsgManager.h"
#include "platform/ui/images/Image.h"

namespace {

using haldren::ORVOSendMsgManager;
using services::ChatMessage;
using services::ImCall;

class SendQueueTest : public chattest::ChatFixture {
 protected:
  static services::ChatMessagePtr image() {
    return ChatMessage::imageMessage(ui::Image::filled({4, 4}, 1, 2, 3)->pngData());
  }
  std::size_t sends() {
    const auto kinds = imCalls().callKinds();
    return static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), ImCall::SendMessage));
  }
};

TEST_F(SendQueueTest, ImagesOfOneConversationGoOutOneAfterTheOther) {
  const auto conversation = single();
  imScripts().scriptAll(ImCall::SendMessage, {std::nullopt, true, 0});  // hold every answer
  auto& manager = ORVOSendMsgManager::ins();
  const auto first = image(), second = image(), third = image();
  for (const auto& m : {first, second, third}) manager.addMessage(m, conversation);
  drain();
  EXPECT_EQ(sends(), 1u);
  // All three are the member's from the start (filed while they wait); one goes out.
  EXPECT_EQ(history(conversation.conversationId()).size(), 3u);

  // Another image's result (sent outside the queue) does not move it.
  im().sendMessage(conversation.conversationId(), image());
  ASSERT_TRUE(imScripts().releaseNextHeld());  // the queue's head
  drain();
  EXPECT_EQ(sends(), 3u) << "the second image follows the first one's result";
  ASSERT_TRUE(imScripts().releaseNextHeld());  // the outsider's result
  drain();
  EXPECT_EQ(sends(), 3u) << "only the head's own result advances the queue";
  ASSERT_TRUE(imScripts().releaseNextHeld());  // the second
  drain();
  EXPECT_EQ(sends(), 4u);
  EXPECT_EQ(manager.controllerFor("HDQ10002_1")->draftImageMessageArr().front(), third);
}

TEST_F(SendQueueTest, AFailedImageDoesNotBlockTheNext) {
  const auto conversation = single();
  imScripts().failNext(ImCall::SendMessage, 860018);
  imScripts().scriptAll(ImCall::SendMessage, {std::nullopt, true, 0});
  auto& manager = ORVOSendMsgManager::ins();
  const auto first = image(), second = image();
  manager.addMessage(first, conversation);
  manager.addMessage(second, conversation);
  drain();
  EXPECT_EQ(sends(), 2u);
  EXPECT_TRUE(services::isFailedStatus(first->status));
  EXPECT_EQ(manager.controllerFor("HDQ10002_1")->draftImageMessageArr().front(), second);
}

TEST_F(SendQueueTest, TwoConversationsSendInParallel) {
  const auto a = single(chattest::kPartner), b = single("HDQ10003");
  imScripts().scriptAll(ImCall::SendMessage, {std::nullopt, true, 0});
  auto& manager = ORVOSendMsgManager::ins();
  manager.addMessage(image(), a);
  manager.addMessage(image(), a);
  manager.addMessage(image(), b);
  drain();
  EXPECT_EQ(sends(), 2u);
}

TEST_F(SendQueueTest, DraftsAreKeptPerConversationAndAccount) {
  auto& manager = ORVOSendMsgManager::ins();
  services::ChatConversation user = single();
  services::ChatConversation group;
  group.kind = services::kConversationGroup;
  group.targetId = user.targetId;  // same id, other kind

  EXPECT_EQ(manager.draftStringWithConversation(user), "");
  manager.updateConversation(user, std::string("明天见"));
  manager.updateConversation(group, std::string("group words"));
  EXPECT_EQ(manager.draftStringWithConversation(user), "明天见");
  EXPECT_EQ(manager.draftStringWithConversation(group), "group words");
  manager.updateConversation(group, std::nullopt);
  EXPECT_EQ(manager.draftStringWithConversation(group), "");

  // Another member on this phone sees none of it, and nor does the same
  // member after logging out and in again.
  logInAs("HDQ10003");
  EXPECT_EQ(manager.draftStringWithConversation(user), "");
  manager.updateConversation(user, std::string("theirs"));
  im().logout(nullptr);
  drain();
  EXPECT_EQ(manager.draftStringWithConversation(user), "");
  logInAs("HDQ10003");
  EXPECT_EQ(manager.draftStringWithConversation(user), "");
}

}  // namespace
