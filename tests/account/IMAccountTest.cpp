/*
 * Tests the IM account glue. It derives a member id, IM user name and IM password from server
 * answers, then drives the login, registration and profile-update sequences against a local IM
 * service, recording each call in a log. The fixture installs test settings with a password
 * suffix, a fresh call log and a local client; settle drains the main run loop, where the
 * sequences' steps and callbacks run. The login road is login, and on an unknown user register,
 * login again and set the nickname. The cases check each road, where it stops on failures, late
 * answers of superseded sequences, and that the password never appears in the log.
 */
#include "account/IMAccount.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/im/Im.h"
#include "support/CleanRun.h"
#include "support/services/ImCallLog.h"

namespace {

using haldren::IMAccount;
using services::ImCall;
using services::ImProfileField;

// The IM password is the member id followed by this suffix, e.g. "42" gives "42qwmnbvcx".
constexpr const char* kSuffix = "qwmnbvcx";
// What the IM call log names the passwords of members 42 and 9 (it keeps
// no password).
constexpr const char* kPasswordOf42 = "42's IM password";
constexpr const char* kPasswordOf9 = "9's IM password";
// "张三" percent-escaped as the command server receives it.
constexpr const char* kEscapedNick = "%E5%BC%A0%E4%B8%89";

class IMAccountTest : public ::testing::Test {
 protected:
  // Settings are set before the client is installed and before any IMAccount call reads the
  // suffix.
  void SetUp() override {
    support::startCleanRun();
    auto settings = sys::Settings::forTests();
    settings.imPasswordSuffix = kSuffix;
    sys::Settings::setCurrent(settings);
    // The log is installed before the client so it records this client's calls.
    recordCalls();
    im = services::Im::installLocal();
  }
  // A fresh log of the IM calls, for the client installed now and the next.
  void recordCalls() {
    imCalls = support::ImCallLog::install();
    // The log shows passwords by these labels, so calls are compared with kPasswordOf42 rather
    // than the real text.
    imCalls->knowPassword(std::string("42") + kSuffix, kPasswordOf42);
    imCalls->knowPassword(std::string("9") + kSuffix, kPasswordOf9);
  }
  // Uninstalls the client and resets the loop so held or queued IM work cannot reach the next
  // test.
  void TearDown() override {
    services::Im::install(nullptr);
    sys::RunLoop::main().reset();
  }

  // Builds a login answer like the command server's; userName defaults to the escaped nickname.
  static sys::Value member(sys::Value userId, sys::Value userName = kEscapedNick) {
    return {{"token", "t-1"}, {"userId", std::move(userId)}, {"userName", std::move(userName)}};
  }
  void settle() { sys::RunLoop::main().drain(); }

  // The password must never reach the log, whatever road was taken.
  void expectPasswordNotLogged(const std::string& id) {
    // Searches every log line for the full password, e.g. "42qwmnbvcx" for member 42.
    for (const auto& line : sys::Log::lines())
      EXPECT_EQ(line.find(id + kSuffix), std::string::npos) << line;
  }

  std::shared_ptr<support::ImCallLog> imCalls;
  std::shared_ptr<services::LocalImClient> im;
};

TEST_F(IMAccountTest, NamesAndPasswordsFollowTheMemberId) {
  struct Case {
    sys::Value userId;
    std::optional<std::string> id;
  };
  const std::vector<Case> cases = {
      {42, "42"},    {sys::Value("1007"), "1007"}, {1234567890123LL, "1234567890123"},
      {nullptr, {}}, {sys::Value(""), {}},         {sys::Value::array(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userId.dump());
    EXPECT_EQ(IMAccount::memberId(c.userId), c.id);
  }
  // The IM user name is the id with the HDQ prefix.
  EXPECT_EQ(IMAccount::userName("42"), "HDQ42");
  EXPECT_EQ(IMAccount::password("42"), std::string("42") + kSuffix);
}

TEST_F(IMAccountTest, KnownAccountLogsInAndNothingMore) {
  im->service().registerAccount("HDQ42", std::string("42") + kSuffix);
  // The account exists, so the road ends after one successful login.
  IMAccount::loginWithAnswer(member(42));
  settle();
  EXPECT_EQ(imCalls->callKinds(), std::vector<ImCall>{ImCall::Login});
  EXPECT_EQ(imCalls->calls()[0].userName, "HDQ42");
  EXPECT_EQ(imCalls->calls()[0].password, kPasswordOf42);
  EXPECT_TRUE(im->isLoggedIn());
  expectPasswordNotLogged("42");
}

TEST_F(IMAccountTest, UnknownAccountIsRegisteredLoggedInAndGivenTheServersNickname) {
  // No account exists, so the failed login leads to register, a second login and a nickname taken
  // from the answer's userName.
  IMAccount::loginWithAnswer(member(42));
  settle();
  EXPECT_EQ(imCalls->callKinds(), (std::vector<ImCall>{ImCall::Login, ImCall::Register,
                                                       ImCall::Login, ImCall::UpdateMyInfo}));
  // The first three calls carry credentials; the fourth carries only the profile change.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(imCalls->calls()[i].userName, "HDQ42");
    EXPECT_EQ(imCalls->calls()[i].password, kPasswordOf42);
  }
  ASSERT_TRUE(imCalls->calls()[3].change);
  EXPECT_EQ(imCalls->calls()[3].change->field, ImProfileField::Nickname);
  EXPECT_EQ(imCalls->calls()[3].change->text, kEscapedNick);
  ASSERT_TRUE(im->myInfo());
  EXPECT_EQ(im->myInfo()->nickname, kEscapedNick);
  EXPECT_TRUE(sys::Log::contains("801003"));
  expectPasswordNotLogged("42");
}

// The login made again after the service refused the kept one takes the
// login road with the stored member: an unknown account is registered,
// logged in and given the stored nickname, and the caller hears how it
// ended. With no member stored nothing is asked, and it says why.
TEST_F(IMAccountTest, LoginMadeAgainTakesTheLoginRoadWithTheStoredMember) {
  std::vector<std::optional<services::ImError>> answers;
  const auto heard = [&](const std::optional<services::ImError>& error) {
    answers.push_back(error);
  };
  // Nothing stored yet: it answers NotLoggedIn without any IM call.
  IMAccount::loginAgain(heard);
  settle();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0]);
  EXPECT_EQ(answers[0]->code, services::kImErrorNotLoggedIn);
  EXPECT_TRUE(imCalls->calls().empty());

  // loginAgain reads the member from these stored keys.
  sys::UserDefaults::standard().setInteger("userId", 42);
  sys::UserDefaults::standard().setString("nickName", kEscapedNick);
  IMAccount::loginAgain(heard);
  settle();
  EXPECT_EQ(imCalls->callKinds(), (std::vector<ImCall>{ImCall::Login, ImCall::Register,
                                                       ImCall::Login, ImCall::UpdateMyInfo}));
  EXPECT_EQ(imCalls->calls()[0].userName, "HDQ42");
  EXPECT_EQ(imCalls->calls()[0].password, kPasswordOf42);
  ASSERT_EQ(answers.size(), 2u);
  // An empty optional means the road ended without error.
  EXPECT_FALSE(answers[1]);
  ASSERT_TRUE(im->myInfo());
  EXPECT_EQ(im->myInfo()->nickname, kEscapedNick);

  // A refused login ends it with the refusal.
  ASSERT_FALSE(im->service().registerAccount("HDQ43", "another password"));
  sys::UserDefaults::standard().setInteger("userId", 43);
  // Member 43's login is refused, and the callback gets WrongPassword rather than a registration
  // attempt.
  IMAccount::loginAgain(heard);
  settle();
  ASSERT_EQ(answers.size(), 3u);
  ASSERT_TRUE(answers[2]);
  EXPECT_EQ(answers[2]->code, services::kImErrorWrongPassword);
  expectPasswordNotLogged("42");
}

// Each case fails one step of the unknown-account road. No later call is made and the client ends
// logged out.
TEST_F(IMAccountTest, UnknownAccountRoadStopsAtTheFirstFailure) {
  struct Case {
    const char* name;
    std::vector<std::pair<ImCall, int>> failures;
    std::vector<ImCall> calls;
  };
  const std::vector<Case> cases = {
      {"registration fails",
       {{ImCall::Login, services::kImErrorUnknownUser}, {ImCall::Register, 500}},
       {ImCall::Login, ImCall::Register}},
      {"second login fails",
       {{ImCall::Login, services::kImErrorUnknownUser}, {ImCall::Login, 500}},
       {ImCall::Login, ImCall::Register, ImCall::Login}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh log and client per case, so calls and accounts from the case before do not count.
    recordCalls();
    im = services::Im::installLocal();
    // Failures are queued per call kind in order. The first Login fails with UnknownUser to start
    // the register road; the second entry fails the step after it.
    for (const auto& [call, code] : c.failures) services::Im::scripted()->failNext(call, code);
    IMAccount::loginWithAnswer(member(7));
    settle();
    EXPECT_EQ(imCalls->callKinds(), c.calls);
    EXPECT_FALSE(im->isLoggedIn());
  }
}

TEST_F(IMAccountTest, OtherLoginErrorsNeverRegister) {
  // Only UnknownUser leads to registration. Wrong password, an invalid name and any other code
  // stop after the login.
  for (int code : {services::kImErrorWrongPassword, services::kImErrorInvalidUserName, 1}) {
    SCOPED_TRACE(code);
    recordCalls();
    im = services::Im::installLocal();
    services::Im::scripted()->failNext(ImCall::Login, code);
    IMAccount::loginWithAnswer(member(42));
    settle();
    EXPECT_EQ(imCalls->callKinds(), std::vector<ImCall>{ImCall::Login});
    EXPECT_FALSE(im->service().hasAccount("HDQ42"));
  }
}

// A failed login for member 42 must not leave member 7 logged in, or 42's nickname update would
// land in HDQ7.
TEST_F(IMAccountTest, FailedLoginLeavesNoLoginOfTheMemberBefore) {
  im->service().registerAccount("HDQ7", std::string("7") + kSuffix);
  IMAccount::loginWithAnswer(member(7));
  settle();
  ASSERT_TRUE(im->isLoggedIn());
  // Another member logs in on the platform while the IM service refuses.
  services::Im::scripted()->failNext(ImCall::Login, services::kImErrorWrongPassword);
  IMAccount::loginWithAnswer(member(42));
  settle();
  EXPECT_FALSE(im->isLoggedIn());
  // That member's nickname change never lands in the account before.
  IMAccount::updateNickname(kEscapedNick);
  settle();
  EXPECT_EQ(im->service().user("HDQ7")->nickname, "");
}

TEST_F(IMAccountTest, AnswerWithoutMemberIdMakesNoCall) {
  // No usable member id (missing, null, or an empty answer) means no IM call at all.
  IMAccount::loginWithAnswer(sys::Value{{"token", "t"}});
  IMAccount::loginWithAnswer(member(nullptr));
  IMAccount::registerWithAnswer(sys::Value::object(), kEscapedNick);
  settle();
  EXPECT_TRUE(imCalls->calls().empty());
}

TEST_F(IMAccountTest, NumericNicknameIsSentInItsTextForm) {
  // A numeric userName, 13800, is sent as the text "13800".
  IMAccount::loginWithAnswer(member(42, 13800));
  settle();
  ASSERT_EQ(imCalls->calls().size(), 4u);
  EXPECT_EQ(imCalls->calls()[3].change->text, "13800");
}

TEST_F(IMAccountTest, RegistrationRegistersLogsInAndSetsTheSentNickname) {
  // Registration sets the nickname passed in, not the answer's userName "ignored".
  IMAccount::registerWithAnswer(member(9, "ignored"), kEscapedNick);
  settle();
  EXPECT_EQ(imCalls->callKinds(),
            (std::vector<ImCall>{ImCall::Register, ImCall::Login, ImCall::UpdateMyInfo}));
  EXPECT_EQ(imCalls->calls()[0].userName, "HDQ9");
  EXPECT_EQ(imCalls->calls()[1].password, kPasswordOf9);
  EXPECT_EQ(im->myInfo()->nickname, kEscapedNick);
  expectPasswordNotLogged("9");
}

TEST_F(IMAccountTest, RegistrationRoadStopsAtTheFirstFailure) {
  // A failed registration stops the road there; below, a failed login after registration stops
  // before the nickname.
  services::Im::scripted()->failNext(ImCall::Register, services::kImErrorUserExists);
  IMAccount::registerWithAnswer(member(9), kEscapedNick);
  settle();
  EXPECT_EQ(imCalls->callKinds(), std::vector<ImCall>{ImCall::Register});

  recordCalls();
  im = services::Im::installLocal();
  services::Im::scripted()->failNext(ImCall::Login, 500);
  IMAccount::registerWithAnswer(member(9), kEscapedNick);
  settle();
  EXPECT_EQ(imCalls->callKinds(), (std::vector<ImCall>{ImCall::Register, ImCall::Login}));
}

TEST_F(IMAccountTest, SequenceOutlivesItsStarterAndAnswersLate) {
  // The starting screen is long gone when the held login answers.
  services::Im::scripted()->holdNext(ImCall::Login);
  IMAccount::loginWithAnswer(member(42));
  settle();
  EXPECT_EQ(imCalls->callKinds(), std::vector<ImCall>{ImCall::Login});
  services::Im::scripted()->releaseHeld();
  settle();
  EXPECT_EQ(imCalls->callKinds().size(), 4u);
  EXPECT_TRUE(im->isLoggedIn());
}

TEST_F(IMAccountTest, NicknameUpdateSendsTheEscapedText) {
  im->service().registerAccount("HDQ42", std::string("42") + kSuffix);
  IMAccount::loginWithAnswer(member(42));
  settle();
  IMAccount::updateNickname(kEscapedNick);
  settle();
  EXPECT_EQ(im->myInfo()->nickname, kEscapedNick);
}

TEST_F(IMAccountTest, AvatarUpdateReportsItsOutcomeOnTheLoop) {
  im->service().registerAccount("HDQ42", std::string("42") + kSuffix);
  IMAccount::loginWithAnswer(member(42));
  settle();

  std::vector<std::optional<services::ImError>> outcomes;
  // The outcome callback runs only from the loop, never inside updateAvatar.
  IMAccount::updateAvatar("\xFF\xD8jpeg", [&](const auto& error) { outcomes.push_back(error); });
  EXPECT_TRUE(outcomes.empty());  // never inside the call
  settle();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0]);
  EXPECT_EQ(im->myInfo()->avatarData, "\xFF\xD8jpeg");

  // A failed update keeps the avatar from before and reports code 600.
  services::Im::scripted()->failNext(ImCall::UpdateMyInfo, 600, "unreachable");
  IMAccount::updateAvatar("other", [&](const auto& error) { outcomes.push_back(error); });
  settle();
  ASSERT_EQ(outcomes.size(), 2u);
  ASSERT_TRUE(outcomes[1]);
  EXPECT_EQ(outcomes[1]->code, 600);
  EXPECT_EQ(im->myInfo()->avatarData, "\xFF\xD8jpeg");
}

TEST_F(IMAccountTest, LogoutEndsTheLoginAndItsFailureIsOnlyLogged) {
  im->service().registerAccount("HDQ42", std::string("42") + kSuffix);
  IMAccount::loginWithAnswer(member(42));
  settle();
  // A failed logout leaves the login in place and is only logged; the second logout ends it.
  services::Im::scripted()->failNext(ImCall::Logout, 600, "unreachable");
  IMAccount::logout();
  settle();
  EXPECT_TRUE(im->isLoggedIn());
  EXPECT_TRUE(sys::Log::contains("600"));
  IMAccount::logout();
  settle();
  EXPECT_FALSE(im->isLoggedIn());
}

}  // namespace

namespace {

// A member's sequence whose answers come after a newer login (or logout)
// leaves the client in the newest account.
TEST(IMAccountSequenceTest, LateAnswersOfAnOlderSequenceChangeNothing) {
  // Member 7's sequence is held at one call while member 8 logs in or the member logs out.
  // Released afterwards, it must not move the client; e.g. a held registration for 7 with a newer
  // login for 8 ends in HDQ8.
  struct Case {
    const char* what;
    ImCall held;                         // the older sequence's call held until the newer one ended
    bool newerIsLogout;                  // else member 8 logs in
    std::optional<std::string> account;  // where the client ends
  };
  const std::vector<Case> cases = {
      {"registration held, newer login", ImCall::Register, false, "HDQ8"},
      {"login held, newer login", ImCall::Login, false, "HDQ8"},
      {"login held, newer logout", ImCall::Login, true, std::nullopt},
      {"registration held, newer logout", ImCall::Register, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A plain TEST, so each case repeats the fixture's setup and teardown by hand.
    support::startCleanRun();
    auto settings = sys::Settings::forTests();
    settings.imPasswordSuffix = kSuffix;
    sys::Settings::setCurrent(settings);
    const auto imCalls = support::ImCallLog::install();
    auto im = services::Im::installLocal();
    im->service().registerAccount("HDQ8", std::string("8") + kSuffix);
    // With HDQ7 present, member 7 takes the plain login road; without it, 7's login fails and the
    // road reaches the held registration.
    if (c.held == ImCall::Login) im->service().registerAccount("HDQ7", std::string("7") + kSuffix);
    services::Im::scripted()->holdNext(c.held);

    // Member 7: a known account (its login held) or an unknown one (its
    // registration held).
    IMAccount::loginWithAnswer({{"userId", 7}, {"userName", "seven"}});
    sys::RunLoop::main().drain();
    // Exactly one held call shows member 7's sequence is paused at it.
    ASSERT_EQ(services::Im::scripted()->heldCount(), 1u);

    if (c.newerIsLogout) {
      IMAccount::logout();
    } else {
      IMAccount::loginWithAnswer({{"userId", 8}, {"userName", "eight"}});
    }
    sys::RunLoop::main().drain();
    services::Im::scripted()->releaseHeld();
    sys::RunLoop::main().drain();

    EXPECT_EQ(im->isLoggedIn(), c.account.has_value());
    if (c.account) {
      ASSERT_TRUE(im->myInfo());
      EXPECT_EQ(im->myInfo()->userName, *c.account);
    }
    // Member 7's sequence took no step after its late answer.
    EXPECT_NE(imCalls->callKinds().back(), ImCall::UpdateMyInfo);
    services::Im::install(nullptr);
    sys::RunLoop::main().reset();
  }
}

}  // namespace
