// The chat of a member logged in to the app after the sandbox's store was
// made afresh under his kept app home, his platform session living on (the
// seed keeps it): the IM server no longer knows the chat login the device
// kept, and the chat logs in again from the platform session as the app's
// own login does, so texts go out and come in; when that login is refused
// too, the chat stays logged out and the member is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ChatRoadFixture.h"
#include "SandboxProcess.h"
#include "account/IMAccount.h"
#include "chat/ChatScreens.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/ImPeer.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/ui/controllers/NavigationController.h"
#include "support/services/ImCallLog.h"
#include "support/ui/Driver.h"

namespace {

namespace drive = ui::testing;
using services::ImError;

constexpr const char* kMember = "HDQ10001";
constexpr const char* kPartner = "HDQ10002";
// A platform session of 10001 that the seed gives every store made from it.
constexpr const char* kToken = "relogin-road-token-10001";

class ChatReloginRoadTest : public sandboxtest::ChatRoadFixture {
 protected:
  void SetUp() override {
    ChatRoadFixture::SetUp();
    imCalls_ = support::ImCallLog::install();
    std::string bytes;
    ASSERT_TRUE(sys::readFile(sandboxtest::sourceDir() / "sandbox" / "seed.json", bytes));
    sys::Value seed = sys::Value::parse(bytes);
    seed["members"][0]["tokens"].push_back({{"token", kToken}, {"validFor", 86400}});
    // Named as a seed, so that the scan for secrets left behind knows it for
    // the sample data it is.
    const auto folder = sandbox_.folder() / "relogin";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    seed_ = folder / "seed.json";
    ASSERT_TRUE(sys::writeFileAtomically(seed_, seed.dump()));
    ASSERT_TRUE(sandbox_.start({"--seed", seed_.string()})) << sandbox_.errors();
    // The chat's way back in, as the app registers it.
    haldren::registerChatScreens();
    showNavigation();
    // The member's platform session, as his login stored it.
    sys::UserDefaults::standard().setString("token", kToken);
    sys::UserDefaults::standard().setInteger("userId", 10001);
  }
  std::filesystem::path sessionFile() const { return home_ / "IM" / "session.json"; }
  void startClient() { services::Im::useServer(url(), home_ / "IM"); }
  void stopClient() {
    drive::settle();
    services::Im::install(nullptr);
  }

  // The member logged in to the app and so to the chat, whose login the
  // client keeps; then the store made afresh from the seed and the client
  // started again: the server refuses the kept login, and the client waits
  // for the app to check its platform session (the file still names him,
  // for a start that comes first).
  void keptLoginTheServerNoLongerKnows() {
    startClient();
    client().setPlatformSession(kToken);
    haldren::IMAccount::loginWithAnswer(
        {{"token", kToken}, {"userId", 10001}, {"userName", "%E5%B0%8F%E6%98%8E"}});
    ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().isLoggedIn(); }));
    ASSERT_TRUE(drive::settleUntil([&] { return std::filesystem::exists(sessionFile()); }));
    stopClient();
    sandbox_.stop();
    ASSERT_TRUE(sandbox_.start({"--seed", seed_.string(), "--reset"})) << sandbox_.errors();
    startClient();
    ASSERT_TRUE(drive::settleUntil([] { return !services::Im::client().keptLoginWaits(); }));
    EXPECT_FALSE(client().isLoggedIn());
    EXPECT_TRUE(std::filesystem::exists(sessionFile()));
    const auto why = client().loginHeldBack();
    ASSERT_TRUE(why);
    EXPECT_EQ(why->description,
              "the IM server no longer knows the chat login kept here, HDQ10001; the chat logs "
              "in again once the app has checked its platform login");
  }

  std::filesystem::path seed_;
  // The chat's IM calls, as a test's recorder hears them (the app keeps none).
  std::shared_ptr<support::ImCallLog> imCalls_;
};

TEST_F(ChatReloginRoadTest, TheChatLogsInAgainFromThePlatformSessionAndTextsGoBothWays) {
  keptLoginTheServerNoLongerKnows();
  // The app's check of its session hands it to the chat.
  client().setPlatformSession(kToken);
  ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().isLoggedIn(); }))
      << client().loginHeldBack().value_or(ImError{}).description;
  EXPECT_EQ(client().myInfo()->userName, kMember);
  EXPECT_FALSE(client().loginHeldBack());
  EXPECT_FALSE(drive::isShown("密码错误"));
  ASSERT_TRUE(drive::settleUntil([&] { return std::filesystem::exists(sessionFile()); }))
      << "the login made again is kept for the next start";

  std::optional<std::optional<ImError>> sent;
  peer(kPartner).sendText(kMember, "又能聊了", [&](const std::optional<ImError>& e) { sent = e; });
  ASSERT_TRUE(drive::settleUntil([&] { return sent.has_value(); }));
  ASSERT_FALSE(*sent) << (*sent)->description;
  const std::string conversation = std::string(kPartner) + "_1";
  EXPECT_TRUE(drive::settleUntil([&] {
    auto c = client().conversation(conversation);
    return c && c->latestMessage && c->latestMessage->text == "又能聊了";
  })) << "what is sent to him reaches him";
  auto mine = services::ChatMessage::textMessage("收到");
  client().sendMessage(conversation, mine);
  ASSERT_TRUE(drive::settleUntil([&] { return mine->status != services::kChatStatusSending; }));
  EXPECT_EQ(mine->status, services::kChatStatusDone);
}

TEST_F(ChatReloginRoadTest, ALoginMadeAgainThatIsRefusedTooIsToldAndTheNextLoginMendsIt) {
  keptLoginTheServerNoLongerKnows();
  // The session the app holds is one the server does not take for the chat.
  client().setPlatformSession("a-session-the-server-never-gave");
  ASSERT_TRUE(drive::settleUntil([] { return drive::isShown("密码错误"); })) << drive::screenDump();
  EXPECT_FALSE(client().isLoggedIn());
  const auto why = client().loginHeldBack();
  ASSERT_TRUE(why);
  EXPECT_EQ(why->description,
            "the IM server no longer knew the chat login kept here, and logging in again with "
            "the platform login was refused too: 801004 wrong password");
  EXPECT_FALSE(client().keptLoginWaits()) << "nothing is left to wait for";

  // The member's next platform login logs the chat in, and nothing is held
  // back any more.
  haldren::IMAccount::loginWithAnswer({{"token", kToken}, {"userId", 10001}});
  ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().isLoggedIn(); }));
  EXPECT_FALSE(client().loginHeldBack());
}

// A refused login made again keeps the chat logged out for the run; the
// next start tries again, and with the member's platform session it logs in.
TEST_F(ChatReloginRoadTest, ALoginMadeAgainThatIsRefusedIsTriedAgainAtTheNextStart) {
  keptLoginTheServerNoLongerKnows();
  client().setPlatformSession("a-session-the-server-never-gave");
  ASSERT_TRUE(drive::settleUntil([] {
    return services::Im::client().loginHeldBack().has_value() &&
           !services::Im::client().keptLoginWaits();
  }));
  ASSERT_FALSE(client().isLoggedIn());
  drive::settle();
  EXPECT_TRUE(std::filesystem::exists(sessionFile())) << "the next start has a login to make";

  stopClient();
  startClient();
  client().setPlatformSession(kToken);
  ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().isLoggedIn(); }))
      << client().loginHeldBack().value_or(ImError{}).description;
  EXPECT_EQ(client().myInfo()->userName, kMember);
}

// The member's chat session ended by the server while the client runs: his
// other devices logged in past the eight sessions the server keeps of a
// name. The chat logs in again once from his platform session, and what he
// sends goes out; when the server refuses every login made again it is asked
// once, what he sends fails, and the next start logs him in.
class ChatSessionEndedRoadTest : public ChatReloginRoadTest {
 protected:
  // The member logged in to the chat with his platform session, his
  // conversation with his partner open.
  void loggedIn() {
    startClient();
    client().setPlatformSession(kToken);
    haldren::IMAccount::loginWithAnswer({{"token", kToken}, {"userId", 10001}});
    ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().isLoggedIn(); }));
    std::optional<std::optional<ImError>> sent;
    peer(kPartner).sendText(kMember, "在吗", [&](const std::optional<ImError>& e) { sent = e; });
    ASSERT_TRUE(drive::settleUntil([&] { return sent.has_value(); }));
    ASSERT_FALSE(*sent) << (*sent)->description;
    ASSERT_TRUE(
        drive::settleUntil([&] { return client().conversation(kConversation()).has_value(); }));
  }
  static std::string kConversation() { return std::string(kPartner) + "_1"; }
  // The logins of the chat so far.
  std::size_t logins() const {
    std::size_t count = 0;
    for (const auto kind : imCalls_->callKinds())
      if (kind == services::ImCall::Login) ++count;
    return count;
  }
  // Eight more sessions of his name, from devices of his own, end the
  // oldest: the chat's.
  void pushedOut() {
    for (int device = 0; device < 8; ++device) {
      auto connection = client().server().another();
      connection->setBackstageSecret(sandbox_.phoneSecret().value_or(""));
      peers_.push_back(std::make_shared<services::ImPeer>(std::move(connection), kMember,
                                                          haldren::IMAccount::password("10001")));
      bool answered = false;
      peers_.back()->act([&](services::ImServer&) { answered = true; },
                         [&](const std::optional<ImError>& error) {
                           ADD_FAILURE() << error->description;
                           answered = true;
                         });
      ASSERT_TRUE(drive::settleUntil([&] { return answered; }));
    }
  }
  services::ChatMessagePtr sent(const std::string& text) {
    auto message = services::ChatMessage::textMessage(text);
    client().sendMessage(kConversation(), message);
    EXPECT_TRUE(
        drive::settleUntil([&] { return message->status != services::kChatStatusSending; }));
    return message;
  }
};

TEST_F(ChatSessionEndedRoadTest, TheChatLogsInAgainOnceAndWhatHeSendsGoesOut) {
  loggedIn();
  const std::size_t before = logins();
  pushedOut();
  auto mine = sent("还在");
  EXPECT_EQ(mine->status, services::kChatStatusDone);
  EXPECT_EQ(logins(), before + 1) << "one login made again";

  std::optional<std::optional<ImError>> answered;
  peer(kPartner).sendText(kMember, "收到", [&](const std::optional<ImError>& e) { answered = e; });
  ASSERT_TRUE(drive::settleUntil([&] { return answered.has_value(); }));
  EXPECT_TRUE(drive::settleUntil([&] {
    auto c = client().conversation(kConversation());
    return c && c->latestMessage && c->latestMessage->text == "收到";
  })) << "what is sent to him reaches the session made again";
  EXPECT_EQ(logins(), before + 1);
}

TEST_F(ChatSessionEndedRoadTest,
       AServerRefusingEveryLoginMadeAgainIsAskedOnceAndTheNextStartLogsIn) {
  loggedIn();
  const std::size_t before = logins();
  services::Im::scripted()->scriptAll(
      services::ImCall::Login,
      {ImError{services::kImErrorServerInternal, "the IM server answered status 503"}});
  pushedOut();
  for (const char* text : {"一", "二", "三"}) {
    auto mine = sent(text);
    EXPECT_EQ(mine->status, services::kChatStatusFailed) << text;
  }
  drive::settle();
  EXPECT_EQ(logins(), before + 1) << "asked once for the one refusal";
  EXPECT_TRUE(client().isLoggedIn()) << "the session there is stays";

  stopClient();
  startClient();
  client().setPlatformSession(kToken);
  ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().isLoggedIn(); }))
      << client().loginHeldBack().value_or(ImError{}).description;
  EXPECT_EQ(sent("重新登录了")->status, services::kChatStatusDone);
}

}  // namespace
