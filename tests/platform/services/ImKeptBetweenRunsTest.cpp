// The IM service and client as the client application runs them: accounts
// and the login outlive a run, and the accounts file never holds a password.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "ServicesFixture.h"
#include "platform/crypto/PasswordDigest.h"
#include "platform/services/Im.h"

namespace {

namespace fs = std::filesystem;
using services::ImError;
using services::ImProfileChange;

// The folder name joins the random seed and the test name, so tests or runs with different seeds
// keep separate folders. It is removed before and after each test.
class ImKeptBetweenRunsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    folder = fs::temp_directory_path() /
             ("im-kept-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
  }
  void TearDown() override {
    ServicesTest::TearDown();
    fs::remove_all(folder);
  }
  // A new run: a fresh service and client that keep what they know in the folder.
  void newRun() {
    // ResetList clears the process's kept state, so the next client and service know only what
    // keepBetweenRuns reads from the folder. The virtual clock is set again after that reset.
    sys::ResetList::runAll();
    sys::RunLoop::main().useVirtualClock();
    services::Im::keepBetweenRuns(folder);
  }
  // Runs one IM call with a completion that records its error, then drains the loop. It checks
  // that the completion ran, and returns the error, or nothing on success.
  std::optional<ImError> call(const std::function<void(services::ImUserCompletion)>& start) {
    std::optional<ImError> result;
    bool done = false;
    start([&](const std::optional<services::ChatUser>&, const std::optional<ImError>& error) {
      result = error;
      done = true;
    });
    sys::RunLoop::main().drain();
    EXPECT_TRUE(done);
    return result;
  }
  static std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path folder;
};

TEST_F(ImKeptBetweenRunsTest, TheLoginAndTheProfileOutliveARunAndLogoutEndsThem) {
  newRun();
  auto& im = services::Im::client();
  EXPECT_FALSE(im.isLoggedIn());
  // Registering, logging in and both profile changes run in the first run, so the second run can
  // find all of them.
  ASSERT_FALSE(call([&](auto done) { im.registerUser("HDQ10001", "10001secret", done); }));
  ASSERT_FALSE(call([&](auto done) { im.login("HDQ10001", "10001secret", done); }));
  ASSERT_FALSE(call([&](auto done) { im.updateMyInfo(ImProfileChange::avatar("JPEG"), done); }));
  ASSERT_FALSE(call([&](auto done) { im.updateMyInfo(ImProfileChange::nickname("小河"), done); }));
  // No password in what is kept.
  EXPECT_EQ(fileText(folder / "accounts.json").find("10001secret"), std::string::npos);

  newRun();
  auto& next = services::Im::client();
  // Nobody logs in during the second run: the login and the profile come from the folder.
  ASSERT_TRUE(next.isLoggedIn());
  ASSERT_TRUE(next.myInfo());
  EXPECT_EQ(next.myInfo()->userName, "HDQ10001");
  EXPECT_EQ(next.myInfo()->nickname, "小河");
  EXPECT_EQ(next.myInfo()->avatarData, "JPEG");
  // Only avatar data was given, yet an avatar URL is set.
  EXPECT_FALSE(next.myInfo()->avatarURL.empty());
  // The kept account checks the password as before.
  auto wrong = call([&](auto done) { next.login("HDQ10001", "other", done); });
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->code, services::kImErrorWrongPassword);
  EXPECT_FALSE(next.isLoggedIn());  // a failed login leaves nobody logged in
  ASSERT_FALSE(call([&](auto done) { next.login("HDQ10001", "10001secret", done); }));
  // The kept account still blocks a second registration of the same name.
  EXPECT_EQ(call([&](auto done) { next.registerUser("HDQ10001", "x", done); })->code,
            services::kImErrorUserExists);

  bool loggedOut = false;
  // loggedOut is set only when logout reports no error.
  next.logout([&](const std::optional<ImError>& error) { loggedOut = !error; });
  sys::RunLoop::main().drain();
  ASSERT_TRUE(loggedOut);
  newRun();
  EXPECT_FALSE(services::Im::client().isLoggedIn());
  // Logout ends the kept login but keeps the account.
  EXPECT_TRUE(services::Im::service()->hasAccount("HDQ10001"));
}

TEST_F(ImKeptBetweenRunsTest, AnUnreadableAccountsFileIsMovedAsideAndTheRunStartsEmpty) {
  fs::create_directories(folder);
  // An accounts file that is not JSON, next to a session naming a user.
  std::ofstream(folder / "accounts.json") << "{not json";
  std::ofstream(folder / "session.json") << R"({"userName":"HDQ10001"})";
  newRun();
  // The unreadable file is renamed with the suffix ".moved-1", not deleted.
  EXPECT_TRUE(fs::exists(folder / "accounts.json.moved-1"));
  EXPECT_TRUE(services::Im::service()->userNames().empty());
  // A login whose account is gone is not taken up.
  EXPECT_FALSE(services::Im::client().isLoggedIn());
  // The session of the lost account is removed, not just ignored.
  EXPECT_FALSE(fs::exists(folder / "session.json"));
}

TEST(PasswordDigestTest, MatchesOnlyItsPasswordAndSaltsEachDigest) {
  const auto first = crypto::PasswordDigest::make("abc123");
  const auto second = crypto::PasswordDigest::make("abc123");
  // A 32-character salt and a 64-character digest. Two digests made from one password differ in
  // both, since each gets its own salt.
  EXPECT_EQ(first.salt.size(), 32u);
  EXPECT_EQ(first.digest.size(), 64u);
  EXPECT_NE(first.salt, second.salt);
  EXPECT_NE(first.digest, second.digest);
  EXPECT_TRUE(first.matches("abc123"));
  EXPECT_FALSE(first.matches("abc124"));
  EXPECT_FALSE(first.matches(""));
  // The right salt with a wrong digest does not match.
  EXPECT_FALSE((crypto::PasswordDigest{first.salt, "00"}).matches("abc123"));
}

}  // namespace
