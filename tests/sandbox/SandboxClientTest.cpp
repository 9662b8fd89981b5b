// The client's own command path (PZDataService) against the sandbox.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SandboxProcess.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/images/Image.h"
#include "shell/command/PZDataService.h"
#include "support/CleanRun.h"
#include "support/foundation/Waits.h"
#include "support/ui/Pictures.h"

namespace {

using haldren::Command;
using haldren::PZDataService;

// Holds what one command came back with. done is set by either block so a wait loop can stop.
// code() reads the first element's returnCode: -999 when there is no non-empty array answer, -998
// when that element has no returnCode.
struct Outcome {
  bool done = false;
  std::optional<sys::Value> answer;
  std::optional<net::Error> error;
  int code() const {
    if (!answer || !answer->is_array() || answer->empty()) return -999;
    return (*answer)[0].value("returnCode", -998);
  }
  // The two ends of a command; the outcome must outlive it.
  PZDataService::SuccessBlock success() {
    // The block captures this, so the Outcome must not be moved or copied while the block is
    // pending, or it would write into the old object.
    return [this](const std::optional<sys::Value>& received) {
      answer = received;
      done = true;
    };
  }
  PZDataService::FailureBlock failure() {
    return [this](const net::Error& failed) {
      error = failed;
      done = true;
    };
  }
};

class SandboxClientTest : public ::testing::Test {
 protected:
  // Each test gets a clean run and its own sandbox. The client's settings are read from the
  // client.json whose path the sandbox was given, and only after start succeeds.
  void SetUp() override {
    support::startCleanRun();
    const auto clientConfig = process.folder() / "client.json";
    ASSERT_TRUE(process.start({"--client-config", clientConfig.string()}));
    sys::Settings::setCurrent(sys::Settings::load(clientConfig));
  }
  // Drops what the main run loop still holds and restores the test settings, so nothing later
  // points at this test's stopped sandbox.
  void TearDown() override {
    sys::RunLoop::main().reset();
    sys::Settings::setCurrent(sys::Settings::forTests());
  }

  // Sends through the client and pumps the main run loop until either block runs. A timeout or an
  // error is only a non-fatal expectation, and the outcome is still returned for the caller to
  // check code().
  Outcome send(Command command, const sys::Value& secondDic) {
    Outcome outcome;
    PZDataService::send(command, secondDic, outcome.success(), outcome.failure());
    EXPECT_TRUE(support::runLoopUntil([&outcome] { return outcome.done; }));
    EXPECT_FALSE(outcome.error) << (outcome.error ? outcome.error->message : "");
    return outcome;
  }

  // Hashes the plain password first, because the sandbox helper takes the digest.
  static sys::Value loginParameters(const std::string& mobile, const std::string& password) {
    return sandboxtest::loginParameters(mobile, sandboxtest::upperMd5(password));
  }

  sandboxtest::SandboxProcess process;
};

// A wrong password answers 5 and an unknown number answers 3, both before the correct login
// answers 0. The token from that login is then accepted by userInfo, while the sandbox's expired
// token answers 1.
TEST_F(SandboxClientTest, LoginTokenIsAcceptedByUserInfo) {
  Outcome wrong = send(Command::login, loginParameters("13800000001", "wrong1"));
  EXPECT_EQ(wrong.code(), 5);
  Outcome unknown = send(Command::login, loginParameters("13899999999", "abc123"));
  EXPECT_EQ(unknown.code(), 3);

  Outcome login = send(Command::login, loginParameters("13800000001", "abc123"));
  ASSERT_EQ(login.code(), 0);
  // The session is the answer's second element.
  const sys::Value& session = (*login.answer)[1];
  EXPECT_EQ(session["userId"], 10001);

  Outcome info = send(Command::userInfo, {{"token", session["token"]}, {"userId", 10001}});
  ASSERT_EQ(info.code(), 0);
  EXPECT_EQ((*info.answer)[1]["mobileNbr"], "13800000001");

  Outcome expired =
      send(Command::userInfo, {{"token", "sandbox-expired-token-10001"}, {"userId", 10001}});
  EXPECT_EQ(expired.code(), 1);
}

TEST_F(SandboxClientTest, ControlLineAndUnknownCommands) {
  Outcome limits = send(Command::controlLine, sys::Value::object());
  ASSERT_EQ(limits.code(), 0);
  EXPECT_EQ((*limits.answer)[1]["wkxInvestUnit"], 100);
  // A number no command has.
  Outcome unknown;
  // Goes through requestWithURL directly because Command has no member for an unknown name. The
  // refusal still arrives on the success block, carrying code 99.
  PZDataService::requestWithURL(sys::Settings::current().commandURL,
                                {{"command", "noSuchCommand"}, {"alias", 9999}},
                                sys::Value::object(), "POST", unknown.success(), unknown.failure());
  ASSERT_TRUE(support::runLoopUntil([&unknown] { return unknown.done; }));
  EXPECT_EQ(unknown.code(), 99);
}

TEST_F(SandboxClientTest, UploadedAvatarIsServedUnderItsFileName) {
  // Both upload tests store the member's number as username before uploading.
  sys::UserDefaults::standard().setString("username", "13800000001");
  // A 64 by 64 PNG of one colour; the served file must match these bytes exactly.
  const std::string png = ui::Image::filled({64, 64}, 30, 60, 90)->pngData();
  Outcome outcome;
  PZDataService::upLoadFileWithURL(sys::Settings::current().uploadURL, png, outcome.success(),
                                   outcome.failure());
  ASSERT_TRUE(support::runLoopUntil([&outcome] { return outcome.done; }));
  ASSERT_FALSE(outcome.error) << outcome.error->message;
  ASSERT_EQ(outcome.code(), 0);
  std::string name = (*outcome.answer)[1]["fileName"];
  // The name comes from the upload's answer, and a plain GET of /head_image/ with that name must
  // return the very bytes sent.
  EXPECT_EQ(process.get("/head_image/" + name).body, png);
}

// A picture no client could show (24 KB that decode to 196 million pixels)
// reaches the failure block, as any failed upload does.
TEST_F(SandboxClientTest, AnAvatarNoClientCouldShowFailsAsAnyFailedUpload) {
  sys::UserDefaults::standard().setString("username", "13800000001");
  Outcome outcome;
  PZDataService::upLoadFileWithURL(sys::Settings::current().uploadURL,
                                   ui::testing::blackPng(14000, 14000), outcome.success(),
                                   outcome.failure());
  ASSERT_TRUE(support::runLoopUntil([&outcome] { return outcome.done; }));
  // Only the failure block ran: there is an error and no answer.
  ASSERT_TRUE(outcome.error);
  EXPECT_FALSE(outcome.answer);
}

}  // namespace
