#pragma once
// The chat's tests: a clean toolkit and app home, and a local IM client on a
// fresh service, logged in as member 10001 ("HDQ10001"). Other members act
// at the service through the client's receive helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/services/im/ScriptedImServer.h"
#include "support/CleanRun.h"
#include "support/services/ImCallLog.h"
#include "support/ui/Driver.h"

namespace chattest {

inline constexpr const char* kMe = "HDQ10001";
inline constexpr const char* kPartner = "HDQ10002";

class ChatFixture : public ui::testing::ToolkitTest {
 protected:
  void SetUp() override {
    ui::testing::ToolkitTest::SetUp();
    support::startCleanRun();
    imCalls_ = support::ImCallLog::install();
    im_ = services::Im::installLocal();
    for (const char* user : {kMe, kPartner, "HDQ10003"}) {
      ASSERT_FALSE(im_->service().registerAccount(user, std::string(user) + "pw"));
    }
    logInAs(kMe);
  }

  services::LocalImClient& im() { return *im_; }
  // The server standing in for the IM service under it: its calls' scripts.
  services::ScriptedImServer& imScripts() { return *services::Im::scripted(); }
  // The IM calls the app made in this test (it keeps no password).
  support::ImCallLog& imCalls() { return *imCalls_; }

  void logInAs(const std::string& user) {
    im_->login(user, user + "pw", nullptr);
    drain();
  }

  static void drain() { sys::RunLoop::main().drain(); }

  // The single conversation with `partner`, as the client makes it.
  services::ChatConversation single(const std::string& partner = kPartner) {
    std::optional<services::ChatConversation> result;
    im_->getConversation(services::kConversationSingle, partner,
                         [&](const std::optional<services::ChatConversation>& c,
                             const std::optional<services::ImError>&) { result = c; });
    drain();
    EXPECT_TRUE(result.has_value());
    return result.value_or(services::ChatConversation{});
  }

  // The conversation's history, newest first.
  std::vector<services::ChatMessagePtr> history(const std::string& conversationId,
                                                int limit = 1000) {
    std::vector<services::ChatMessagePtr> out;
    im_->fetchMessages(conversationId, 0, limit,
                       [&](const std::vector<services::ChatMessagePtr>& page,
                           const std::optional<services::ImError>&) { out = page; });
    drain();
    return out;
  }

 private:
  std::shared_ptr<support::ImCallLog> imCalls_;
  std::shared_ptr<services::LocalImClient> im_;
};

}  // namespace chattest
