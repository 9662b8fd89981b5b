// The chat's screens of the own IM record, through the sandbox's IM server:
// a new IM user registers, sets his nickname, logs out and in again, and a
// wrong password is refused with the server's reason.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "SandboxProcess.h"
#include "chat/ORVOAlreadyLoginViewController.h"
#include "chat/ORVOLoginViewController.h"
#include "chat/ORVORegisterViewController.h"
#include "chat/ORVOSetDetailViewController.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Im.h"
#include "platform/ui/NavigationController.h"
#include "support/CleanRun.h"
#include "support/ui/Driver.h"

namespace {

namespace drive = ui::testing;

class ChatOwnRecordRoadTest : public drive::ToolkitTest {
 protected:
  void SetUp() override {
    drive::ToolkitTest::SetUp();
    home_ = support::startCleanRun();
    ASSERT_TRUE(sandbox_.start()) << "build haldren-sandbox first";
    services::Im::useServer("http://127.0.0.1:" + std::to_string(sandbox_.port()), home_ / "IM");
    navigation_ =
        std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    drive::show(navigation_);
  }
  void TearDown() override {
    drive::ToolkitTest::TearDown();
    sys::ResetList::runAll();
    sandbox_.stop();
  }

  static bool waitFor(const std::function<bool()>& condition) {
    return sys::RunLoop::main().runUntil(
        [&] {
          drive::settle();
          return condition();
        },
        30);
  }
  template <class Screen>
  std::shared_ptr<Screen> push() {
    auto screen = std::make_shared<Screen>();
    navigation_->pushViewController(screen, false);
    drive::settle();
    return screen;
  }
  template <class Screen>
  std::shared_ptr<Screen> top() const {
    return std::dynamic_pointer_cast<Screen>(navigation_->topViewController());
  }
  // The user's record as the server has it now.
  static std::optional<services::ChatUser> serverRecord(const std::string& userName) {
    std::optional<services::ChatUser> found;
    bool done = false;
    services::Im::client().fetchUser(userName, [&](const std::optional<services::ChatUser>& user,
                                                   const std::optional<services::ImError>&) {
      found = user;
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return found;
  }

  sandboxtest::SandboxProcess sandbox_;
  std::filesystem::path home_;
  std::shared_ptr<ui::NavigationController> navigation_;
};

TEST_F(ChatOwnRecordRoadTest, ANewImUserRegistersNamesHimselfAndLogsInAgain) {
  auto registration = push<haldren::ORVORegisterViewController>();
  ASSERT_TRUE(drive::type(registration->usernameTextField(), " road-user "));
  ASSERT_TRUE(drive::type(registration->passwordTextField(), "road-pw-1"));
  ASSERT_TRUE(drive::tap(registration->registerBtn()));
  ASSERT_TRUE(waitFor([&] { return top<haldren::ORVOSetDetailViewController>() != nullptr; }))
      << drive::screenDump();
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("lastUserName"), "road-user");
  ASSERT_TRUE(services::Im::client().isLoggedIn());

  // The set-up names him at the server.
  auto setUp = top<haldren::ORVOSetDetailViewController>();
  ASSERT_TRUE(drive::type(setUp->nameTextF(), "  路人甲 "));
  ASSERT_TRUE(drive::tap(setUp->doneBtn()));
  ASSERT_TRUE(waitFor([] { return drive::isShown("修改成功"); })) << drive::screenDump();
  auto record = serverRecord("road-user");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->nickname, "路人甲");

  // Logged out, he logs in again with the password alone; a wrong one is
  // refused with the server's reason.
  bool loggedOut = false;
  services::Im::client().logout([&](const std::optional<services::ImError>&) { loggedOut = true; });
  ASSERT_TRUE(waitFor([&] { return loggedOut; }));
  auto again = push<haldren::ORVOAlreadyLoginViewController>();
  EXPECT_EQ(again->userName()->currentTitle(), "road-user");
  ASSERT_TRUE(drive::type(again->passwordField(), "wrong-pw"));
  ASSERT_TRUE(drive::tap(again->loginBtn()));
  ASSERT_TRUE(waitFor([] { return drive::isShown("密码错误"); })) << drive::screenDump();
  EXPECT_FALSE(services::Im::client().isLoggedIn());
  drive::advance(2);
  again->passwordField()->setText("");
  ASSERT_TRUE(drive::type(again->passwordField(), "road-pw-1 "));
  ASSERT_TRUE(drive::tap(again->loginBtn()));
  ASSERT_TRUE(waitFor([] { return services::Im::client().isLoggedIn(); })) << drive::screenDump();
  EXPECT_EQ(services::Im::client().myInfo()->nickname, "路人甲");
  EXPECT_FALSE(sys::UserDefaults::standard().contains("password"));
}

}  // namespace
