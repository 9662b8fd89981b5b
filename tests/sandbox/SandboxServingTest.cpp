// How the sandbox serves connections and tells commands apart: a port in
// use, bodies of any content type, stalled clients, commands by number.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SandboxProcess.h"
#include "SandboxServer.h"
#include "commands/CommandRegistry.h"
#include "platform/foundation/AppHome.h"
#include "store/SandboxStore.h"
#include "support/net/RawAnswer.h"

namespace {

using sandboxtest::Exchange;
using sandboxtest::SandboxProcess;
using support::RawConnection;

int returnCode(const Exchange& exchange) {
  if (!exchange.answer || !exchange.answer->is_array() || exchange.answer->empty()) return -999;
  return (*exchange.answer)[0].value("returnCode", -998);
}

class SandboxServingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sandbox = std::make_unique<SandboxProcess>();
    ASSERT_TRUE(sandbox->start()) << "build haldren-sandbox first";
  }
  static void TearDownTestSuite() { sandbox.reset(); }

  static std::unique_ptr<SandboxProcess> sandbox;
};
std::unique_ptr<SandboxProcess> SandboxServingTest::sandbox;

TEST_F(SandboxServingTest, ASecondSandboxOnATakenPortFailsAndSaysWhy) {
  SandboxProcess second;
  EXPECT_FALSE(second.start({"--port", std::to_string(sandbox->port())}));
  EXPECT_NE(second.errors().find("the port is in use"), std::string::npos) << second.errors();
  // The first one still has every request.
  EXPECT_EQ(returnCode(sandbox->command("controlLine", 6190, sys::Value::object())), 0);
}

TEST_F(SandboxServingTest, LongBodiesAreReadWhateverTheirContentType) {
  // A long body, well above the HTTP library's own cap on form-encoded
  // bodies (under a key no command reads: every stored text has a bound).
  const sys::Value firstDic = {{"command", "controlLine"}, {"alias", 6190}};
  const sys::Value secondDic = {{"padding", std::string(40000, 'x')}};
  const std::string body = sandbox->commandBody(firstDic, secondDic);
  ASSERT_GT(body.size(), 40000u);
  for (const char* type :
       {"application/x-www-form-urlencoded", "text/plain", "application/octet-stream"}) {
    SCOPED_TRACE(type);
    Exchange exchange =
        sandbox->postRaw("/center/command", body, sandbox->settings().clientMarker, type);
    EXPECT_EQ(exchange.status, 200);
    EXPECT_EQ(returnCode(exchange), 0);
  }
  const std::string huge(9 * 1024 * 1024, 'A');
  for (const char* type : {"application/x-www-form-urlencoded", "text/plain"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(
        sandbox->postRaw("/center/command", huge, sandbox->settings().clientMarker, type).status,
        413);
  }
}

TEST_F(SandboxServingTest, LargeRequestsOneAfterAnotherAreEachReadWhole) {
  // The buffer of a large request is used again for the next one: each must
  // be read as it came, whether shorter or longer than the one before, never
  // with what was left of an earlier one.
  const sys::Value firstDic = {{"command", "controlLine"}, {"alias", 6190}};
  for (std::size_t size : {600000u, 300000u, 900000u, 280000u, 600000u}) {
    SCOPED_TRACE(size);
    const sys::Value secondDic = {
        {"padding", std::string(size, static_cast<char>('a' + size % 26))}};
    Exchange exchange =
        sandbox->postRaw("/center/command", sandbox->commandBody(firstDic, secondDic),
                         sandbox->settings().clientMarker);
    EXPECT_EQ(exchange.status, 200);
    EXPECT_EQ(returnCode(exchange), 0);
  }
}

TEST_F(SandboxServingTest, IdleAndHalfSentConnectionsCostNoOneAnAnswer) {
  // Far more idle and half-sent connections than the server has workers.
  std::vector<std::unique_ptr<RawConnection>> idle, halfSent;
  for (int i = 0; i < 300; ++i) {
    idle.push_back(std::make_unique<RawConnection>(sandbox->port()));
    ASSERT_TRUE(idle.back()->connected());
  }
  for (int i = 0; i < 200; ++i) {
    halfSent.push_back(std::make_unique<RawConnection>(sandbox->port()));
    ASSERT_TRUE(halfSent.back()->connected());
    ASSERT_TRUE(halfSent.back()->send("POST /center/command HTTP/1.1\r\nHost: x\r\n"));
  }
  // Answered while every one of them is still open: the answer waited for
  // none of them to be timed out.
  EXPECT_EQ(returnCode(sandbox->command("controlLine", 6190, sys::Value::object())), 0);
  EXPECT_FALSE(idle.back()->closedByServer());
  // A pipelined pair on one connection is answered in order.
  RawConnection pipelined(sandbox->port());
  const std::string page = "GET /wap/aboutUs HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_TRUE(pipelined.send(page + page));
  for (const char* which : {"first", "second"}) {
    const auto answer = pipelined.answer(10);
    ASSERT_TRUE(answer) << which;
    EXPECT_EQ(answer->status, 200) << which;
  }
}

TEST_F(SandboxServingTest, AHalfSentRequestIsAnswered400AndAnIdleConnectionClosed) {
  RawConnection half(sandbox->port());
  RawConnection idle(sandbox->port());
  ASSERT_TRUE(half.send("POST /center/command HTTP/1.1\r\nHost: x\r\n"));
  const auto refused = half.head(10);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  // Nothing comes on it before the server closes it.
  EXPECT_EQ(idle.untilClosed(10), "");
  EXPECT_TRUE(idle.closedByServer()) << "an idle connection is closed in the end";
}

TEST_F(SandboxServingTest, ABodyThatNeverComesIsGivenUpSoon) {
  struct Case {
    const char* what;
    std::string head;
  };
  const std::vector<Case> cases = {
      {"upload",
       "POST /center/uploadFile HTTP/1.1\r\nHost: x\r\n"
       "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 500\r\n\r\n"},
      {"command",
       "POST /center/command HTTP/1.1\r\nHost: x\r\norigin: tests\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 500\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection connection(sandbox->port());
    ASSERT_TRUE(connection.send(c.head));
    const auto answer = connection.head(10);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << answer->head;
  }
}

TEST_F(SandboxServingTest, KeysOfTheWrongKindAreRefused) {
  const auto session = sandbox->login("13800000001", "abc123");
  ASSERT_TRUE(session);
  const sys::Value member = {{"token", session->first}, {"userId", session->second}};
  // The fund flow's query is whole without the key under test, so its 16 can
  // only come from that key.
  sys::Value flowQuery = member;
  flowQuery["page"] = 1;
  flowQuery["size"] = 10;
  auto with = [&](const char* key, sys::Value value, const sys::Value& base) {
    sys::Value parameters = base;
    parameters[key] = std::move(value);
    return parameters;
  };
  struct Case {
    const char* command;
    int alias;
    sys::Value parameters;
    int code;
  };
  const sys::Value nothing;
  const std::vector<Case> cases = {
      // The session's own keys: a session error.
      {"userInfo", 6030, with("userId", nothing, member), 1},
      {"accountFund", 6322, with("userId", nothing, member), 1},
      {"projectDetail", 6120, with("userId", nothing, member), 1},
      {"momentsList", 6402, with("userId", nothing, member), 1},
      {"fundFlow", 6321, with("userId", nothing, flowQuery), 1},
      {"userInfo", 6030, with("userId", "10001", member), 1},
      {"userInfo", 6030, with("token", 5, member), 1},
      // Paging and ids: an input error.
      {"momentsList", 6402, with("page", nothing, member), 16},
      {"momentsList", 6402, with("page", true, member), 16},
      {"momentsList", 6402, with("page", 1.5, member), 16},
      {"momentsList", 6402, with("size", nothing, member), 16},
      {"momentsList", 6402, with("size", true, member), 16},
      {"momentsList", 6402, with("size", 1.5, member), 16},
      {"fundFlow", 6321, with("projectId", -1, flowQuery), 16},
      {"fundFlow", 6321, with("projectId", 9223372036854775808u, flowQuery), 16},
      {"fundFlow", 6321, with("orderType", 1.5, flowQuery), 16},
      {"userInfo", 6030, with("shareId", "x", member), 16},
      // The same commands with keys of their kind.
      {"userInfo", 6030, member, 0},
      {"momentsList", 6402, with("page", 1, member), 0},
      {"fundFlow", 6321, with("projectId", 0, flowQuery), 0},
      {"fundFlow", 6321, with("orderType", "", flowQuery), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.parameters.dump());
    EXPECT_EQ(returnCode(sandbox->command(c.command, c.alias, c.parameters)), c.code);
  }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HALDREN_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HALDREN_SANITIZED_ALLOCATOR 1
#endif
#ifdef HALDREN_SANITIZED_ALLOCATOR
constexpr bool kSanitizedAllocator = true;
#else
constexpr bool kSanitizedAllocator = false;
#endif

TEST_F(SandboxServingTest, ALargeCommandLogsOneShortLineAndLeavesNoMemoryBehind) {
  auto rss = [](pid_t pid) {
    std::string status;
    sys::readFile("/proc/" + std::to_string(pid) + "/status", status);
    const auto at = status.find("VmRSS:");
    return at == std::string::npos ? 0LL : std::atoll(status.c_str() + at + 6);  // kB
  };
  const sys::Value firstDic = {{"command", "controlLine"}, {"alias", 6190}};
  const std::string body = sandbox->commandBody(
      firstDic,
      {{"mobileNbr", "13800000001"}, {"padding", std::string(5 * 1024 * 1024, 'x')}, {"page", 1}});
  const std::size_t logBefore = sandbox->errors().size();
  const long long before = rss(sandbox->pid());
  ASSERT_GT(before, 0);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(
        returnCode(sandbox->postRaw("/center/command", body, sandbox->settings().clientMarker)), 0);
  }
  // Each command logs its name, number, member and keys: short lines only,
  // and none of the personal values.
  const std::string log = sandbox->errors().substr(logBefore);
  EXPECT_LT(log.size(), 20u * 400) << log.substr(0, 2000);
  EXPECT_NE(log.find("controlLine 6190 member - keys mobileNbr padding page=1"), std::string::npos)
      << log.substr(0, 2000);
  EXPECT_EQ(log.find("13800000001"), std::string::npos);
  // 100 MB went through; the process keeps none of it. A sanitizer's
  // allocator keeps freed memory on purpose (to catch late uses), so its
  // build says nothing about ours.
  if (!kSanitizedAllocator) {
    EXPECT_LT(rss(sandbox->pid()) - before, 30 * 1024) << "kB";
  }
}

TEST(SandboxCommandLogTest, ACommandIsLoggedByItsKeys) {
  struct Case {
    sys::Value parameters;
    const char* line;
  };
  const std::vector<Case> cases = {
      {sys::Value::object(), "fundFlow 6321 member - keys none"},
      {{{"token", "t"}, {"userId", 10001}, {"page", 2}, {"orderType", "4"}},
       R"(fundFlow 6321 member 10001 keys token userId=10001 page=2 orderType="4")"},
      {{{"userId", "10001"}, {"realName", "张三"}, {"amount", std::string(100, '1')}},
       R"(fundFlow 6321 member - keys userId="10001" realName amount)"},
      {{{"line\nbreak", 1}}, "fundFlow 6321 member - keys line?break"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters.dump());
    EXPECT_EQ(sandbox::describeCommand("fundFlow", 6321, c.parameters), c.line);
  }
}

TEST_F(SandboxServingTest, ANameThatIsNotItsNumbersIsRefused) {
  struct Case {
    const char* name;
    int alias;
    int code;
  };
  const std::vector<Case> cases = {
      {"controlLine", 6190, 0}, {"controlLine", 6001, 99},
      {"login", 6190, 99},      {"mobileRecharge", 6190, 99},
      {"", 6190, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.alias));
    EXPECT_EQ(returnCode(sandbox->command(c.name, c.alias, sys::Value::object())), c.code);
  }
}

// A handler put in for one test; the one registered before (if any) comes back.
class ScopedHandler {
 public:
  ScopedHandler(haldren::Command command, sandbox::CommandHandler handler) : command_(command) {
    if (auto* before = sandbox::CommandRegistry::find(haldren::CommandTable::alias(command))) {
      before_ = *before;
    }
    sandbox::CommandRegistry::add(command, std::move(handler));
  }
  ~ScopedHandler() {
    if (before_) {
      sandbox::CommandRegistry::add(command_, *before_);
    } else {
      sandbox::CommandRegistry::remove(command_);
    }
  }

 private:
  haldren::Command command_;
  std::optional<sandbox::CommandHandler> before_;
};

TEST(SandboxDispatchTest, ACommandIsAnsweredWhileAnImCallIsRunning) {
  SandboxProcess folder;
  sandbox::SandboxStore store(folder.folder() / "store.db",
                              sandboxtest::sourceDir() / "sandbox" / "seed.json", true);
  sandbox::SandboxServer server(store, sandbox::ServerOptions{folder.settings(), {}, {}});
  // What a member's command reads and writes, on the commands' connection.
  const ScopedHandler touching(haldren::Command::serverErrorReport, [](auto& request) {
    request.store.database().run("INSERT OR REPLACE INTO figures (name, value) VALUES (?, ?)",
                                 {std::string("touched"), std::string("1")});
    return sandbox::answer(0, {{"figure", *request.store.figure("touched")}});
  });
  {
    // An IM call in the middle of its work (a large group message) holds
    // the IM server's lock; the commands have a lock of their own.
    const auto imCall = server.imServer().holdCalls();
    const sys::Value line =
        server.runCommand({{"command", "controlLine"}, {"alias", 6190}}, sys::Value::object());
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0]["returnCode"], 0);
    const sys::Value written = server.runCommand(
        {{"command", "isLoanAmountAvailable"}, {"alias", 10000}}, sys::Value::object());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1]["figure"], 1);
  }
  // The IM server goes on with its own connection to the same store.
  const auto reply = server.imServer().call(
      "register", "", R"({"userName": "afterhold", "password": "afterhold-pw"})");
  EXPECT_EQ(reply.status, 200);
  EXPECT_FALSE(reply.body.contains("error")) << sys::describe(reply.body);
}

TEST(SandboxDispatchTest, CommandsSharingANameReachTheHandlerOfTheirNumber) {
  SandboxProcess folder;  // a settings file and a scratch folder
  sandbox::SandboxStore store(folder.folder() / "store.db",
                              sandboxtest::sourceDir() / "sandbox" / "seed.json", true);
  sandbox::SandboxServer server(store, sandbox::ServerOptions{folder.settings(), {}, {}});

  auto naming = [](const char* which) {
    return [which](sandbox::CommandRequest&) { return sandbox::answer(0, {{"handler", which}}); };
  };
  using haldren::Command;
  const ScopedHandler online(Command::mobileRechargeOnline, naming("online"));
  const ScopedHandler withdraw(Command::mobileRechargeWithdraw, naming("withdraw"));
  const ScopedHandler report(Command::serverErrorReport, naming("report"));
  const ScopedHandler loanCheck(Command::isLoanAmountAvailable, naming("loan check"));

  struct Case {
    const char* name;
    int alias;
    const char* handler;  // nullptr: refused
  };
  const std::vector<Case> cases = {
      {"mobileRecharge", 6311, "online"},         {"mobileRecharge", 6316, "withdraw"},
      {"isLoanAmountAvailable", 10000, "report"}, {"isLoanAmountAvailable", 10001, "loan check"},
      {"mobileRecharge", 10001, nullptr},         {"isLoanAmountAvailable", 6316, nullptr},
      {"mobileRecharge", 6312, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.alias));
    const sys::Value result =
        server.runCommand({{"command", c.name}, {"alias", c.alias}}, sys::Value::object());
    if (c.handler) {
      ASSERT_EQ(result.size(), 2u);
      EXPECT_EQ(result[1]["handler"], c.handler);
    } else {
      EXPECT_EQ(result, sandbox::answer(returncode::kUnknownCommandCode));
    }
  }
}

}  // namespace
