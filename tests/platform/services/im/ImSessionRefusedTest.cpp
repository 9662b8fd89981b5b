// The session of a run that the service ends while the client runs (the
// member's other devices logged in past the sessions a name keeps): the
// client logs in again from the platform session, once for each refusal,
// and the message the service refused for it goes in the new session; a
// service that refuses that login too, or every session it opens, is asked
// once, and the messages sent meanwhile fail.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/services/ServicesFixture.h"
#include "platform/services/im/ImPeer.h"
#include "platform/services/im/LocalImClient.h"
#include "support/services/SessionBoundImServer.h"

namespace {

using services::ChatMessagePtr;
using services::ImError;

constexpr const char* kOwner = "HDQ1";
constexpr const char* kFriend = "HDQ2";
const std::string kFriendsChat = std::string(kFriend) + "_1";

class ImSessionRefusedTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    begin();
  }
  void TearDown() override {
    others.clear();
    client.reset();
    ServicesTest::TearDown();
  }

  // A fresh service, and this device logged in on it with the conversation
  // with his partner open.
  void begin() {
    others.clear();
    client.reset();
    asked.clear();
    reloginPassword = "me-pw";
    service = std::make_shared<services::ImService>();
    const auto folder = sys::AppHome::setTemporary();
    ASSERT_FALSE(service->registerAccount(kOwner, "me-pw"));
    ASSERT_FALSE(service->registerAccount(kFriend, "partner-pw"));
    server = std::make_shared<support::SessionBoundImServer>(service);
    client = std::make_shared<services::LocalImClient>(
        std::static_pointer_cast<services::ImServer>(server), folder / "history.db");
    // The app logs its member in again with the password a test chooses.
    client->setRelogin([this](const std::string& refused, services::ImReloginCause cause,
                              services::ImCompletion done) {
      asked.push_back(refused);
      EXPECT_EQ(cause, services::ImReloginCause::SessionRefused);
      client->login(kOwner, reloginPassword,
                    [done](const auto&, const std::optional<ImError>& error) { done(error); });
    });
    client->setPlatformSession("platform-token");
    std::optional<std::optional<ImError>> loggedIn;
    client->login(kOwner, "me-pw", [&](const auto&, const auto& error) { loggedIn = error; });
    sys::RunLoop::main().drain();
    ASSERT_TRUE(loggedIn && !*loggedIn);
    std::optional<std::optional<ImError>> opened;
    client->getConversation(services::kConversationSingle, kFriend,
                            [&](const auto&, const auto& error) { opened = error; });
    sys::RunLoop::main().drain();
    ASSERT_TRUE(opened && !*opened);
  }

  // The member's other devices log in until the service ends the session
  // of this one (it keeps eight of a name).
  void pushedOut() {
    for (int device = 0; device < 16 && !server->sessionEnded(); ++device) {
      others.push_back(std::make_shared<services::ImPeer>(server->another(), kOwner, "me-pw"));
      bool answered = false;
      others.back()->act([&](services::ImServer&) { answered = true; },
                         [&](const std::optional<ImError>&) { answered = true; });
      sys::RunLoop::main().drain();
      ASSERT_TRUE(answered);
    }
    ASSERT_TRUE(server->sessionEnded());
  }
  // A text sent from this device, once its send has been answered.
  ChatMessagePtr sent(const std::string& text) {
    auto message = services::ChatMessage::textMessage(text);
    client->sendMessage(kFriendsChat, message);
    sys::RunLoop::main().drain();
    EXPECT_NE(message->status, services::kChatStatusSending) << text;
    return message;
  }
  // The texts that wait for the partner (he has no device), in order.
  std::vector<std::string> partnerHas() const {
    std::vector<std::string> texts;
    for (const auto& waiting : service->waitingAfter(kFriend, 0, 100))
      if (waiting.message) texts.push_back(waiting.message->text);
    return texts;
  }

  std::shared_ptr<services::ImService> service;
  std::shared_ptr<support::SessionBoundImServer> server;
  std::shared_ptr<services::LocalImClient> client;
  std::vector<std::shared_ptr<services::ImPeer>> others;
  std::vector<std::string> asked;
  std::string reloginPassword = "me-pw";
};

// Each time the service ends the session, the client logs in again once,
// and the text it refused goes out in the new session, once.
TEST_F(ImSessionRefusedTest, EachEndedSessionIsMadeAgainOnceAndTheRefusedTextGoesInTheNewOne) {
  ASSERT_EQ(sent("早")->status, services::kChatStatusDone);
  std::vector<std::string> expected = {"早"};
  for (const std::string text : {"又来了", "第三次"}) {
    SCOPED_TRACE(text);
    const std::size_t before = asked.size();
    pushedOut();
    auto message = sent(text);
    EXPECT_EQ(message->status, services::kChatStatusDone);
    EXPECT_EQ(asked.size(), before + 1);
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_FALSE(server->sessionEnded()) << "the device holds the session made again";
    expected.push_back(text);
    EXPECT_EQ(partnerHas(), expected);
  }
  EXPECT_EQ(asked, std::vector<std::string>(2, kOwner));
}

// A service that refuses the login made again, or that takes every login
// and ends each session before it serves it, is asked once for the refusal,
// not again and again: the texts sent meanwhile fail as refused.
TEST_F(ImSessionRefusedTest, AServiceThatRefusesTheLoginMadeAgainIsAskedOnce) {
  struct Case {
    const char* name;
    bool everySessionEnded;  // else the login made again is refused
  };
  const Case cases[] = {
      {"the login made again refused", false},
      {"every session ended at once", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(sent("早")->status, services::kChatStatusDone);
    pushedOut();
    if (c.everySessionEnded) {
      server->endEverySession();
    } else {
      reloginPassword = "not-his-password";
    }
    for (const char* text : {"一", "二", "三"}) {
      auto message = sent(text);
      EXPECT_EQ(message->status, services::kChatStatusFailed) << text;
    }
    EXPECT_EQ(client->isLoggedIn(), true) << "the session there is stays";
    sys::RunLoop::main().advance(60);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(partnerHas(), std::vector<std::string>{"早"});
  }
}

// Another member speaking from a connection of his own keeps the session he
// logged in with for all he does, and logs in afresh once when the service
// no longer knows it: what he sends then still arrives.
TEST_F(ImSessionRefusedTest, AnotherMemberSpeaksInOneSessionAndLogsInAfreshWhenItEnded) {
  auto connection = std::static_pointer_cast<support::SessionBoundImServer>(server->another());
  services::ImPeer partner(connection, kFriend, "partner-pw");
  std::vector<std::optional<ImError>> answers;
  const auto answered = [&](const std::optional<ImError>& error) { answers.push_back(error); };
  partner.sendText(kOwner, "一", answered);
  partner.sendText(kOwner, "二", answered);
  sys::RunLoop::main().drain();
  EXPECT_EQ(server->logins(kFriend), 1);

  connection->endSession();
  partner.sendText(kOwner, "三", answered);
  sys::RunLoop::main().drain();
  EXPECT_EQ(server->logins(kFriend), 2);
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& answer : answers) EXPECT_FALSE(answer) << answer->description;
  EXPECT_EQ(partner.logins(), 2);
}

}  // namespace
