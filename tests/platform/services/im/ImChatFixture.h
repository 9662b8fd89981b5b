#pragma once
// Members on devices of their own, each a local IM client with its own
// history file, all on one in-process service.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/services/ServicesFixture.h"
#include "platform/services/im/InProcessImServer.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/services/im/ScriptedImServer.h"
#include "support/foundation/Waits.h"
#include "support/services/ImEventRecorder.h"

namespace imchat {

using services::ChatContentKind;
using services::ChatConversation;
using services::ChatGroup;
using services::ChatMessage;
using services::ChatMessagePtr;
using services::ImCall;
using services::ImError;
using services::ImListener;
using services::LocalImClient;

using Recorder = ui::testing::ImEventRecorder;

// Two members, each on a device of their own with its own history file.
class ImChatTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    home = sys::AppHome::setTemporary();
    service = std::make_shared<services::ImService>();
    ASSERT_FALSE(service->registerAccount("HDQ1", "pw1"));
    ASSERT_FALSE(service->registerAccount("HDQ2", "pw2"));
    ASSERT_FALSE(service->registerAccount("HDQ3", "pw3"));
    // Alice's calls can be refused or held: her device reaches the service
    // through a server standing in for it.
    aliceScripts = std::make_shared<services::ScriptedImServer>(
        std::make_shared<services::InProcessImServer>(service));
    alice = device("alice.db", "HDQ1", "pw1", aliceScripts);
    bob = device("bob.db", "HDQ2", "pw2");
  }

  // `server`: what the device reaches the service through (none: the
  // service itself).
  std::shared_ptr<LocalImClient> device(const std::string& file, const std::string& user,
                                        const std::string& password,
                                        std::shared_ptr<services::ImServer> server = nullptr) {
    auto client = server ? std::make_shared<LocalImClient>(service, server, home / "IM" / file)
                         : std::make_shared<LocalImClient>(service, home / "IM" / file);
    if (!user.empty()) logIn(*client, user, password);
    return client;
  }

  static void logIn(LocalImClient& client, const std::string& user, const std::string& password) {
    std::optional<ImError> error;
    client.login(user, password,
                 [&](const std::optional<services::ChatUser>&, const std::optional<ImError>& e) {
                   error = e;
                 });
    sys::RunLoop::main().drain();
    EXPECT_FALSE(error) << user << ": " << (error ? error->description : "");
  }

  static void logOut(LocalImClient& client) {
    client.logout(nullptr);
    sys::RunLoop::main().drain();
  }

  // Runs the loop until `message` is through (or failed): a picture's upload
  // finishes on a thread of its own.
  static bool settled(const ChatMessagePtr& message) {
    return support::runLoopUntil([&] { return !services::isSendingStatus(message->status); });
  }

  // A group of `owner`'s device with `members`; the group as its owner sees it.
  ChatGroup makeGroup(LocalImClient& owner, const std::vector<std::string>& members) {
    std::optional<ChatGroup> group;
    owner.createGroup(
        "小组", "", members,
        [&](const std::optional<ChatGroup>& g, const std::optional<ImError>&) { group = g; });
    sys::RunLoop::main().drain();
    EXPECT_TRUE(group.has_value());
    return group.value_or(ChatGroup{});
  }

  ChatConversation open(LocalImClient& client, int kind, const std::string& target) {
    std::optional<ChatConversation> result;
    client.getConversation(
        kind, target, [&](const std::optional<ChatConversation>& c, const std::optional<ImError>&) {
          result = c;
        });
    sys::RunLoop::main().drain();
    EXPECT_TRUE(result.has_value());
    return result.value_or(ChatConversation{});
  }

  std::vector<ChatMessagePtr> page(LocalImClient& client, const std::string& id, int offset,
                                   int limit) {
    std::vector<ChatMessagePtr> out;
    client.fetchMessages(id, offset, limit,
                         [&](const std::vector<ChatMessagePtr>& messages,
                             const std::optional<ImError>&) { out = messages; });
    sys::RunLoop::main().drain();
    return out;
  }

  std::filesystem::path home;
  std::shared_ptr<services::ImService> service;
  std::shared_ptr<services::ScriptedImServer> aliceScripts;
  std::shared_ptr<LocalImClient> alice;
  std::shared_ptr<LocalImClient> bob;
};

}  // namespace imchat
