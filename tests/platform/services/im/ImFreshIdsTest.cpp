// The ids of a member's own messages once the service's store is made afresh
// under a history the device kept: the service gives its ids out again, and
// takes a message only under an id it gave. A new message and a failed one
// sent again are both delivered, each in its place in the conversation.
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/services/ServicesFixture.h"
#include "platform/services/im/ImHistory.h"
#include "platform/services/im/InProcessImServer.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/ui/images/Image.h"

namespace {

namespace fs = std::filesystem;
using services::ChatMessage;
using services::ChatMessagePtr;
using services::ImError;

constexpr const char* kMe = "HDQ1";
constexpr const char* kPartner = "HDQ2";
const std::string kWithPartner = std::string(kPartner) + "_1";
const std::string kWithMe = std::string(kMe) + "_1";

// A service that, as the IM server does, refuses a message whose id it
// never gave out (898003).
class IdCheckingServer : public services::InProcessImServer {
 public:
  using InProcessImServer::InProcessImServer;
  std::string newMessageId() override {
    std::string id = InProcessImServer::newMessageId();
    given.insert(id);
    return id;
  }
  void send(const ChatMessage& message, Done done) override {
    if (!given.count(message.messageId))
      return done(ImError{services::kImErrorInvalidParameter, "invalid parameter: message id"});
    InProcessImServer::send(message, std::move(done));
  }
  std::set<std::string> given;
};

class ImFreshIdsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    folder = sys::AppHome::setTemporary();
  }
  void TearDown() override {
    me.reset();
    partner.reset();
    ServicesTest::TearDown();
  }

  // The service with a store of its own (made afresh each time), the
  // member's device on his kept history and his partner's device.
  void startService() {
    me.reset();
    partner.reset();
    service = std::make_shared<services::ImService>();
    ASSERT_FALSE(service->registerAccount(kMe, "me-pw"));
    ASSERT_FALSE(service->registerAccount(kPartner, "partner-pw"));
    server = std::make_shared<IdCheckingServer>(service);
    me = std::make_shared<services::LocalImClient>(
        std::static_pointer_cast<services::ImServer>(server), folder / "me.db");
    // The partner's device is new with each service: it holds only what
    // this service delivered.
    fs::remove_all(folder / "partner");
    partner = std::make_shared<services::LocalImClient>(
        std::static_pointer_cast<services::ImServer>(
            std::make_shared<services::InProcessImServer>(service)),
        folder / "partner" / "history.db");
    logIn(*me, kMe, "me-pw");
    logIn(*partner, kPartner, "partner-pw");
    std::optional<std::optional<ImError>> opened;
    me->getConversation(services::kConversationSingle, kPartner,
                        [&](const auto&, const auto& error) { opened = error; });
    sys::RunLoop::main().drain();
    ASSERT_TRUE(opened && !*opened);
  }
  static void logIn(services::LocalImClient& device, const std::string& user,
                    const std::string& password) {
    std::optional<std::optional<ImError>> answer;
    device.login(user, password, [&](const auto&, const auto& error) { answer = error; });
    sys::RunLoop::main().drain();
    ASSERT_TRUE(answer && !*answer);
  }
  ChatMessagePtr send(const ChatMessagePtr& message) {
    me->sendMessage(kWithPartner, message);
    sys::RunLoop::main().drain();
    return message;
  }
  static std::vector<ChatMessagePtr> page(services::LocalImClient& device,
                                          const std::string& conversationId) {
    std::vector<ChatMessagePtr> out;
    device.fetchMessages(conversationId, 0, 50, [&](const auto& messages, const auto&) {
      out.assign(messages.rbegin(), messages.rend());
    });
    sys::RunLoop::main().drain();
    return out;
  }
  static std::vector<std::string> texts(const std::vector<ChatMessagePtr>& messages) {
    std::vector<std::string> out;
    for (const auto& message : messages) out.push_back(message->text);
    return out;
  }

  fs::path folder;
  std::shared_ptr<services::ImService> service;
  std::shared_ptr<IdCheckingServer> server;
  std::shared_ptr<services::LocalImClient> me;
  std::shared_ptr<services::LocalImClient> partner;
};

TEST_F(ImFreshIdsTest, NewMessagesAfterTheServicesStoreIsMadeAfreshAreDelivered) {
  startService();
  std::set<std::string> before;
  for (const char* text : {"一", "二"}) {
    auto sent = send(ChatMessage::textMessage(text));
    ASSERT_EQ(sent->status, services::kChatStatusDone);
    before.insert(sent->messageId);
  }

  // The service's store is made afresh: the ids it gives come round again.
  startService();
  std::set<std::string> ids = before;
  for (const char* text : {"三", "四", "五"}) {
    auto sent = send(ChatMessage::textMessage(text));
    EXPECT_EQ(sent->status, services::kChatStatusDone) << text << " as " << sent->messageId;
    EXPECT_TRUE(server->given.count(sent->messageId)) << sent->messageId;
    EXPECT_TRUE(ids.insert(sent->messageId).second)
        << "an id the history holds: " << sent->messageId;
  }
  EXPECT_EQ(texts(page(*partner, kWithMe)), (std::vector<std::string>{"三", "四", "五"}));
  EXPECT_EQ(texts(page(*me, kWithPartner)),
            (std::vector<std::string>{"一", "二", "三", "四", "五"}));
}

// Failed messages the history kept from before: one the earlier client
// filed under a local id ("~2") and a picture under an id of the service
// before. Sent again, each goes out under an id the service gave now, keeps
// its place, and the picture its bytes.
TEST_F(ImFreshIdsTest, AFailedMessageFromBeforeIsDeliveredWhenSentAgain) {
  const std::string png = ui::Image::filled({30, 20}, 200, 40, 40)->pngData();
  {
    services::ImHistory kept(folder / "me.db");
    kept.ensureConversation(kMe, services::kConversationSingle, kPartner);
    auto failed = [](const std::string& id, ChatMessagePtr message) {
      message->messageId = id;
      message->status = services::kChatStatusFailed;
      message->conversationKind = services::kConversationSingle;
      message->targetId = kPartner;
      message->timestamp = 100;
      message->sender = services::ChatUser{kMe, {}, 0, {}, {}, {}, {}, {}};
      return message;
    };
    ASSERT_TRUE(kept.insert(kMe, kWithPartner, *failed("m1", ChatMessage::textMessage("旧的"))));
    ASSERT_TRUE(
        kept.insert(kMe, kWithPartner, *failed("m1~2", ChatMessage::textMessage("没发出去"))));
    ASSERT_TRUE(kept.insert(kMe, kWithPartner, *failed("m7", ChatMessage::imageMessage(png))));
  }
  startService();
  const auto kept = page(*me, kWithPartner);
  ASSERT_EQ(kept.size(), 3u);
  for (std::size_t i : {1u, 2u}) {
    SCOPED_TRACE(kept[i]->messageId);
    auto again = send(kept[i]);
    EXPECT_EQ(again->status, services::kChatStatusDone);
    EXPECT_TRUE(server->given.count(again->messageId)) << again->messageId;
  }
  EXPECT_FALSE(me->messageById(kWithPartner, "m1~2"));
  EXPECT_FALSE(me->messageById(kWithPartner, "m7"));

  const auto after = page(*me, kWithPartner);
  ASSERT_EQ(after.size(), 3u) << "each is still the one row it was";
  EXPECT_EQ(after[0]->messageId, "m1");
  EXPECT_EQ(after[1]->text, "没发出去");
  EXPECT_EQ(after[2]->imageData, png);
  EXPECT_EQ(after[2]->status, services::kChatStatusDone);
  const auto delivered = page(*partner, kWithMe);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0]->text, "没发出去");
  EXPECT_EQ(delivered[1]->imageData, png);
}

}  // namespace
