// A login kept between runs and a service that cannot be reached at a start:
// the login stays kept, comes up in the same run once the service answers
// (by the client's own retry, or at once for a call that needs it), and ends
// only by the service's refusal or a logout.
#include <filesystem>
#include <functional>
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
// service did not answer, as a refused connection does.
class SometimesReachable : public services::InProcessImServer {
 public:
  using InProcessImServer::InProcessImServer;
  void resume(const std::string& userName, UserDone done) override {
    ++resumes;
    if (!reachable)
      return done(std::nullopt, ImError{services::kImErrorServerTimeout,
                                        "the IM server did not answer: connection refused"});
    InProcessImServer::resume(userName, std::move(done));
  }
  bool reachable = true;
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

  // A start of the app on the same files; the service lives on, as a server does.
  void start(bool reachable) {
    client.reset();
    server = std::make_shared<SometimesReachable>(service);
    server->reachable = reachable;
    client = std::make_shared<services::LocalImClient>(
        std::static_pointer_cast<services::ImServer>(server), folder / "history.db");
    heard = std::make_shared<ui::testing::ImEventRecorder>();
    client->addDelegate(std::static_pointer_cast<services::ImListener>(heard));
    client->keepSessionIn(sessionFile());
    sys::RunLoop::main().drain();
  }
  fs::path sessionFile() const { return folder / "session.json"; }
  std::string keptName() const {
    std::string bytes;
    if (!sys::readFile(sessionFile(), bytes)) return {};
    return sys::stringAt(sys::JsonText::read(bytes).value_or(sys::Value()), "userName")
        .value_or("");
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
      // The retry comes a second after the failed try, in real time.
      ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return client->isLoggedIn(); }, 40));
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

}  // namespace
