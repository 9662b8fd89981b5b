// A login kept between runs and a service that cannot be reached at a start:
// the login stays kept, comes up in the same run once the service answers
// (by the client's own retry, or at once for a call that needs it), and ends
// only by the service's refusal or a logout.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Value.h"
#include "platform/services/ServicesFixture.h"
#include "platform/services/im/ImPeer.h"
#include "platform/services/im/InProcessImServer.h"
#include "platform/services/im/LocalImClient.h"
#include "support/services/ImEventRecorder.h"

namespace {

namespace fs = std::filesystem;
using services::ChatMessagePtr;
using services::ImError;

constexpr const char* kMember = "HDQ1";
constexpr const char* kHisPartner = "HDQ2";
const std::string kHisConversation = std::string(kHisPartner) + "_1";

// The service as a network would reach it: while it is not `reachable` a
// login kept from before cannot be taken up, and the answer says that the
// service did not answer, as a refused connection does; `answer` is what it
// answers a resume instead, when set. It issues its logins as `issuedBy`.
class SometimesReachable : public services::InProcessImServer {
 public:
  using InProcessImServer::InProcessImServer;
  std::string issuer() const override { return issuedBy; }
  void resume(const std::string& userName, UserDone done) override {
    ++resumes;
    if (answer) return done(std::nullopt, *answer);
    if (!reachable)
      return done(std::nullopt, ImError{services::kImErrorServerTimeout,
                                        "the IM server did not answer: connection refused"});
    InProcessImServer::resume(userName, std::move(done));
  }
  bool reachable = true;
  std::optional<ImError> answer;
  std::string issuedBy = "built-in chat service";
  int resumes = 0;
};

class ImKeptLoginTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    folder = sys::AppHome::setTemporary();
    ASSERT_FALSE(service->registerAccount(kMember, "me-pw"));
    ASSERT_FALSE(service->registerAccount(kHisPartner, "partner-pw"));
  }
  void TearDown() override {
    client.reset();
    ServicesTest::TearDown();
  }

  // A start of the app on the same files; the service lives on, as a server
  // does. `answer`: what the service answers a resume; `issuer`: the service
  // the start talks to.
  void start(bool reachable, std::optional<ImError> answer = std::nullopt,
             const std::string& issuer = "built-in chat service", const fs::path& history = {}) {
    client.reset();
    server = std::make_shared<SometimesReachable>(service);
    server->reachable = reachable;
    server->answer = std::move(answer);
    server->issuedBy = issuer;
    client = std::make_shared<services::LocalImClient>(
        std::static_pointer_cast<services::ImServer>(server),
        history.empty() ? folder / "history.db" : history);
    heard = std::make_shared<ui::testing::ImEventRecorder>();
    client->addDelegate(std::static_pointer_cast<services::ImListener>(heard));
    if (relogin) client->setRelogin(relogin);
    client->keepSessionIn(sessionFile());
    sys::RunLoop::main().drain();
  }
  fs::path sessionFile() const { return folder / "session.json"; }
  std::string kept(const char* key) const {
    std::string bytes;
    if (!sys::readFile(sessionFile(), bytes)) return {};
    return sys::stringAt(sys::JsonText::read(bytes).value_or(sys::Value()), key).value_or("");
  }
  std::string keptName() const { return kept("userName"); }
  static void advanceTo(double moment) {
    auto& loop = sys::RunLoop::main();
    loop.advance(moment - loop.now());
  }

  // The first run: the member logs in and his partner writes to him.
  void firstRun() {
    start(true);
    std::optional<std::optional<ImError>> loggedIn;
    client->login(kMember, "me-pw", [&](const auto&, const auto& error) { loggedIn = error; });
    sys::RunLoop::main().drain();
    ASSERT_TRUE(loggedIn && !*loggedIn);
    services::ImPeer partner(server->another(), kHisPartner, "partner-pw");
    std::optional<std::optional<ImError>> sent;
    partner.sendText(kMember, "你好", [&](const auto& error) { sent = error; });
    sys::RunLoop::main().drain();
    ASSERT_TRUE(sent && !*sent);
    ASSERT_EQ(client->conversations().size(), 1u);
  }

  struct Page {
    std::vector<ChatMessagePtr> messages;
    std::optional<ImError> error;
  };
  Page fetchPage() {
    std::optional<Page> page;
    client->fetchMessages(kHisConversation, 0, 20, [&](const auto& messages, const auto& error) {
      page = Page{messages, error};
    });
    sys::RunLoop::main().drain();
    EXPECT_TRUE(page);
    return page.value_or(Page{});
  }

  std::shared_ptr<services::ImService> service = std::make_shared<services::ImService>();
  // How the app logs its member in again, when a test gives one.
  services::ImRelogin relogin;
  std::shared_ptr<SometimesReachable> server;
  std::shared_ptr<services::LocalImClient> client;
  std::shared_ptr<ui::testing::ImEventRecorder> heard;
  fs::path folder;
};

TEST_F(ImKeptLoginTest, AStartThatCannotReachTheServiceKeepsTheLoginForTheNextStart) {
  firstRun();

  start(false);
  EXPECT_FALSE(client->isLoggedIn());
  ASSERT_TRUE(client->keptLoginWaiting());
  EXPECT_EQ(client->keptLoginWaiting()->code, services::kImErrorServerTimeout);
  EXPECT_EQ(keptName(), kMember) << "the login is still kept";

  // The next start finds everything reachable: the chat is there as it was.
  start(true);
  ASSERT_TRUE(client->isLoggedIn());
  EXPECT_FALSE(client->keptLoginWaiting());
  ASSERT_EQ(client->conversations().size(), 1u);
  const Page page = fetchPage();
  EXPECT_FALSE(page.error);
  ASSERT_EQ(page.messages.size(), 1u);
  EXPECT_EQ(page.messages[0]->text, "你好");
}

// While the service cannot be reached a call that needs the login answers
// why, and tries the login again; once the service answers, the login comes
// up in the same run: by the client's own retry, or at once for a call.
TEST_F(ImKeptLoginTest, AKeptLoginComesUpInTheSameRunOnceTheServiceAnswers) {
  firstRun();
  for (const bool byACall : {true, false}) {
    SCOPED_TRACE(byACall ? "by a call" : "by the retry");
    start(false);
    if (byACall) {
      const int triesAtStart = server->resumes;
      const Page meanwhile = fetchPage();
      ASSERT_TRUE(meanwhile.error);
      EXPECT_EQ(meanwhile.error->code, services::kImErrorServerTimeout);
      EXPECT_TRUE(meanwhile.messages.empty());
      EXPECT_EQ(server->resumes, triesAtStart + 1) << "the call tried the login again";
    }
    EXPECT_FALSE(client->isLoggedIn());

    server->reachable = true;
    if (byACall) {
      const Page page = fetchPage();
      EXPECT_FALSE(page.error);
      ASSERT_EQ(page.messages.size(), 1u);
      EXPECT_EQ(page.messages[0]->text, "你好");
    } else {
      // The retry comes a second after the failed try.
      sys::RunLoop::main().advance(services::LocalImClient::kFirstTakeUpRetry);
    }
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_FALSE(client->keptLoginWaiting());
    EXPECT_EQ(client->conversations().size(), 1u);
    EXPECT_EQ(keptName(), kMember);
    sys::RunLoop::main().drain();
    EXPECT_GT(heard->conversationChanges, 0) << "the list hears that its conversations are there";
  }
}

TEST_F(ImKeptLoginTest, ALogoutWhileTheKeptLoginWaitsEndsIt) {
  firstRun();
  start(false);
  ASSERT_TRUE(client->keptLoginWaiting());
  std::optional<std::optional<ImError>> loggedOut;
  client->logout([&](const auto& error) { loggedOut = error; });
  sys::RunLoop::main().drain();
  ASSERT_TRUE(loggedOut && !*loggedOut);
  EXPECT_FALSE(client->keptLoginWaiting());
  EXPECT_FALSE(fs::exists(sessionFile()));

  // The service answers again: a call no longer takes the login up.
  server->reachable = true;
  const int tries = server->resumes;
  const Page page = fetchPage();
  ASSERT_TRUE(page.error);
  EXPECT_EQ(page.error->code, services::kImErrorNotLoggedIn);
  EXPECT_EQ(server->resumes, tries);
  EXPECT_FALSE(client->isLoggedIn());
  start(true);
  EXPECT_FALSE(client->isLoggedIn());
}

// What the service answers a kept login decides its end: a refusal (the
// session or the account is gone) ends it, and it is tried no more; an
// answer that says nothing of it (the service away, or unable to answer)
// keeps it, and it is tried again.
TEST_F(ImKeptLoginTest, OnlyARefusalEndsAKeptLogin) {
  struct Case {
    ImError answer;
    bool ends;
  };
  const Case cases[] = {
      {{services::kImErrorNotLoggedIn, "not logged in at the server"}, true},
      {{services::kImErrorUnknownUser, "user not registered"}, true},
      {{services::kImErrorServerTimeout, "the IM server did not answer"}, false},
      {{services::kImErrorServerInternal, "the IM server answered status 502"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.description);
    firstRun();
    start(true, c.answer);
    EXPECT_FALSE(client->isLoggedIn());
    const int tries = server->resumes;
    if (c.ends) {
      EXPECT_FALSE(client->keptLoginWaiting());
      EXPECT_FALSE(fs::exists(sessionFile()));
      const Page page = fetchPage();
      ASSERT_TRUE(page.error);
      EXPECT_EQ(page.error->code, services::kImErrorNotLoggedIn);
      sys::RunLoop::main().advance(4 * services::LocalImClient::kLongestTakeUpRetry);
      EXPECT_EQ(server->resumes, tries) << "an ended login is not tried again";
    } else {
      ASSERT_TRUE(client->keptLoginWaiting());
      EXPECT_EQ(client->keptLoginWaiting()->code, c.answer.code);
      EXPECT_EQ(keptName(), kMember);
      sys::RunLoop::main().advance(services::LocalImClient::kFirstTakeUpRetry);
      EXPECT_EQ(server->resumes, tries + 1);
    }
  }
}

// While the service stays away the kept login is tried after 1 s, then at
// waits that double up to 30 s and stay there: 1, 2, 4, 8, 16, 30, 30 s.
TEST_F(ImKeptLoginTest, TheKeptLoginIsTriedAgainAtDoublingWaitsUpToHalfAMinute) {
  firstRun();
  start(false);
  const double started = sys::RunLoop::main().now();
  int tries = server->resumes;
  double moment = started;
  for (const double wait : {1, 2, 4, 8, 16, 30, 30}) {
    moment += wait;
    SCOPED_TRACE("the try " + std::to_string(static_cast<int>(wait)) + " s after the one before");
    advanceTo(moment - 0.5);
    EXPECT_EQ(server->resumes, tries) << "tried early, " << moment - 0.5 - started << " s in";
    advanceTo(moment);
    EXPECT_EQ(server->resumes, ++tries) << "not tried " << moment - started << " s in";
  }
  EXPECT_TRUE(client->keptLoginWaiting());
}

// Asked for the kept login once the service is back (a chat screen opening),
// the client takes it up then, not at its next retry.
TEST_F(ImKeptLoginTest, AKeptLoginAskedForIsTakenUpAtOnce) {
  firstRun();
  start(false);
  ASSERT_TRUE(client->keptLoginWaits());
  server->reachable = true;
  const double asked = sys::RunLoop::main().now();
  std::optional<std::optional<ImError>> answered;
  client->takeUpKeptLogin([&](const std::optional<ImError>& error) { answered = error; });
  sys::RunLoop::main().drain();
  ASSERT_TRUE(answered);
  EXPECT_FALSE(*answered);
  EXPECT_TRUE(client->isLoggedIn());
  EXPECT_FALSE(client->keptLoginWaits());
  EXPECT_EQ(sys::RunLoop::main().now(), asked) << "no retry was waited for";
}

// A login kept from a run on another service is that service's: this one
// neither tries it nor ends it, and says so; a run on its own service takes
// it up. A file written before logins named their service is taken for the
// running service's.
TEST_F(ImKeptLoginTest, ALoginAnotherServiceIssuedIsNeitherTakenUpNorEnded) {
  firstRun();
  ASSERT_EQ(kept("issuer"), "built-in chat service");

  start(true, ImError{services::kImErrorUnknownUser, "user not registered"}, "IM server");
  EXPECT_EQ(server->resumes, 0) << "the other service is not asked";
  EXPECT_FALSE(client->isLoggedIn());
  EXPECT_FALSE(client->keptLoginWaits());
  ASSERT_TRUE(client->loginHeldBack());
  EXPECT_NE(client->loginHeldBack()->description.find("for the built-in chat service"),
            std::string::npos)
      << client->loginHeldBack()->description;
  const Page page = fetchPage();
  ASSERT_TRUE(page.error);
  EXPECT_EQ(page.error->code, services::kImErrorNotLoggedIn);
  sys::RunLoop::main().advance(4 * services::LocalImClient::kLongestTakeUpRetry);
  EXPECT_EQ(server->resumes, 0);
  EXPECT_EQ(keptName(), kMember);
  EXPECT_EQ(kept("issuer"), "built-in chat service");

  start(true);
  EXPECT_TRUE(client->isLoggedIn());
  EXPECT_FALSE(client->loginHeldBack());

  ASSERT_TRUE(sys::writeFileAtomically(sessionFile(), sys::Value{{"userName", kMember}}.dump()));
  start(true, std::nullopt, "IM server");
  EXPECT_TRUE(client->isLoggedIn());
  EXPECT_EQ(kept("issuer"), "IM server");
}

// A history the device cannot open (its folder is a plain file): nobody
// logs in, and says why, the kept login stays kept and the file stays as it
// was; what is sent to the member waits at the service for a device that can
// keep it.
TEST_F(ImKeptLoginTest, AHistoryThatCannotBeOpenedKeepsTheChatLoggedOutAndLosesNothing) {
  firstRun();
  const fs::path blocked = folder / "blocked";
  {
    std::ofstream plain(blocked);
    plain << "not a folder";
  }
  const fs::path unreadable = blocked / "history.db";

  start(true, std::nullopt, "built-in chat service", unreadable);
  EXPECT_FALSE(client->isLoggedIn());
  ASSERT_TRUE(client->keptLoginWaiting());
  EXPECT_EQ(client->keptLoginWaiting()->code, services::kImErrorDatabaseQuery);
  EXPECT_EQ(client->loginHeldBack(), client->keptLoginWaiting());
  EXPECT_EQ(keptName(), kMember);
  EXPECT_TRUE(client->conversations().empty());
  const Page page = fetchPage();
  ASSERT_TRUE(page.error);
  EXPECT_EQ(page.error->code, services::kImErrorDatabaseQuery);

  std::optional<std::optional<ImError>> loggedIn;
  client->login(kMember, "me-pw", [&](const auto&, const auto& error) { loggedIn = error; });
  sys::RunLoop::main().drain();
  ASSERT_TRUE(loggedIn && *loggedIn);
  EXPECT_EQ((*loggedIn)->code, services::kImErrorDatabaseQuery);
  EXPECT_FALSE(client->isLoggedIn());

  services::ImPeer partner(server->another(), kHisPartner, "partner-pw");
  std::optional<std::optional<ImError>> sent;
  partner.sendText(kMember, "还在吗", [&](const auto& error) { sent = error; });
  sys::RunLoop::main().drain();
  ASSERT_TRUE(sent && !*sent);

  std::ifstream plain(blocked);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain), {}), "not a folder");

  start(true);
  ASSERT_TRUE(client->isLoggedIn());
  const Page later = fetchPage();
  ASSERT_EQ(later.messages.size(), 2u);
  EXPECT_EQ(later.messages[0]->text, "还在吗") << "it waited at the service";
}

// A kept login the service refused, made again from the platform session and
// refused too: the chat stays logged out for the run, asked no more, and the
// next start tries again, which logs him in.
TEST_F(ImKeptLoginTest, ALoginMadeAgainThatIsRefusedIsTriedAgainAtTheNextStart) {
  firstRun();
  int asked = 0;
  bool refuses = true;
  relogin = [&](const std::string& refused, services::ImReloginCause cause,
                services::ImCompletion done) {
    ++asked;
    EXPECT_EQ(refused, kMember);
    EXPECT_EQ(cause, services::ImReloginCause::KeptLoginRefused);
    client->login(kMember, refuses ? "not-his-password" : "me-pw",
                  [done](const auto&, const std::optional<ImError>& error) { done(error); });
  };
  const ImError gone{services::kImErrorNotLoggedIn, "not logged in at the server"};

  start(true, gone);
  client->setPlatformSession("platform-token");
  sys::RunLoop::main().drain();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(client->isLoggedIn());
  ASSERT_TRUE(client->loginHeldBack());
  EXPECT_EQ(client->loginHeldBack()->code, services::kImErrorWrongPassword);
  const Page meanwhile = fetchPage();
  ASSERT_TRUE(meanwhile.error);
  sys::RunLoop::main().advance(4 * services::LocalImClient::kLongestTakeUpRetry);
  EXPECT_EQ(asked, 1) << "a refused login made again is not asked for again in the run";
  EXPECT_EQ(keptName(), kMember) << "the next start has a login to make again";

  refuses = false;
  start(true, gone);
  client->setPlatformSession("platform-token");
  sys::RunLoop::main().drain();
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(client->isLoggedIn());
  EXPECT_FALSE(client->loginHeldBack());
  const Page page = fetchPage();
  EXPECT_FALSE(page.error);
  ASSERT_EQ(page.messages.size(), 1u);
  EXPECT_EQ(page.messages[0]->text, "你好");
}

}  // namespace
