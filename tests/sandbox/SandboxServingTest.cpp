// How the sandbox serves connections and tells commands apart: a port in
// use, bodies of any content type, stalled clients, commands by number.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandRegistry.h"
#include "SandboxProcess.h"
#include "SandboxServer.h"
#include "SandboxStore.h"

namespace {

using sandboxtest::Exchange;
using sandboxtest::SandboxProcess;

int returnCode(const Exchange& exchange) {
  if (!exchange.answer || !exchange.answer->is_array() || exchange.answer->empty()) return -999;
  return (*exchange.answer)[0].value("returnCode", -998);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A loopback connection that sends what it is given and nothing more.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return connected_; }
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // The head of the answer (or what came before the server closed or
  // `seconds` passed).
  std::string receive(double seconds) {
    std::string got;
    const auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < seconds && got.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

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
  // A long moment or feedback text: well above the HTTP library's own cap
  // on form-encoded bodies.
  const sys::Value firstDic = {{"command", "controlLine"}, {"alias", 6190}};
  const sys::Value secondDic = {{"content", std::string(40000, 'x')}};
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

TEST_F(SandboxServingTest, StalledConnectionsDoNotHoldUpOtherRequests) {
  std::vector<std::unique_ptr<RawConnection>> stalled;
  const auto connecting = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) {
    stalled.push_back(std::make_unique<RawConnection>(sandbox->port()));
    ASSERT_TRUE(stalled.back()->connected());
  }
  EXPECT_LT(secondsSince(connecting), 0.5) << "a burst of connections waits to be accepted";
  // One that sent half its headers, too.
  ASSERT_TRUE(stalled.front()->send("POST /center/command HTTP/1.1\r\nHost: x\r\n"));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(returnCode(sandbox->command("controlLine", 6190, sys::Value::object())), 0);
  EXPECT_LT(secondsSince(start), 1.0);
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
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = connection.receive(10);
    EXPECT_LT(secondsSince(start), 2.5);
    EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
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
      EXPECT_EQ(result, sandbox::answer(sandbox::kUnknownCommandCode));
    }
  }
}

}  // namespace
