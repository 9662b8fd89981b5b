/*
 * These tests check the local IM client that `Im::installLocal` puts in place. Each call receives
 * a completion from `recorder()`, which appends to `answers`. The tests then drain or advance the
 * main run loop, and `settle()` takes the single answer that arrived. `Im::scripted()` can make
 * the next call or every call of a kind fail, wait for release, or arrive after a delay on the
 * loop's clock. `ImCallLog` records each client call, putting a label or a placeholder where the
 * password was.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/services/ServicesFixture.h"
#include "platform/services/im/Im.h"
#include "support/foundation/Waits.h"
#include "support/services/ImCallLog.h"

namespace {

using services::ChatUser;
using services::ImCall;
using services::ImCallScript;
using services::ImError;
using services::ImProfileChange;
using services::LocalImClient;

// What one completion reported.
struct Answer {
  // Present after a successful call. Every refusal checked here leaves it empty.
  std::optional<ChatUser> user;
  std::optional<ImError> error;
  // Maps "no error" to 0, so success and each refusal can be checked with the same `EXPECT_EQ` on
  // a code.
  int code() const { return error ? error->code : 0; }
};

class ImClientTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // The no-argument form gives a fresh service with no accounts, and the new client becomes
    // `Im::client()`. Each test therefore starts with no users and nobody logged in.
    im = services::Im::installLocal();
  }
  services::ImUserCompletion recorder() {
    // Completions only append here. Whoever runs the loop decides when they are seen.
    return [this](const std::optional<ChatUser>& user, const std::optional<ImError>& error) {
      answers.push_back({user, error});
    };
  }
  // Runs the loop and returns the one answer that arrived.
  Answer settle() {
    // Completions are only ever delivered from the loop, never inside the call that was made.
    sys::RunLoop::main().drain();
    // If nothing arrived, this expectation fails and a default `Answer` is returned, whose
    // `code()` is 0.
    EXPECT_EQ(answers.size(), 1u);
    Answer last = answers.empty() ? Answer{} : answers.back();
    // Cleared so that the next `settle()` counts only answers to later calls.
    answers.clear();
    return last;
  }
  void registerAndLogin(const std::string& name, const std::string& password) {
    // Registers straight at the service, which returns no error on success. There is no completion
    // to wait for, and only the login goes through the client.
    ASSERT_FALSE(im->service().registerAccount(name, password));
    im->login(name, password, recorder());
    ASSERT_EQ(settle().code(), 0);
  }

  std::shared_ptr<LocalImClient> im;
  std::vector<Answer> answers;
};

TEST_F(ImClientTest, UnknownUserRegistersThenLogsInAndSetsNickname) {
  const auto imCalls = support::ImCallLog::install();
  imCalls->knowPassword("12secretsx", "twelve's password");
  services::ImClient& client = services::Im::client();
  // No account exists yet, so this first login is refused as an unknown user.
  client.login("HDQ12", "12secretsx", recorder());
  EXPECT_TRUE(answers.empty()) << "completions never run inside the call";
  EXPECT_EQ(settle().code(), services::kImErrorUnknownUser);
  EXPECT_EQ(services::kImErrorUnknownUser, 801003);
  EXPECT_FALSE(client.isLoggedIn());

  client.registerUser("HDQ12", "12secretsx", recorder());
  Answer registered = settle();
  EXPECT_EQ(registered.code(), 0);
  EXPECT_FALSE(client.isLoggedIn()) << "registering does not log in";

  client.login("HDQ12", "12secretsx", recorder());
  Answer login = settle();
  ASSERT_EQ(login.code(), 0);
  ASSERT_TRUE(login.user);
  EXPECT_EQ(login.user->userName, "HDQ12");
  EXPECT_TRUE(client.isLoggedIn());

  client.updateMyInfo(ImProfileChange::nickname("%E5%B0%8F%E6%98%8E"), recorder());
  Answer updated = settle();
  ASSERT_EQ(updated.code(), 0);
  EXPECT_EQ(updated.user->nickname, "%E5%B0%8F%E6%98%8E");
  EXPECT_EQ(client.myInfo()->nickname, "%E5%B0%8F%E6%98%8E");

  // Failed calls are logged as well, in the order they were made.
  EXPECT_EQ(imCalls->callKinds(), (std::vector<ImCall>{ImCall::Login, ImCall::Register,
                                                       ImCall::Login, ImCall::UpdateMyInfo}));
  EXPECT_EQ(imCalls->calls()[1].password, "twelve's password");
}

// The client as the app wires it, its data kept between runs or against an
// IM server, keeps no record of the calls it makes, however many: nothing
// hears what they said (a test installs a recorder of its own).
TEST_F(ImClientTest, TheAppsWiringKeepsNoRecordOfTheCallsItMakes) {
  // Each wiring keeps its data in its own subdirectory of this temporary home.
  const std::filesystem::path home = sys::AppHome::setTemporary();
  struct Wiring {
    const char* what;
    std::function<void()> wire;
  };
  const std::vector<Wiring> wirings = {
      {"kept between runs", [&] { services::Im::keepBetweenRuns(home / "kept"); }},
      // Nothing listens there: each login is answered as unreachable.
      {"against an IM server",
       [&] { services::Im::useServer("http://127.0.0.1:9", home / "server"); }},
  };
  for (const auto& w : wirings) {
    SCOPED_TRACE(w.what);
    w.wire();
    services::ImClient& client = services::Im::client();
    constexpr std::size_t kCalls = 100;
    // Logs in 100 times in a row to show that the number of calls makes no difference to what is
    // recorded.
    for (std::size_t i = 0; i < kCalls; ++i) client.login("HDQ7", "his-im-password", recorder());
    // Polls the loop until every completion has arrived. `settle()` is not usable here because it
    // expects exactly one answer.
    ASSERT_TRUE(support::runLoopUntil([&] { return answers.size() == kCalls; }));
    answers.clear();
    ASSERT_TRUE(services::Im::scripted());
    // Each wiring still goes through the scripted layer, but with no recorder attached to it.
    EXPECT_FALSE(services::Im::scripted()->recorder());
  }
}

// A test's record of the calls keeps no password: it names those the test
// told it of, and only says of any other that it was another.
TEST_F(ImClientTest, ATestsRecordOfTheCallsKeepsNoPassword) {
  const auto imCalls = support::ImCallLog::install();
  imCalls->knowPassword("12secretsx", "twelve's password");
  services::ImClient& client = services::Im::client();
  client.registerUser("HDQ12", "12secretsx", recorder());
  // This password was never passed to `knowPassword`, so the log keeps `kAnotherPassword` in its
  // place.
  client.login("HDQ12", "an-untold-secret", recorder());
  client.login("HDQ12", "12secretsx", recorder());
  client.updateMyInfo(ImProfileChange::nickname("Twelve"), recorder());
  // One drain runs all four completions. `settle()` would fail here, since it expects exactly one.
  sys::RunLoop::main().drain();
  ASSERT_EQ(answers.size(), 4u);

  std::vector<std::string> passwords;
  for (const auto& call : imCalls->calls()) {
    passwords.push_back(call.password);
    for (const std::string& kept :
         {call.userName, call.password, call.change ? call.change->text : std::string()}) {
      EXPECT_EQ(kept.find("secret"), std::string::npos) << kept;
    }
  }
  // The profile update carries no password and is logged with an empty one.
  EXPECT_EQ(passwords, (std::vector<std::string>{"twelve's password",
                                                 std::string(support::ImCallLog::kAnotherPassword),
                                                 "twelve's password", ""}));
}

TEST_F(ImClientTest, ServiceRefusalsCarryTheirCodes) {
  // HDQ1 is the only account, so the "taken name" case collides with it and the wrong-password
  // case has a real user to fail against.
  ASSERT_FALSE(im->service().registerAccount("HDQ1", "pw"));
  struct Case {
    const char* what;
    ImCall call;
    std::string name, password;
    int code;
  };
  const std::vector<Case> cases = {
      {"wrong password", ImCall::Login, "HDQ1", "other", services::kImErrorWrongPassword},
      {"unknown user", ImCall::Login, "HDQ2", "pw", services::kImErrorUnknownUser},
      {"taken name", ImCall::Register, "HDQ1", "pw", services::kImErrorUserExists},
      {"empty name", ImCall::Register, "", "pw", services::kImErrorInvalidUserName},
      {"blank in name", ImCall::Register, "HDQ 3", "pw", services::kImErrorInvalidUserName},
      {"empty password", ImCall::Register, "HDQ3", "", services::kImErrorInvalidPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.call == ImCall::Login) {
      im->login(c.name, c.password, recorder());
    } else {
      im->registerUser(c.name, c.password, recorder());
    }
    Answer answer = settle();
    EXPECT_EQ(answer.code(), c.code);
    // Every refusal in the table answers with no user.
    EXPECT_FALSE(answer.user);
  }
  EXPECT_FALSE(im->isLoggedIn());
  // None of the refused registrations created an account.
  EXPECT_EQ(im->service().userNames(), std::vector<std::string>{"HDQ1"});
}

TEST_F(ImClientTest, ScriptedFailureAnswersAnyCodeAndDoesNothing) {
  // Only the next Register fails, with the given code and description. The service never sees that
  // call.
  services::Im::scripted()->failNext(ImCall::Register, 898030, "time-out");
  im->registerUser("HDQ5", "pw", recorder());
  Answer failed = settle();
  EXPECT_EQ(failed.code(), 898030);
  EXPECT_EQ(failed.error->description, "time-out");
  // The failed register left no account behind.
  EXPECT_FALSE(im->service().hasAccount("HDQ5"));

  // One call only: the next one goes through.
  im->registerUser("HDQ5", "pw", recorder());
  EXPECT_EQ(settle().code(), 0);
  EXPECT_TRUE(im->service().hasAccount("HDQ5"));

  // A standing script fails every call until cleared, a logged-in login too.
  services::Im::scripted()->scriptAll(ImCall::Login,
                                      ImCallScript{ImError{-1, "offline"}, false, 0});
  for (int i = 0; i < 2; ++i) {
    im->login("HDQ5", "pw", recorder());
    EXPECT_EQ(settle().code(), -1);
  }
  services::Im::scripted()->clearScripts();
  im->login("HDQ5", "pw", recorder());
  EXPECT_EQ(settle().code(), 0);
}

TEST_F(ImClientTest, HeldAnswerWaitsForReleaseAndDoesItsWorkThen) {
  services::Im::scripted()->holdNext(ImCall::Register);
  services::Im::scripted()->holdNext(ImCall::Register);
  im->registerUser("HDQ7", "pw", recorder());
  im->registerUser("HDQ8", "pw", recorder());
  // Advancing an hour delivers nothing, so a held call is released by the script, not by time.
  sys::RunLoop::main().advance(3600);
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(services::Im::scripted()->heldCount(), 2u);
  EXPECT_FALSE(im->service().hasAccount("HDQ7")) << "a held call has not reached the service";

  // The oldest held call goes first. The service acts on it at release, but its completion still
  // waits for the loop.
  ASSERT_TRUE(services::Im::scripted()->releaseNextHeld());
  EXPECT_TRUE(im->service().hasAccount("HDQ7"));
  EXPECT_FALSE(im->service().hasAccount("HDQ8"));
  EXPECT_EQ(settle().user->userName, "HDQ7");
  // Releases every call still held.
  services::Im::scripted()->releaseHeld();
  EXPECT_EQ(settle().user->userName, "HDQ8");
  // Returns false once nothing is held.
  EXPECT_FALSE(services::Im::scripted()->releaseNextHeld());
}

TEST_F(ImClientTest, HeldFailureAnswersItsCodeOnRelease) {
  services::Im::scripted()->scriptNext(ImCall::Login,
                                       ImCallScript{ImError{801003, "unknown"}, true, 0});
  im->login("HDQ9", "pw", recorder());
  sys::RunLoop::main().drain();
  EXPECT_TRUE(answers.empty());
  services::Im::scripted()->releaseHeld();
  EXPECT_EQ(settle().code(), 801003);
}

TEST_F(ImClientTest, DelayedAnswerArrivesAfterItsDelayOnTheClock) {
  ASSERT_FALSE(im->service().registerAccount("HDQ4", "pw"));
  // No error and a delay of 2.0 seconds, so the login succeeds two seconds after it is made.
  services::Im::scripted()->scriptNext(ImCall::Login, ImCallScript{std::nullopt, false, 2.0});
  im->login("HDQ4", "pw", recorder());
  sys::RunLoop::main().advance(1.9);
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(im->isLoggedIn());
  sys::RunLoop::main().advance(0.1);
  // Reaching 2.0 seconds performs the login before the completion is drained.
  EXPECT_TRUE(im->isLoggedIn());
  EXPECT_EQ(settle().code(), 0);
}

TEST_F(ImClientTest, ClientGoneBeforeADelayedAnswerAnswersNothing) {
  ASSERT_FALSE(im->service().registerAccount("HDQ4", "pw"));
  services::Im::scripted()->scriptNext(ImCall::Login, ImCallScript{std::nullopt, false, 1.0});
  im->login("HDQ4", "pw", recorder());
  // Uninstalls the client and drops the fixture's reference before the delay expires. The 5-second
  // advance then delivers nothing.
  services::Im::install(nullptr);
  im.reset();
  sys::RunLoop::main().advance(5);
  EXPECT_TRUE(answers.empty());
}

TEST_F(ImClientTest, ProfileNeedsALoginAndIsSharedThroughTheService) {
  // Sent before any login, so it is refused as `kImErrorNotLoggedIn`.
  im->updateMyInfo(ImProfileChange::nickname("x"), recorder());
  EXPECT_EQ(settle().code(), services::kImErrorNotLoggedIn);

  registerAndLogin("HDQ20", "pw");
  const std::string jpeg("\xff\xd8\xff\xe0 picture", 12);
  im->updateMyInfo(ImProfileChange::avatar(jpeg), recorder());
  Answer avatar = settle();
  ASSERT_EQ(avatar.code(), 0);
  EXPECT_EQ(avatar.user->avatarData, jpeg);
  // Storing avatar data also gives the record a non-empty avatar URL.
  EXPECT_FALSE(avatar.user->avatarURL.empty());

  im->updateMyInfo(ImProfileChange::avatar(""), recorder());
  // Empty avatar data is refused, and so is gender 7 below, both with `kImErrorInvalidParameter`.
  EXPECT_EQ(settle().code(), services::kImErrorInvalidParameter);
  im->updateMyInfo(ImProfileChange::gender(7), recorder());
  EXPECT_EQ(settle().code(), services::kImErrorInvalidParameter);
  EXPECT_EQ(im->myInfo()->avatarData, jpeg) << "a refused change leaves the record";

  // A second device sees the record through the same service.
  LocalImClient other(im->sharedService());
  ASSERT_TRUE(other.service().user("HDQ20"));
  EXPECT_EQ(other.service().user("HDQ20")->avatarData, jpeg);
  // No nickname was ever set for HDQ20, so the display name is the user name.
  EXPECT_EQ(other.service().user("HDQ20")->displayName(), "HDQ20");
}

TEST_F(ImClientTest, LogoutEndsTheLoginEvenWhenNobodyListens) {
  registerAndLogin("HDQ30", "pw");
  std::vector<std::optional<ImError>> results;
  im->logout([&results](const std::optional<ImError>& error) { results.push_back(error); });
  // A null completion is accepted. Only the first logout reports a result.
  im->logout(nullptr);
  sys::RunLoop::main().drain();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0]);
  EXPECT_FALSE(im->isLoggedIn());
  EXPECT_FALSE(im->myInfo());

  // A failed logout keeps the login.
  registerAndLogin("HDQ31", "pw");
  // `failNext` is given no description here, only the code.
  services::Im::scripted()->failNext(ImCall::Logout, 898030);
  im->logout([&results](const std::optional<ImError>& error) { results.push_back(error); });
  sys::RunLoop::main().drain();
  // `back()` holds the answer to the failed logout, which was appended after the first logout's
  // result.
  EXPECT_EQ(results.back()->code, 898030);
  EXPECT_TRUE(im->isLoggedIn());
}

TEST_F(ImClientTest, FailedLoginLeavesTheLoginBeforeItStanding) {
  struct Case {
    const char* what;
    std::string name, password;
    std::optional<ImError> scripted;
    int code;
  };
  const std::vector<Case> cases = {
      {"wrong password", "HDQ41", "other", std::nullopt, services::kImErrorWrongPassword},
      {"unknown user", "HDQ49", "pw", std::nullopt, services::kImErrorUnknownUser},
      {"service unreachable", "HDQ41", "pw", ImError{-1, "offline"}, -1},
  };
  ASSERT_FALSE(im->service().registerAccount("HDQ40", "pw"));
  // HDQ41 exists so that the wrong-password and unreachable cases fail for a reason other than an
  // unknown user.
  ASSERT_FALSE(im->service().registerAccount("HDQ41", "pw"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case first logs in as HDQ40, so the failing login has an existing login to leave
    // standing.
    im->login("HDQ40", "pw", recorder());
    ASSERT_EQ(settle().code(), 0);
    if (c.scripted)
      services::Im::scripted()->scriptNext(ImCall::Login, ImCallScript{c.scripted, false, 0});
    im->login(c.name, c.password, recorder());
    EXPECT_EQ(settle().code(), c.code);
    EXPECT_TRUE(im->isLoggedIn());
    ASSERT_TRUE(im->myInfo());
    EXPECT_EQ(im->myInfo()->userName, "HDQ40");
    // The login there still acts at the service.
    im->updateMyInfo(ImProfileChange::nickname(c.what), recorder());
    EXPECT_EQ(settle().code(), 0);
    EXPECT_EQ(im->service().user("HDQ40")->nickname, c.what);
  }
}

TEST_F(ImClientTest, SetUpAndListenersAreRecorded) {
  struct Listener : services::ImListener {};
  auto shared = std::make_shared<Listener>();
  Listener plain;
  services::ImClient& client = services::Im::client();
  client.addDelegate(shared);
  // Adding the same shared listener a second time does not add it again.
  client.addDelegate(shared);
  client.addDelegate(&plain);
  EXPECT_EQ(im->delegateCount(), 2u);
  shared.reset();
  EXPECT_EQ(im->delegateCount(), 1u) << "a shared listener is held weakly";
  client.removeDelegate(&plain);
  EXPECT_EQ(im->delegateCount(), 0u);

  // `setup` is recorded by the local client and can be read back through `setupCalls()`.
  client.setup({{"launch", true}}, "6aa73cc3216c91b6d06bca7f", "Publish channel", false, "");
  ASSERT_EQ(im->setupCalls().size(), 1u);
  const auto& setup = im->setupCalls()[0];
  EXPECT_EQ(setup.appKey, "6aa73cc3216c91b6d06bca7f");
  EXPECT_EQ(setup.channel, "Publish channel");
  EXPECT_FALSE(setup.production);
  EXPECT_EQ(setup.category, "");
  EXPECT_EQ(setup.launchOptions["launch"], true);
  // Checks that the app key passed to `setup` did not appear in the log.
  EXPECT_FALSE(logHolds("6aa73cc3216c91b6d06bca7f"));
}

TEST_F(ImClientTest, InstallLocalGivesAFreshServiceUnlessOneIsShared) {
  ASSERT_FALSE(im->service().registerAccount("HDQ40", "pw"));
  // `Im::service()` is the service behind the installed client.
  EXPECT_EQ(services::Im::service(), im->sharedService());
  // Passing an existing service gives a new client over the same accounts.
  auto sameService = services::Im::installLocal(im->sharedService());
  EXPECT_TRUE(sameService->service().hasAccount("HDQ40"));
  auto fresh = services::Im::installLocal();
  EXPECT_FALSE(fresh->service().hasAccount("HDQ40"));
  // The most recent `installLocal` becomes `Im::client()`.
  EXPECT_EQ(&services::Im::client(), fresh.get());
}

}  // namespace
