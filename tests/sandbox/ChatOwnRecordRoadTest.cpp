// The chat's screens of the own IM record and the recent contacts, through
// the sandbox's IM server: a new IM user registers, sets his nickname, logs
// out and in again (a wrong password refused with the server's reason); the
// profile changes gender, signature and avatar at the server; the recent
// contacts list who wrote and open the conversation.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ChatRoadFixture.h"
#include "SandboxProcess.h"
#include "chat/account/ORVOAlreadyLoginViewController.h"
#include "chat/account/ORVOChangeNameViewController.h"
#include "chat/account/ORVOLoginViewController.h"
#include "chat/account/ORVOPersonViewController.h"
#include "chat/account/ORVORegisterViewController.h"
#include "chat/account/ORVOSetDetailViewController.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/list/LinkmanCell.h"
#include "chat/list/LinkmanController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/ImPeer.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/images/ImagePickerController.h"
#include "support/ui/Driver.h"
#include "support/ui/TableDriver.h"

namespace {

namespace drive = ui::testing;

// Each test starts the sandbox, points the IM client at its server with the client's files under
// this test's home, and shows a navigation controller that the screens are pushed onto.
class ChatOwnRecordRoadTest : public sandboxtest::ChatRoadFixture {
 protected:
  void SetUp() override {
    ChatRoadFixture::SetUp();
    // A failed ASSERT in SetUp ends the test before its body runs, so no test reaches a server
    // that is not there.
    ASSERT_TRUE(sandbox_.start()) << "build haldren-sandbox first";
    services::Im::useServer(url(), home_ / "IM");
    showNavigation();
  }

  template <class Screen>
  std::shared_ptr<Screen> push() {
    // Pushed without animation and then settled, so the screen has loaded its views before the
    // test types or taps into them.
    auto screen = std::make_shared<Screen>();
    navigation_->pushViewController(screen, false);
    drive::settle();
    return screen;
  }
  template <class Screen>
  std::shared_ptr<Screen> top() const {
    // Yields null while the top screen is of another type, which lets settleUntil wait for a
    // particular screen to arrive.
    return std::dynamic_pointer_cast<Screen>(navigation_->topViewController());
  }
  // The user's record as the server has it now.
  static std::optional<services::ChatUser> serverRecord(const std::string& userName) {
    // Turns the asynchronous fetch into a plain return by settling the run loop until the callback
    // has run; the error is ignored, so a refused fetch or a timeout both come back as an empty
    // optional.
    std::optional<services::ChatUser> found;
    bool done = false;
    services::Im::client().fetchUser(userName, [&](const std::optional<services::ChatUser>& user,
                                                   const std::optional<services::ImError>&) {
      found = user;
      done = true;
    });
    EXPECT_TRUE(drive::settleUntil([&] { return done; }));
    return found;
  }

  // Signs `user` up at the server and logs the client in as him.
  void signUp(const std::string& user, const std::string& password) {
    // Registers first and logs in only after registration has answered; each step waits for its
    // own callback.
    auto& client = services::Im::client();
    bool registered = false;
    client.registerUser(user, password,
                        [&](const std::optional<services::ChatUser>&,
                            const std::optional<services::ImError>& error) {
                          // The streamed description is built only when the expectation fails, and
                          // then the error is set, so the dereference has a value.
                          EXPECT_FALSE(error) << error->description;
                          registered = true;
                        });
    // A failed ASSERT here returns from signUp alone; the calling test goes on after it.
    ASSERT_TRUE(drive::settleUntil([&] { return registered; }));
    bool loggedIn = false;
    client.login(user, password,
                 [&](const std::optional<services::ChatUser>&,
                     const std::optional<services::ImError>& error) {
                   EXPECT_FALSE(error) << error->description;
                   loggedIn = true;
                 });
    ASSERT_TRUE(drive::settleUntil([&] { return loggedIn; }));
  }
};

TEST_F(ChatOwnRecordRoadTest, ANewImUserRegistersNamesHimselfAndLogsInAgain) {
  auto registration = push<haldren::ORVORegisterViewController>();
  // The user name is typed with spaces around it; the saved lastUserName below is "road-user", so
  // the screen stores it trimmed.
  ASSERT_TRUE(drive::type(registration->usernameTextField(), " road-user "));
  ASSERT_TRUE(drive::type(registration->passwordTextField(), "road-pw-1"));
  ASSERT_TRUE(drive::tap(registration->registerBtn()));
  ASSERT_TRUE(drive::settleUntil([&] {
    return top<haldren::ORVOSetDetailViewController>() != nullptr;
  })) << drive::screenDump();
  EXPECT_EQ(sys::UserDefaults::standard().stringForKey("lastUserName"), "road-user");
  // Registration also logs the client in, before any nickname is set.
  ASSERT_TRUE(services::Im::client().isLoggedIn());

  // The set-up names him at the server (it shows nothing of the answer).
  auto setUp = top<haldren::ORVOSetDetailViewController>();
  // Padded with spaces too; the server record is then checked for the trimmed nickname.
  ASSERT_TRUE(drive::type(setUp->nameTextF(), "  路人甲 "));
  ASSERT_TRUE(drive::tap(setUp->doneBtn()));
  // The server is polled for the record because the set-up screen shows nothing when the answer
  // arrives.
  ASSERT_TRUE(drive::settleUntil([&] {
    auto record = serverRecord("road-user");
    return record && record->nickname == "路人甲";
  })) << drive::screenDump();

  // Logged out, he logs in again with the password alone; a wrong one is
  // refused, and only the spinner goes.
  bool loggedOut = false;
  services::Im::client().logout([&](const std::optional<services::ImError>&) { loggedOut = true; });
  ASSERT_TRUE(drive::settleUntil([&] { return loggedOut; }));
  auto again = push<haldren::ORVOAlreadyLoginViewController>();
  // With the client logged out, the screen still shows the user name that was kept from the
  // registration.
  EXPECT_EQ(again->userName()->currentTitle(), "road-user");
  ASSERT_TRUE(drive::type(again->passwordField(), "wrong-pw"));
  ASSERT_TRUE(drive::tap(again->loginBtn()));
  // The spinner is checked straight after the tap, before the server has answered.
  ASSERT_TRUE(drive::isShown("正在登陆"));
  // Waits until the view no longer has a HUD, meaning the refusal has come back.
  ASSERT_TRUE(drive::settleUntil([&] { return !ui::ProgressHUD::HUDForView(again->view()); }))
      << drive::screenDump();
  // After a wrong password no "密码错误" text is on screen; only the spinner goes.
  EXPECT_FALSE(drive::isShown("密码错误"));
  EXPECT_FALSE(services::Im::client().isLoggedIn());
  // The field is cleared first, because typing appends to the wrong password already in it.
  again->passwordField()->setText("");
  // The trailing space is accepted, so the password is trimmed before the login.
  ASSERT_TRUE(drive::type(again->passwordField(), "road-pw-1 "));
  ASSERT_TRUE(drive::tap(again->loginBtn()));
  ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().isLoggedIn(); }))
      << drive::screenDump();
  EXPECT_EQ(services::Im::client().myInfo()->nickname, "路人甲");
  // After both logins, no password is kept in the user defaults.
  EXPECT_FALSE(sys::UserDefaults::standard().contains("password"));
}

TEST_F(ChatOwnRecordRoadTest, TheProfileChangesGenderSignatureAndAvatarAtTheServer) {
  signUp("profile-user", "profile-pw");
  auto profile = push<haldren::ORVOPersonViewController>();

  // Gender: the picker, then a touch of the list.
  ASSERT_TRUE(drive::tapRow(profile->personTabl(), ui::IndexPath::forRow(1, 0)));
  ASSERT_TRUE(profile->genderPicker()->spinTo(1, 0));
  ASSERT_TRUE(drive::tapPoint({187, 420}));
  // This waits on the client's own copy of the record; the server's copy is checked after the
  // signature has been saved as well.
  ASSERT_TRUE(drive::settleUntil([] { return services::Im::client().myInfo()->gender == 2; }));

  // Signature: the editor, saved.
  ASSERT_TRUE(drive::tapRow(profile->personTabl(), ui::IndexPath::forRow(3, 0)));
  auto editor = top<haldren::ORVOChangeNameViewController>();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(drive::type(editor->nameTextField(), "稳中求进"));
  ASSERT_TRUE(drive::tapBarButton("保存"));
  ASSERT_TRUE(drive::settleUntil([&] {
    return top<haldren::ORVOPersonViewController>() != nullptr;
  })) << drive::screenDump();
  auto record = serverRecord("profile-user");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->gender, 2);
  EXPECT_EQ(record->signature, "稳中求进");

  // Avatar: a large picture from the library goes up whole.
  auto setUp = push<haldren::ORVOSetDetailViewController>();
  setUp->photoClick();
  drive::settle();
  auto picker =
      std::dynamic_pointer_cast<ui::ImagePickerController>(setUp->presentedViewController());
  ASSERT_TRUE(picker) << drive::screenDump();
  // The picker's delegate is called directly with a 1600×1200 picture, so no library browsing is
  // needed.
  setUp->imagePickerDidFinishPicking(
      *picker, {ui::kMediaTypeImage, ui::Image::filled({1600, 1200}, 20, 120, 200), nullptr});
  // "上传成功" is the screen's sign that the upload has finished; only after it is the server asked
  // for the avatar URL.
  ASSERT_TRUE(drive::settleUntil([] { return drive::isShown("上传成功"); })) << drive::screenDump();
  record = serverRecord("profile-user");
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->avatarURL.empty());

  // The server takes no avatar that is not a picture.
  std::optional<services::ImError> refused;
  bool done = false;
  // Sent straight through the client with no screen involved, to show the server itself refuses a
  // text as an avatar.
  services::Im::client().updateMyInfo(
      services::ImProfileChange::avatar("not a picture"),
      [&](const std::optional<services::ChatUser>&, const std::optional<services::ImError>& error) {
        refused = error;
        done = true;
      });
  ASSERT_TRUE(drive::settleUntil([&] { return done; }));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, services::kImErrorInvalidParameter);
}

TEST_F(ChatOwnRecordRoadTest, RecentContactsListWhoWroteAndOpenTheConversation) {
  // Members' IM accounts open only with their platform sessions.
  auto first = sandbox_.login("13800000001", "abc123");
  auto second = sandbox_.login("13900000002", "test2016");
  ASSERT_TRUE(first && second);
  services::Im::client().setPlatformSession(first->first);
  signUp("HDQ10001", "HDQ10001-pw");
  // Only the local client exposes the server, which is needed to open a second connection for the
  // other member.
  auto* local = dynamic_cast<services::LocalImClient*>(&services::Im::client());
  ASSERT_TRUE(local);
  auto connection = local->server().another();
  connection->setPlatformSession(second->first);
  auto peer = std::make_shared<services::ImPeer>(connection, "HDQ10002", "HDQ10002-pw");
  // The outer optional records that the callback ran; the inner one holds any error.
  std::optional<std::optional<services::ImError>> sent;
  peer->sendText("HDQ10001", "最近好吗",
                 [&](const std::optional<services::ImError>& error) { sent = error; });
  ASSERT_TRUE(drive::settleUntil([&] { return sent.has_value(); }));
  ASSERT_FALSE(*sent);
  // The list is pushed only after the client knows the conversation, so the list has its one row
  // when it loads.
  ASSERT_TRUE(drive::settleUntil([] { return !services::Im::client().conversations().empty(); }));

  auto recent = push<haldren::LinkmanController>();
  ASSERT_EQ(recent->linkmanTable()->numberOfRowsInSection(0), 1);
  auto cell = std::dynamic_pointer_cast<haldren::LinkmanCell>(
      drive::showRow(recent->linkmanTable(), ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->nameLabel()->text(), "HDQ10002");  // the title as the client gives it
  EXPECT_EQ(cell->tipLabel()->text(), "最近好吗");
  ASSERT_TRUE(drive::tapRow(recent->linkmanTable(), ui::IndexPath::forRow(0, 0)));
  // The text appears on screen once the tap has opened the conversation, which is then on top.
  ASSERT_TRUE(drive::settleUntil([] { return drive::isShown("最近好吗"); })) << drive::screenDump();
  EXPECT_TRUE(top<haldren::ORVOConversationViewController>());
}

}  // namespace
