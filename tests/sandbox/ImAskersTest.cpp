// Who the IM server tells the lane its reads share each session is, in
// process: a member's name opened with his platform session is a member's,
// a free name's is not, a token it never opened is nobody it knows, and a
// session it has not met since it started is known again at its first call.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Bounds.h"
#include "SandboxProcess.h"
#include "SandboxServer.h"
#include "im/ImAskers.h"
#include "platform/foundation/JsonText.h"
#include "store/SandboxStore.h"

namespace {

class ImAskersTest : public ::testing::Test {
 protected:
  sandbox::ImServerRoutes& im() { return server_->imServer(); }
  std::optional<sandbox::ImAskers::Kind> kindOf(const std::string& token) {
    return im().askers().find("Bearer " + token);
  }
  // Registers and logs in `name`; its session's token.
  std::string join(const std::string& name, const sys::Value& more = sys::Value::object()) {
    sys::Value account = {{"userName", name}, {"password", name + "-pw"}};
    account.update(more);
    im().call("register", "", account.dump());
    const auto login = im().call("login", "", account.dump());
    const auto body = sys::JsonText::read(login.text).value_or(login.body);
    return body.value("token", std::string());
  }
  // The sandbox started again on its store.
  void restart() {
    server_.reset();
    server_ = std::make_unique<sandbox::SandboxServer>(store_, options());
  }

  sandboxtest::SandboxProcess folder_;  // a settings file and a scratch folder
  sandbox::SandboxStore store_{folder_.folder() / "store.db",
                               sandboxtest::sourceDir() / "sandbox" / "seed.json", true};

 private:
  sandbox::ServerOptions options() { return sandbox::ServerOptions{folder_.settings(), {}, {}}; }
  std::unique_ptr<sandbox::SandboxServer> server_ =
      std::make_unique<sandbox::SandboxServer>(store_, options());
};

TEST_F(ImAskersTest, AMembersSessionIsKnownAsHisAndAFreeNamesAsFree) {
  const std::string member = join("HDQ10001", {{"platformToken", store_.issueToken(10001, 3600)}});
  const std::string free = join("freename");
  ASSERT_FALSE(member.empty());
  ASSERT_FALSE(free.empty());

  const auto his = kindOf(member);
  ASSERT_TRUE(his);
  EXPECT_EQ(his->name, "HDQ10001");
  EXPECT_TRUE(his->member);
  const auto theirs = kindOf(free);
  ASSERT_TRUE(theirs);
  EXPECT_EQ(theirs->name, "freename");
  EXPECT_FALSE(theirs->member);

  EXPECT_FALSE(kindOf("a0b1c2d3e4f5a0b1c2d3e4f5a0b1c2d3e4f5a0b1c2d3e4f5"));
  EXPECT_FALSE(im().askers().find(member)) << "a token without its Bearer";
  EXPECT_FALSE(im().askers().find("Basic " + member));
}

TEST_F(ImAskersTest, ASessionNotMetSinceTheStartIsKnownAgainAtItsFirstCall) {
  const std::string member = join("HDQ10001", {{"platformToken", store_.issueToken(10001, 3600)}});
  restart();
  EXPECT_FALSE(kindOf(member));
  im().call("user", member, R"({"userName":"HDQ10001"})");
  const auto his = kindOf(member);
  ASSERT_TRUE(his);
  EXPECT_TRUE(his->member);
}

TEST(ImAskersBoundTest, ItKeepsWhatItWasToldLatelyAndForgetsTheRestPastItsBound) {
  sandbox::ImAskers askers;
  auto tell = [&](int i) {
    askers.note(sandbox::SandboxStore::tokenHash("token" + std::to_string(i)),
                "name" + std::to_string(i));
  };
  auto knows = [&](int i) { return askers.find("Bearer token" + std::to_string(i)).has_value(); };
  constexpr int kBound = static_cast<int>(sandbox::bounds::kMostImAskersKnown);
  for (int i = 0; i < 3 * kBound; ++i) {
    tell(i);
    // The first is told again all along, as an active device's calls tell it.
    if (i % 100 == 0) tell(0);
  }
  EXPECT_TRUE(knows(0));
  EXPECT_FALSE(knows(1));
  EXPECT_TRUE(knows(3 * kBound - 1));
}

}  // namespace
