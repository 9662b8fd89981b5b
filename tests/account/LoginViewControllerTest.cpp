/*
 * Drives the login screen end to end against a scripted server and a fake IM client: a returning
 * start-up with no session, the tab bar's 更多 entry, then its 登录 button opens the screen. Field
 * checks run before any request is sent. A sent login carries the number, the uppercase MD5 of the
 * password and device values, and its answer decides what is stored. Success writes the session
 * keys to user defaults and the password to the keychain under pwdKey plus the number, replaces
 * the main shell and logs the IM client in, registering an unknown IM account first; failures
 * leave the store, the screen and the IM calls as they were.
 */
#include "account/LoginViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "account/AccountFormFixture.h"
#include "account/ForgetPasswordViewController.h"
#include "account/RegisterViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imcore/ImService.h"
#include "platform/ui/views/Screen.h"
#include "shell/start/MainViewController.h"
#include "shell/utilities/GetDeviceIPAdress.h"
#include "shell/widgets/NoDataView.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"

namespace {

using accounttest::answer;
using haldren::LoginViewController;
using haldren::MainViewController;
using services::ImCall;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// The number most tests log in with: eleven digits starting with 13, which passes the field check
// that the ten-digit number and 12800000000 fail below.
constexpr const char* kNumber = "13800000000";

// A member record as the server answers a login.
sys::Value member(long long userId = 42) {
  // By default answers token tok-42 for userId 42. The userName stays percent-escaped exactly as
  // the server sends it, and the IM tests compare the nickname against this same escaped text.
  return {{"token", "tok-42"},
          {"userId", userId},
          {"realName", "张三"},
          {"isCheck", 49},
          {"userName", "%E5%B0%8F%E5%BC%A0"}};
}

class LoginViewControllerTest : public support::ClientFixture {
 protected:
  void TearDown() override {
    // Some tests point the IP lookup at the loopback interface, so the default interface is put
    // back before the base teardown and does not carry into the next test.
    haldren::GetDeviceIPAdress::setInterfaceName("en0");
    support::ClientFixture::TearDown();
  }

  // Start-up without a session, the Mine tab, and its login button.
  std::shared_ptr<LoginViewController> openLogin() {
    launchReturning();
    EXPECT_TRUE(waitForRoot<MainViewController>());
    // The start-up's bid limits are stored before a test looks at the store.
    EXPECT_TRUE(waitFor([] { return sys::UserDefaults::standard().contains("controlLine"); }));
    EXPECT_TRUE(drive::tapText("更多")) << drive::lastError();
    EXPECT_TRUE(drive::tapText("登录")) << drive::lastError();
    // The login screen must be on top after the tap; if it is not, screenText in the failure
    // message shows what is on screen instead.
    auto login = std::dynamic_pointer_cast<LoginViewController>(topScreen());
    EXPECT_TRUE(login) << screenText();
    return login;
  }

  void fill(const LoginViewController& login, const std::string& number,
            const std::string& password) {
    auto numberField = login.phoneNumberView()->textField();
    auto passwordField = login.passWordView()->textField();
    // Only fields that already hold text are tapped and cleared, because a remembered number and
    // password can prefill them. An empty argument then leaves its field empty, which is how the
    // field-check cases send blanks.
    for (const auto& field : {numberField, passwordField}) {
      if (field->text().empty()) continue;
      ASSERT_TRUE(drive::tap(field)) << drive::lastError();
      ASSERT_TRUE(drive::clearText(field));
    }
    if (!number.empty()) {
      ASSERT_TRUE(drive::type(numberField, number));
    }
    if (!password.empty()) {
      ASSERT_TRUE(drive::type(passwordField, password));
    }
  }

  // Types, taps "登录" and waits for the answer, if one was sent.
  void logInWith(const LoginViewController& login, const std::string& number,
                 const std::string& password) {
    fill(login, number, password);
    ASSERT_TRUE(drive::tap(login.loginBtn())) << drive::lastError();
    // The sending flag is false both once an answer has been handled and when no request went out
    // at all. drain() then runs the queued work, so alerts and screen changes are in place before
    // the test checks them.
    ASSERT_TRUE(waitFor([&] { return !login.isSending(); }));
    drain();
  }

  // Counts the login commands the scripted server has received so far in this test.
  std::size_t logins() const { return received("login").size(); }
};

TEST_F(LoginViewControllerTest, ScreenIsBuiltAsTheFormAsks) {
  auto login = openLogin();
  ASSERT_TRUE(login);
  EXPECT_EQ(login->title(), "登录");
  // The frames assume a 375-point-wide screen. The button is centred, since 97.5 + 180 / 2 =
  // 187.5, and so is the spinner, since 147.5 + 80 / 2 = 187.5.
  EXPECT_EQ(login->phoneNumberView()->frame(), ui::Rect(0, 74, 375, 50));
  EXPECT_EQ(login->phoneNumberView()->leftLabel()->text(), "帐号：");
  EXPECT_EQ(login->phoneNumberView()->textField()->keyboardType(), ui::KeyboardType::NumberPad);
  EXPECT_EQ(login->passWordView()->frame(), ui::Rect(0, 124, 375, 50));
  EXPECT_TRUE(login->passWordView()->textField()->isSecureTextEntry());
  EXPECT_EQ(login->loginBtn()->frame(), ui::Rect(97.5, 224, 180, 40));
  EXPECT_EQ(login->alertLabel()->frame(), ui::Rect(50, 515, 275, 20));
  EXPECT_EQ(login->alertLabel()->alpha(), 0);
  EXPECT_EQ(login->spinner()->frame(), ui::Rect(147.5, 293.5, 80, 80));
  EXPECT_FALSE(login->spinner()->isAnimating());
  EXPECT_TRUE(drive::findPlaceholder("请输入手机号"));
  EXPECT_TRUE(drive::findPlaceholder("请输入密码"));
  // After a first start both fields are empty.
  EXPECT_EQ(login->phoneNumberView()->textField()->text(), "");
  EXPECT_EQ(login->passWordView()->textField()->text(), "");
}

TEST_F(LoginViewControllerTest, FieldChecksShowTheFirstFailureAndSendNothing) {
  auto login = openLogin();
  ASSERT_TRUE(login);
  struct Case {
    const char* number;
    const char* password;
    const char* message;  // nullptr: the login is sent
  };
  // The cases run in order on one screen, and fill clears whatever the previous case typed. Each
  // case with a message expects that message, a fade in and out over two seconds, and no new login
  // sent.
  const std::vector<Case> cases = {
      {"", "", "请输入手机号码和密码"},
      {"", "secret1", "请输入手机号码"},
      {"1380000000", "secret1", "手机号码不正确"},  // ten digits
      {"12800000000", "secret1", "手机号码不正确"},
      {kNumber, "", "请输入密码"},
      {kNumber, "a", nullptr},  // one character: the server decides
  };
  server().setAnswer("login", ScriptedAnswer::enciphered(answer(5)));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.number) + " / " + c.password);
    const std::size_t before = logins();
    fill(*login, c.number, c.password);
    ASSERT_TRUE(drive::tap(login->loginBtn())) << drive::lastError();
    if (c.message) {
      EXPECT_EQ(login->alertLabel()->text(), c.message);
      advance(1.0);  // fades in over one second ...
      EXPECT_EQ(login->alertLabel()->alpha(), 1);
      EXPECT_TRUE(drive::isShown(c.message));
      advance(1.0);  // ... and out over the next
      EXPECT_EQ(login->alertLabel()->alpha(), 0);
      drain();
      EXPECT_EQ(logins(), before);
      EXPECT_FALSE(login->spinner()->isAnimating());
    } else {
      ASSERT_TRUE(waitFor([&] { return !login->isSending(); }));
      EXPECT_EQ(logins(), before + 1);
      drive::tapAlertButton("确定");
    }
  }
}

TEST_F(LoginViewControllerTest, LoginCarriesTheExactParameters) {
  haldren::GetDeviceIPAdress::setInterfaceName("lo");
  ui::Device::current().setModel("iPhone");
  auto login = openLogin();
  ASSERT_TRUE(login);
  server().script("login", ScriptedAnswer::enciphered(answer(5)));
  logInWith(*login, kNumber, "abc123");
  auto sent = received("login");
  ASSERT_EQ(sent.size(), 1u);
  // dump() output is compared as whole strings, so both the keys and their order in each
  // dictionary are fixed by these checks.
  EXPECT_EQ(sent[0].firstDic.dump(), R"({"command":"login","alias":6001})");
  // md5("abc123") = e99a18c428cb38d5f260853678922e03 (openssl dgst -md5).
  EXPECT_EQ(sent[0].secondDic.dump(),
            R"({"mobileNbr":"13800000000","password":"E99A18C428CB38D5F260853678922E03",)"
            R"("loginIp":"127.0.0.1","loginMac":"02:00:00:00:00:00","loginType":51,)"
            R"("machineType":"iPhone"})");
}

TEST_F(LoginViewControllerTest, SuccessStoresTheSessionAndBuildsALoggedInShell) {
  auto login = openLogin();
  ASSERT_TRUE(login);
  // The IM account HDQ42 exists beforehand, with the userId plus the configured suffix as its
  // password, so the IM side needs a single Login call.
  imClient().service().registerAccount("HDQ42", "42" + settings().imPasswordSuffix);
  server().script("login", ScriptedAnswer::enciphered(answer(0, member())));
  // Only weak references to the old shell remain once oldShell is reset. When login is also
  // dropped, the expired checks prove that nothing left alive after the login still holds either
  // object.
  std::weak_ptr<LoginViewController> weakLogin = login;
  auto oldShell = root();
  std::weak_ptr<ui::ViewController> weakShell = oldShell;
  oldShell.reset();
  logInWith(*login, kNumber, "pw-1");

  auto& defaults = sys::UserDefaults::standard();
  EXPECT_EQ(defaults.objectForKey("username"), sys::Value(kNumber));
  EXPECT_EQ(defaults.objectForKey("token"), sys::Value("tok-42"));
  EXPECT_EQ(defaults.objectForKey("userId"), sys::Value(42));
  EXPECT_EQ(defaults.objectForKey("realName"), sys::Value("张三"));
  EXPECT_EQ(defaults.objectForKey("isCheck"), sys::Value(49));
  // The password is remembered in the keychain only.
  EXPECT_EQ(sys::Keychain::standard().stringForKey("pwdKey:13800000000"), "pw-1");
  EXPECT_FALSE(defaults.contains("pwdKey:13800000000"));
  // The dump of every default is searched, so the password may not appear under any key at all.
  EXPECT_EQ(defaults.all().dump().find("pw-1"), std::string::npos);

  EXPECT_TRUE(app()->isLogin());
  auto shell = rootAs<MainViewController>();
  ASSERT_TRUE(shell);
  EXPECT_TRUE(drive::isShown("我的")) << screenText();
  EXPECT_FALSE(drive::isShown("更多"));
  EXPECT_TRUE(imClient().isLoggedIn());
  EXPECT_EQ(imCalls().callKinds(), std::vector<ImCall>{ImCall::Login});

  // The login screen and the former shell are gone.
  login.reset();
  drain();
  EXPECT_TRUE(weakLogin.expired());
  EXPECT_TRUE(weakShell.expired());
}

// A login the disk refuses to keep (the user defaults' or the keychain's
// folder gives way to a plain file, as a full disk refuses every write
// there) logs the member in for this run all the same, and tells him that
// his login was not kept; one the disk takes says nothing.
TEST_F(LoginViewControllerTest, ALoginTheDiskRefusesToKeepLogsInAndSaysSo) {
  // Each refused case swaps the named folder under Library for a plain file, so every write into
  // that folder fails.
  const std::filesystem::path library = sys::AppHome::path() / "Library";
  const struct {
    const char* what;
    const char* refused;  // the folder under Library that takes no write
  } cases[] = {
      {"the disk takes it", nullptr},
      {"the user defaults refused", "Preferences"},
      {"the keychain refused", "Keychain"},
  };
  bool started = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case after the first restarts the app and drops the stored token, so that openLogin
    // again finds no session.
    if (started) {
      restart();
      sys::UserDefaults::standard().removeObjectForKey("token");
    }
    started = true;
    auto login = openLogin();
    ASSERT_TRUE(login);
    server().script("login", ScriptedAnswer::enciphered(answer(0, member())));
    const std::filesystem::path refused = c.refused ? library / c.refused : "";
    if (c.refused) {
      std::filesystem::remove_all(refused);
      std::ofstream(refused) << "not a folder";
    }
    logInWith(*login, kNumber, "pw-1");
    EXPECT_TRUE(app()->isLogin());
    EXPECT_TRUE(rootAs<MainViewController>()) << screenText();
    EXPECT_EQ(sys::UserDefaults::standard().objectForKey("token"), sys::Value("tok-42"))
        << "the session holds for this run";
    EXPECT_EQ(drive::isShown("登录信息保存失败"), c.refused != nullptr) << screenText();
    // The plain file is removed so that it does not carry into the next case.
    if (c.refused) std::filesystem::remove(refused);
  }
}

TEST_F(LoginViewControllerTest, NextVisitOffersTheLastNumberAndPasswordAfterLogout) {
  auto login = openLogin();
  ASSERT_TRUE(login);
  server().script("login", ScriptedAnswer::enciphered(answer(0, member())));
  logInWith(*login, kNumber, "pw-1");
  login.reset();
  // Logout keeps every key but these two.
  sys::UserDefaults::standard().setString("token", "");
  sys::UserDefaults::standard().setInteger("userId", 0);
  restart();
  launchReturning();
  ASSERT_TRUE(waitForRoot<MainViewController>());
  ASSERT_TRUE(drive::tapText("更多"));
  ASSERT_TRUE(drive::tapText("登录"));
  auto again = std::dynamic_pointer_cast<LoginViewController>(topScreen());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->phoneNumberView()->textField()->text(), kNumber);
  EXPECT_EQ(again->passWordView()->textField()->text(), "pw-1");
}

// A login starts the member's values afresh: what the last member's record
// and roads left (his profile above all, which a rename sends back) is gone
// before the new session is stored.
TEST_F(LoginViewControllerTest, LoginClearsTheLastMembersValues) {
  // Values of an earlier member, 15800000003, are set before the login. They include a head image
  // key that embeds his number and two keychain entries, so keys built from a number have to be
  // cleared as well as fixed ones.
  auto& defaults = sys::UserDefaults::standard();
  defaults.setString("username", "15800000003");
  defaults.setString("nickName", "投资达人");
  defaults.setObject("nickDic", sys::Value{{"marital", "已婚"}, {"address", "北京"}});
  defaults.setInteger("isSetDrawPswd", 1);
  defaults.setString("myheadId15800000003", "http://pictures/head_image/a.png");
  sys::Keychain::standard().setString("code", "111111");
  sys::Keychain::standard().setString("old_password", "spent-1");
  auto login = openLogin();
  ASSERT_TRUE(login);
  server().script("login", ScriptedAnswer::enciphered(answer(0, member())));
  logInWith(*login, kNumber, "pw-1");
  ASSERT_EQ(defaults.objectForKey("token"), sys::Value("tok-42"));
  for (const char* key : {"nickName", "nickDic", "isSetDrawPswd", "myheadId15800000003"}) {
    EXPECT_FALSE(defaults.contains(key)) << key;
  }
  EXPECT_FALSE(sys::Keychain::standard().stringForKey("code"));
  EXPECT_FALSE(sys::Keychain::standard().stringForKey("old_password"));
  // username is overwritten with the new number rather than kept from the earlier member.
  EXPECT_EQ(defaults.stringForKey("username"), kNumber);
}

TEST_F(LoginViewControllerTest, WrongPasswordShowsItsAlertAndChangesNothingStored) {
  // A remembered number and keychain password prefill the screen, as the check on the password
  // field confirms.
  sys::UserDefaults::standard().setString("username", kNumber);
  sys::UserDefaults::standard().setString("realName", "old");
  sys::Keychain::standard().setString("pwdKey:13800000000", "old-pw");
  auto login = openLogin();
  ASSERT_TRUE(login);
  EXPECT_EQ(login->passWordView()->textField()->text(), "old-pw");
  // A snapshot of every default, compared after the failed login, shows any key that was written
  // or removed.
  const sys::Value storedBefore = sys::UserDefaults::standard().all();

  // Answer code 5 gives the wrong-password alert; code 3, further down, gives the unknown-user
  // alert.
  server().script("login", ScriptedAnswer::enciphered(answer(5)));
  logInWith(*login, kNumber, "wrong-pw");
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->title(), "密码错误，请重新填写或找回密码");
  EXPECT_EQ(sys::UserDefaults::standard().all(), storedBefore);
  EXPECT_EQ(sys::Keychain::standard().stringForKey("pwdKey:13800000000"), "old-pw");
  EXPECT_FALSE(app()->isLogin());
  EXPECT_EQ(topScreen(), login);
  EXPECT_EQ(login->passWordView()->textField()->text(), "wrong-pw");
  EXPECT_TRUE(imCalls().calls().empty());
  // The button takes taps again.
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  // The second tap, made without retyping, resends what the fields still hold. It proves that the
  // button accepts taps again after a failure.
  server().script("login", ScriptedAnswer::enciphered(answer(3)));
  ASSERT_TRUE(drive::tap(login->loginBtn()));
  ASSERT_TRUE(waitFor([&] { return !login->isSending(); }));
  drain();
  EXPECT_EQ(logins(), 2u);
  EXPECT_EQ(drive::topAlert()->title(), "该用户不存在 请重试");
}

TEST_F(LoginViewControllerTest, SuccessWithoutItsRecordStoresNothing) {
  auto login = openLogin();
  ASSERT_TRUE(login);
  const sys::Value storedBefore = sys::UserDefaults::standard().all();
  // A success code without its record and an empty, unreadable answer both end in the timeout
  // alert, with nothing stored and the screen left in place.
  for (const auto& scripted : {ScriptedAnswer::enciphered(answer(0)), ScriptedAnswer::empty()}) {
    server().script("login", scripted);
    logInWith(*login, kNumber, "pw-1");
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->title(), "请求超时");
    ASSERT_TRUE(drive::tapAlertButton("确定"));
    EXPECT_EQ(sys::UserDefaults::standard().all(), storedBefore);
    EXPECT_FALSE(sys::Keychain::standard().stringForKey("pwdKey:13800000000"));
    EXPECT_FALSE(app()->isLogin());
    EXPECT_EQ(topScreen(), login);
  }
}

TEST_F(LoginViewControllerTest, NullValueRemovesItsKey) {
  sys::UserDefaults::standard().setString("realName", "old");
  sys::UserDefaults::standard().setInteger("isCheck", 48);
  auto login = openLogin();
  ASSERT_TRUE(login);
  sys::Value record = member();
  // A null value and a key missing from the record both remove the stored value, while the token
  // from the same record is still written.
  record["realName"] = nullptr;
  record.erase("isCheck");
  server().script("login", ScriptedAnswer::enciphered(answer(0, record)));
  logInWith(*login, kNumber, "pw-1");
  EXPECT_FALSE(sys::UserDefaults::standard().contains("realName"));
  EXPECT_FALSE(sys::UserDefaults::standard().contains("isCheck"));
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("token"), sys::Value("tok-42"));
}

TEST_F(LoginViewControllerTest, ConnectionFailureStaysUntilTheNextTap) {
  auto login = openLogin();
  ASSERT_TRUE(login);
  sys::Settings unreachable = settings();
  // Pointing the command URL at port 1 on the loopback makes the login fail while connecting, with
  // no answer from the server.
  unreachable.commandURL = "http://127.0.0.1:1/center/command";
  applySettings(unreachable);
  logInWith(*login, kNumber, "pw-1");
  EXPECT_EQ(login->alertLabel()->text(), "登录失败");
  advance(1.0);
  EXPECT_EQ(login->alertLabel()->alpha(), 1);
  // Unlike the field messages, which fade out after two seconds, this one is still shown thirty
  // seconds later, and no alert is used.
  advance(30.0);
  EXPECT_TRUE(drive::isShown("登录失败"));
  EXPECT_FALSE(login->spinner()->isAnimating());
  EXPECT_TRUE(alerts().empty());
  EXPECT_FALSE(sys::UserDefaults::standard().contains("token"));

  // The next tap hides it at once, and the button takes taps again.
  fill(*login, "", "");
  ASSERT_TRUE(drive::tap(login->loginBtn()));
  EXPECT_EQ(login->alertLabel()->alpha(), 0);
  EXPECT_EQ(login->alertLabel()->text(), "请输入手机号码和密码");
}

TEST_F(LoginViewControllerTest, ButtonTakesNoTapsWhileALoginIsOnItsWay) {
  auto login = openLogin();
  ASSERT_TRUE(login);
  // The answer is held back for 0.3 seconds so that the second tap lands while the first login is
  // still waiting.
  server().script("login", ScriptedAnswer::enciphered(answer(5)).after(0.3));
  fill(*login, kNumber, "pw-1");
  ASSERT_TRUE(drive::tap(login->loginBtn()));
  EXPECT_TRUE(login->spinner()->isAnimating());
  EXPECT_TRUE(login->spinner()->isVisibleOnScreen());
  drive::tap(login->loginBtn());  // a second finger on the button while it waits
  ASSERT_TRUE(waitFor([&] { return !login->isSending(); }));
  drain();
  EXPECT_EQ(logins(), 1u);
  EXPECT_FALSE(login->spinner()->isVisibleOnScreen());
}

TEST_F(LoginViewControllerTest, TheNumberAndPasswordSentAreRememberedNotWhatTheFieldsHoldLater) {
  auto login = openLogin();
  ASSERT_TRUE(login);
  // The held-back answer leaves time to edit both fields while the request is out.
  server().script("login", ScriptedAnswer::enciphered(answer(0, member())).after(0.3));
  fill(*login, kNumber, "pw-1");
  ASSERT_TRUE(drive::tap(login->loginBtn()));
  // The member edits both fields while the request is out.
  login->phoneNumberView()->textField()->setText("13999999999");
  login->passWordView()->textField()->setText("pw-2");
  ASSERT_TRUE(waitFor([&] { return !login->isSending(); }));
  drain();
  ASSERT_TRUE(rootAs<MainViewController>()) << screenText();
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("username"), sys::Value(kNumber));
  EXPECT_EQ(sys::Keychain::standard().stringForKey("pwdKey:13800000000"), "pw-1");
  EXPECT_FALSE(sys::Keychain::standard().stringForKey("pwdKey:13999999999"));
}

TEST_F(LoginViewControllerTest, UnknownImAccountIsRegisteredWithTheServersNickname) {
  // The fake IM service knows the password built from userId 77 but has no HDQ77 account. The
  // first Login fails, and the screen registers the account before logging in again.
  imCalls().knowPassword("77" + settings().imPasswordSuffix, "77's IM password");
  auto login = openLogin();
  ASSERT_TRUE(login);
  server().script("login", ScriptedAnswer::enciphered(answer(0, member(77))));
  logInWith(*login, kNumber, "pw-1");
  drain();
  // Register is followed by a second Login, then UpdateMyInfo, which carries the record's userName
  // as the nickname.
  EXPECT_EQ(imCalls().callKinds(), (std::vector<ImCall>{ImCall::Login, ImCall::Register,
                                                        ImCall::Login, ImCall::UpdateMyInfo}));
  EXPECT_EQ(imCalls().calls()[1].userName, "HDQ77");
  EXPECT_EQ(imCalls().calls()[1].password, "77's IM password");
  ASSERT_TRUE(imClient().myInfo());
  EXPECT_EQ(imClient().myInfo()->userName, "HDQ77");
  EXPECT_EQ(imClient().myInfo()->nickname, "%E5%B0%8F%E5%BC%A0");
  EXPECT_TRUE(app()->isLogin());
}

TEST_F(LoginViewControllerTest, OtherImFailureLeavesThePlatformLoginStanding) {
  auto login = openLogin();
  ASSERT_TRUE(login);
  // A wrong-password error from the IM service is not the unknown-account case, so no registration
  // follows and the platform session stays in place.
  imScripts().failNext(ImCall::Login, services::kImErrorWrongPassword, "refused");
  server().script("login", ScriptedAnswer::enciphered(answer(0, member())));
  logInWith(*login, kNumber, "pw-1");
  drain();
  EXPECT_EQ(imCalls().callKinds(), std::vector<ImCall>{ImCall::Login});
  EXPECT_FALSE(imClient().service().hasAccount("HDQ42"));
  EXPECT_FALSE(imClient().isLoggedIn());
  EXPECT_TRUE(app()->isLogin());
  EXPECT_EQ(sys::UserDefaults::standard().objectForKey("token"), sys::Value("tok-42"));
  EXPECT_TRUE(rootAs<MainViewController>());
  EXPECT_TRUE(alerts().empty());
}

TEST_F(LoginViewControllerTest, RegistrationAndForgottenPasswordOpenTheirScreens) {
  auto login = openLogin();
  ASSERT_TRUE(login);
  ASSERT_TRUE(drive::tapBarButton("注册")) << drive::lastError();
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::RegisterViewController>(topScreen()));
  ASSERT_TRUE(drive::tapBack());
  ASSERT_TRUE(drive::tapText("忘记密码?")) << drive::lastError();
  EXPECT_TRUE(std::dynamic_pointer_cast<haldren::ForgetPasswordViewController>(topScreen()));
}

TEST_F(LoginViewControllerTest, EmptyFriendsListOpensTheLoginScreen) {
  launchReturning();
  ASSERT_TRUE(waitForRoot<MainViewController>());
  auto screen = topScreen();
  // A NoDataView covering the current screen. Its action button, tapped, must push the login
  // screen.
  auto empty = std::make_shared<haldren::NoDataView>(ui::Screen::main().bounds());
  screen->view()->addSubview(empty);
  ASSERT_TRUE(drive::tap(empty->actionButton())) << drive::lastError();
  EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(topScreen())) << screenText();
}

TEST_F(LoginViewControllerTest, TouchOutsideTheFieldsClosesTheKeyboard) {
  auto login = openLogin();
  ASSERT_TRUE(login);
  ASSERT_TRUE(drive::type(login->phoneNumberView()->textField(), "138"));
  EXPECT_TRUE(login->phoneNumberView()->textField()->isFirstResponder());
  // The point (200, 400) lies below both fields, which span y 74 to 174, so the tap has to end
  // editing.
  ASSERT_TRUE(drive::tapPoint({200, 400}));
  EXPECT_FALSE(drive::firstResponder());
}

}  // namespace
