/*
 * Tests drive a locally installed push client through the global `Push::client()` accessor and
 * then inspect what it recorded through the shared pointer the fixture keeps. Registrations,
 * device tokens, payloads, aliases and setup calls are each read back in call order. Network
 * events and custom messages are checked by observing the standard notification center, where the
 * client itself must appear as sender. Alias answers are queued, so the test must drain the main
 * run loop before any callback runs.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "platform/services/Push.h"

namespace {

using services::LocalPushClient;
using services::PushNetworkEvent;

// Each test starts from a freshly installed local client, set up only after the base fixture's own
// setup has run.
class PushClientTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // `installLocal` both makes the new client current and returns it, so tests can call through
    // the accessor yet still read the recordings directly.
    push = services::Push::installLocal();
  }
  std::shared_ptr<LocalPushClient> push;
};

TEST_F(PushClientTest, AccessorHandsOutTheInstalledClientUntilAFreshOneIsInstalled) {
  EXPECT_EQ(&services::Push::client(), push.get());
  services::Push::client().registerDeviceToken("abc");
  auto fresh = services::Push::installLocal();
  EXPECT_NE(fresh, push);
  EXPECT_EQ(&services::Push::client(), fresh.get());
  EXPECT_TRUE(fresh->deviceTokens().empty());
  // Installing null still leaves the accessor returning some `LocalPushClient`; only its type is
  // checked here.
  services::Push::install(nullptr);
  EXPECT_NE(dynamic_cast<LocalPushClient*>(&services::Push::client()), nullptr);
}

TEST_F(PushClientTest, RecordsRegistrationTokensAndPayloadsInOrder) {
  services::Push::client().registerForRemoteNotificationTypes(
      services::kPushTypeBadge | services::kPushTypeSound | services::kPushTypeAlert, sys::Value());
  // The token is built with an explicit length because it holds a zero byte, at which a plain
  // C-string constructor would stop.
  services::Push::client().registerDeviceToken(std::string("\x01\x00\xff", 3));
  services::Push::client().handleRemoteNotification({{"aps", {{"alert", "a"}}}, {"type", 1}});
  services::Push::client().handleRemoteNotification({{"aps", {{"alert", "b"}}}});

  ASSERT_EQ(push->registrations().size(), 1u);
  // The three flags passed above are expected to combine to 7, and the null `sys::Value()` passes
  // through unchanged as categories.
  EXPECT_EQ(push->registrations()[0].types, 7u);
  EXPECT_TRUE(push->registrations()[0].categories.is_null());
  ASSERT_EQ(push->deviceTokens().size(), 1u);
  EXPECT_EQ(push->deviceTokens()[0], std::string("\x01\x00\xff", 3));
  ASSERT_EQ(push->payloads().size(), 2u);
  EXPECT_EQ(push->payloads()[0]["type"], 1);
  EXPECT_EQ(push->payloads()[1]["aps"]["alert"], "b");
}

TEST_F(PushClientTest, EachNetworkEventPostsItsOwnNotificationFromTheClient) {
  const std::vector<std::pair<PushNetworkEvent, const char*>> cases = {
      {PushNetworkEvent::DidSetup, services::kPushNetworkDidSetup},
      {PushNetworkEvent::IsConnecting, services::kPushNetworkIsConnecting},
      {PushNetworkEvent::DidClose, services::kPushNetworkDidClose},
      {PushNetworkEvent::DidRegister, services::kPushNetworkDidRegister},
      {PushNetworkEvent::DidLogin, services::kPushNetworkDidLogin},
  };
  std::vector<std::string> received;
  auto owner = std::make_shared<int>(0);
  // The set is seeded with the message name, so a final size of 6 proves the five event names and
  // the message name all differ.
  std::set<std::string> names{services::kPushNetworkDidReceiveMessage};
  for (const auto& [event, name] : cases) {
    names.insert(name);
    sys::NotificationCenter::standard().addObserver(
        owner, name, [&received, this](const sys::Notification& note) {
          EXPECT_EQ(note.sender, push.get());
          EXPECT_TRUE(note.userInfo.is_null());
          received.push_back(note.name);
        });
  }
  EXPECT_EQ(names.size(), 6u) << "the six notification names must differ";
  // Events fire in table order, and `received` must match that order exactly, so each event posts
  // its own name synchronously.
  for (const auto& [event, name] : cases) push->simulateNetworkEvent(event);
  ASSERT_EQ(received.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(received[i], cases[i].second);
}

TEST_F(PushClientTest, CustomMessageCarriesItsDataOrNull) {
  std::vector<sys::Value> data;
  auto owner = std::make_shared<int>(0);
  sys::NotificationCenter::standard().addObserver(
      owner, services::kPushNetworkDidReceiveMessage,
      [&data](const sys::Notification& note) { data.push_back(note.userInfo); });
  push->simulateCustomMessage({{"content", "hello"}, {"extras", {{"type", 2}}}});
  // A null payload is delivered as null `userInfo` rather than being dropped.
  push->simulateCustomMessage(sys::Value());
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0]["content"], "hello");
  EXPECT_TRUE(data[1].is_null());
}

TEST_F(PushClientTest, AliasIsAnsweredOnTheMainLoopWithTheScriptedCode) {
  struct Answer {
    int code;
    std::vector<std::string> tags;
    std::string alias;
  };
  std::vector<Answer> answers;
  auto record = [&answers](int code, const std::vector<std::string>& tags,
                           const std::string& alias) {
    answers.push_back({code, tags, alias});
  };
  services::Push::client().setAlias("13800000001", record);
  // The callback must not run inside `setAlias`; only draining the main loop delivers it.
  EXPECT_TRUE(answers.empty()) << "answered inside the call";
  sys::RunLoop::main().drain();
  ASSERT_EQ(answers.size(), 1u);
  // With no scripted answer yet, the code reported is 0.
  EXPECT_EQ(answers[0].code, 0);
  EXPECT_EQ(answers[0].alias, "13800000001");

  // The scripted code and tags apply to later alias calls.
  push->setAliasAnswer(6002, {"vip"});
  services::Push::client().setAlias("13800000002", record);
  sys::RunLoop::main().drain();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].code, 6002);
  EXPECT_EQ(answers[1].tags, std::vector<std::string>{"vip"});
  // Every requested alias is recorded in call order, whatever code it was answered with.
  EXPECT_EQ(push->aliases(), (std::vector<std::string>{"13800000001", "13800000002"}));
}

TEST_F(PushClientTest, SetUpRecordsTheKeyButNeverLogsIt) {
  services::Push::client().setup("b835c05dbb99e0c3e85514c5", "Publish channel", false);
  ASSERT_EQ(push->setupCalls().size(), 1u);
  EXPECT_EQ(push->setupCalls()[0].appKey, "b835c05dbb99e0c3e85514c5");
  // The channel name must reach the fixture's captured log, while the app key is recorded on the
  // client but must never appear there.
  EXPECT_TRUE(logHolds("Publish channel"));
  EXPECT_FALSE(logHolds("b835c05dbb99e0c3e85514c5"));
}

}  // namespace
