// The client as a program against the sandbox command server: both run as
// child processes on loopback, and the test reads the screens the client
// prints while it replays a script.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "support/PlantedEntries.h"
#include "support/PrivateFiles.h"
#include "support/foundation/Waits.h"
#include "support/ui/Pictures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using sys::Value;

const fs::path kBinaries = HALDREN_BINARY_DIR;
const fs::path kSources = HALDREN_SOURCE_DIR;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The sandbox server on a free loopback port, stopped with the object.
class Sandbox {
 public:
  Sandbox(const fs::path& dir, const fs::path& seed) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string log = (dir / "sandbox.log").string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string binary = (kBinaries / "haldren-sandbox").string();
    const std::string db = (dir / "sandbox.db").string();
    const std::string seedText = seed.string();
    const std::string pages = (kSources / "sandbox" / "pages").string();
    const std::string config = (kSources / "config" / "haldren.json").string();
    std::vector<std::string> args = {binary,    "--port", "0",        "--print-port",
                                     "--db",    db,       "--seed",   seedText,
                                     "--pages", pages,    "--config", config};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    stdout_ = pipeFds[0];
    if (pid_ > 0) port_ = readPort();
  }
  ~Sandbox() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (stdout_ >= 0) ::close(stdout_);
  }
  int port() const { return port_; }

 private:
  // The first line the server prints: its port.
  int readPort() {
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos) {
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, 15000) <= 0) return 0;
      if (::read(stdout_, &c, 1) != 1) return 0;
      line.push_back(c);
    }
    return std::atoi(line.c_str());
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  int port_ = 0;
};

// The conversation list is read each time it appears: leaving it and opening
// it again shows what has come since.
constexpr const char* kListAgain = "back\ntap 最近联系人\n";

// The platform login of a member, from the guide of a first run.
std::string firstLogin(const std::string& mobile, const std::string& password) {
  return "swipe left\nswipe left\nswipe left\ntap 立即体验\ntab 3\ntap 登录\n"
         "type \"请输入手机号\" " +
         mobile + "\ntype \"请输入密码\" " + password + "\ntap 登录\n";
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBinaries / "haldren-sandbox") || !fs::exists(kBinaries / "haldren")) {
      FAIL() << "haldren-sandbox or haldren is not built (test_app builds them)";
    }
    dir_ = fs::temp_directory_path() / ("haldren-e2e-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    // The sandbox takes a store only in a folder nobody else may write.
    fs::permissions(dir_, fs::perms::owner_all);

    // The sample data, plus a session that stays valid for the test.
    Value seed = Value::parse(readAll(kSources / "sandbox" / "seed.json"));
    seed["members"][0]["tokens"].push_back({{"token", "e2e-valid-token"}, {"validFor", 3600}});
    writeAll(dir_ / "seed.json", seed.dump(2));

    // The phones' inbox, open to this test's clients as scripts/run opens it
    // to its own.
    ::setenv("HALDREN_SMS_INBOX_SECRET", "e2e-phone-inbox-secret", 1);
    sandbox_ = std::make_unique<Sandbox>(dir_, dir_ / "seed.json");
    ASSERT_GT(sandbox_->port(), 0) << "the sandbox did not report its port";
    ::setenv("HALDREN_SMS_INBOX_URL",
             ("http://127.0.0.1:" + std::to_string(sandbox_->port()) + "/phone/sms").c_str(), 1);

    Value config = Value::parse(readAll(kSources / "config" / "haldren.json"));
    const std::string base = "http://127.0.0.1:" + std::to_string(sandbox_->port());
    config["commandURL"] = base + "/center/command";
    config["uploadURL"] = base + "/center/uploadFile";
    config["pictureServer"] = base;
    config["webServer"] = base;
    config["appHome"] = (dir_ / "home").string();
    writeAll(dir_ / "haldren.json", config.dump(2));
  }
  void TearDown() override {
    sandbox_.reset();
    std::error_code error;
    if (!dir_.empty() && !sys::keepsTemporaryFiles()) fs::remove_all(dir_, error);
  }

  // Runs the client with these lines as its input; returns what it printed.
  std::string runClient(const std::string& script, const fs::path& settings = {}) {
    ClientRun run(*this, settings);
    run.type(script);
    return run.finish();
  }

  // Runs the client on a fresh home: a member's first login, then `rest`.
  std::string runLoggedIn(const std::string& mobile, const std::string& password,
                          const std::string& rest, const fs::path& settings = {}) {
    ClientRun run(*this, settings);
    EXPECT_TRUE(run.logIn(mobile, password)) << "the chat's login was never made";
    run.type(rest);
    return run.finish();
  }

  // One run of the client, its commands typed into its standard input as the
  // test goes (as lines piped in), so that the test can wait for what a command
  // needs before typing it. Its printout goes to a file of the test's folder
  // (the echoes mask what a secure field was given), removed at its end.
  class ClientRun {
   public:
    ClientRun(EndToEndTest& test, const fs::path& settings = {})
        : test_(test), out_(test.dir_ / ("run-" + std::to_string(++test.runs_) + ".out")) {
      // A socket rather than a pipe: a client that ended early fails the
      // test's next line rather than killing it with SIGPIPE.
      int in[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return;
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
      posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
      const fs::path file = settings.empty() ? test.dir_ / "haldren.json" : settings;
      chatSession_ = fs::path(Value::parse(readAll(file))["appHome"].get<std::string>()) / "IM" /
                     "session.json";
      const std::string command = test.shellFirst_ + "exec '" + (kBinaries / "haldren").string() +
                                  "' --config '" + file.string() + "'";
      std::vector<std::string> args = {"/bin/sh", "-c", command};
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      if (posix_spawn(&pid_, "/bin/sh", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
      posix_spawn_file_actions_destroy(&actions);
      ::close(in[0]);
      if (pid_ > 0) {
        in_ = in[1];
      } else {
        ::close(in[1]);
        ADD_FAILURE() << "could not start the client";
      }
    }
    ~ClientRun() { finish(); }
    ClientRun(const ClientRun&) = delete;
    ClientRun& operator=(const ClientRun&) = delete;

    // Types `lines`, one command a line.
    void type(const std::string& lines) {
      for (std::size_t at = 0; at < lines.size();) {
        const auto end = lines.find('\n', at);
        const std::string line = lines.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? lines.size() : end + 1;
        // The front end skips blank lines and comments, and echoes the rest.
        if (line.find_first_not_of(' ') == std::string::npos || line.front() == '#') continue;
        const std::string typed = line + '\n';
        for (std::size_t written = 0; written < typed.size() && in_ >= 0;) {
          const ssize_t n =
              ::send(in_, typed.data() + written, typed.size() - written, MSG_NOSIGNAL);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            ADD_FAILURE() << "the client stopped reading its commands";
            return;
          }
          written += static_cast<std::size_t>(n);
        }
        ++typed_;
      }
    }
    // The number of commands typed so far: the next one's line is one more.
    std::size_t typed() const { return typed_; }

    // Shows the screen until it shows what `holds` looks for: what comes by
    // itself (a message from another member's device, the poll of a start)
    // is there once it does. Between two looks the client is given `again`
    // (commands that make the screen read anew: a list that is read each
    // time it appears is left and opened again). The index of the `show`
    // that held it (its printout: printout()); none when the bound, which
    // only keeps a broken run from hanging the suite, passed first.
    std::optional<std::size_t> waitForScreen(const std::function<bool(const std::string&)>& holds,
                                             const std::string& again = {}) {
      type("show\n");
      bool held = false;
      support::pollUntil(
          [&] {
            // Once every command typed has been taken and the last, a
            // `show`, has printed (in one write, or in parts: a part that
            // does not hold what is looked for is looked at again), what it
            // printed is looked at; when it does not hold, another `show`.
            if (echoes(readAll(out_)) < typed_) return ended();
            if ((held = holds(printout(typed_ - 1)))) return true;
            if (ended()) return true;
            type(again + "show\n");
            return false;
          },
          std::chrono::minutes(2));
      if (held) return typed_ - 1;
      ADD_FAILURE() << "the screen never showed what the run waited for; the last it showed:\n"
                    << printout(typed_ - 1);
      return std::nullopt;
    }
    std::optional<std::size_t> waitForScreen(const std::string& text,
                                             const std::string& again = {}) {
      return waitForScreen(
          [&](const std::string& printout) { return printout.find(text) != std::string::npos; },
          again);
    }

    // A member's first login on the run's fresh home; true once the chat's
    // login that follows it is made. The front end prints the login once its
    // answers have come, the chat's among them, within its bound, which a
    // loaded machine may pass; the client keeps the chat's login in its
    // home's IM/session.json.
    bool logIn(const std::string& mobile, const std::string& password) {
      type(firstLogin(mobile, password));
      return waitUntil(
          [&] { return readAll(chatSession_).find("\"userName\"") != std::string::npos; });
    }

    // Waits until `condition` holds, or the run ends first; the bound only
    // keeps a broken run from hanging the suite.
    bool waitUntil(const std::function<bool()>& condition) {
      support::pollUntil([&] { return condition() || ended(); }, std::chrono::minutes(2));
      return condition();
    }

    // What command `index` (from 0) printed so far, from its echo on.
    std::string printout(std::size_t index) const {
      const std::string out = output_.empty() ? readAll(out_) : output_;
      std::size_t start = std::string::npos;
      for (std::size_t at = 0, count = 0; (at = out.find("\n> ", at)) != std::string::npos;
           ++at, ++count) {
        if (count == index) {
          start = at + 1;
          break;
        }
      }
      if (start == std::string::npos) return {};
      const auto end = out.find("\n> ", start);
      return out.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    }

    // Ends the input, waits for the run's end and sets the test's exitCode_;
    // what the run printed.
    std::string finish() {
      if (in_ >= 0) ::close(in_);
      in_ = -1;
      if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        test_.exitCode_ = status;
      }
      if (!finished_) {
        finished_ = true;
        output_ = readAll(out_);
        std::error_code error;
        fs::remove(out_, error);
      }
      return output_;
    }

   private:
    static std::size_t echoes(const std::string& out) {
      std::size_t count = 0;
      for (std::size_t at = 0; (at = out.find("\n> ", at)) != std::string::npos; ++at) ++count;
      return count;
    }
    bool ended() {
      int status = 0;
      if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return pid_ <= 0;
      pid_ = -1;
      test_.exitCode_ = status;
      return true;
    }

    EndToEndTest& test_;
    fs::path out_;
    fs::path chatSession_;
    pid_t pid_ = -1;
    int in_ = -1;
    std::size_t typed_ = 0;
    bool finished_ = false;
    std::string output_;
  };

  // Session keys in the client's home, as a login on an earlier run left them.
  void storeSession(const std::string& token) {
    sys::AppHome::set(dir_ / "home");
    sys::UserDefaults::standard().setString("token", token);
    sys::UserDefaults::standard().setInteger("userId", 10001);
    sys::UserDefaults::standard().setString("username", "13800000001");
  }

  // The part of `output` after the echo of `command`, up to the next echo.
  static std::string after(const std::string& output, const std::string& command) {
    const auto start = output.find("> " + command + "\n");
    if (start == std::string::npos) return "(no output for " + command + ")";
    const auto end = output.find("\n> ", start + 1);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }

  fs::path dir_;
  std::unique_ptr<Sandbox> sandbox_;
  int exitCode_ = -1;
  int runs_ = 0;  // the client runs started, which name their printouts
  // What the shell runs before the client (a umask).
  std::string shellFirst_;
};

TEST_F(EndToEndTest, FirstRunThenExpiredThenValidSession) {
  // First run: the guide, its button on the last page, then a visitor's shell.
  // The guide shows once the start has settled.
  std::string out = runClient(
      "show\n"
      "tap 立即体验\n"
      "swipe left\n"
      "swipe left\n"
      "swipe left\n"
      "tap 立即体验\n"
      "tab 3\n"
      "tap 欢迎页\n"
      "back\n"
      "tab 0\n"
      "push {\"aps\": {\"alert\": \"新粉丝\"}, \"type\": 2}\n"
      "alert 去看看\n"
      "frobnicate\n"
      "quit\n");
  // Two commands could not act (the guide's button is not on its first
  // page; an unknown word): the replay says so and ends with status 1.
  ASSERT_TRUE(WIFEXITED(exitCode_)) << out;
  EXPECT_EQ(WEXITSTATUS(exitCode_), 1) << out;
  const std::string summary = out.substr(out.rfind("haldren: "));
  EXPECT_EQ(summary.find("haldren: 2 commands of "), 0u) << summary;
  EXPECT_NE(summary.find(" could not act; the first, line 2 (tap): \"立即体验\" is on the screen "
                         "but cannot be tapped there"),
            std::string::npos)
      << summary;
  EXPECT_NE(after(out, "show").find("=== GuideViewController | page 1 of 4"), std::string::npos)
      << out;
  EXPECT_NE(after(out, "tap 立即体验").find("cannot be tapped there"), std::string::npos) << out;
  EXPECT_NE(out.find("page 4 of 4"), std::string::npos) << out;
  EXPECT_NE(out.find("=== MainViewController | tabs: 0[首页] 1 理财 2 圈子 3 更多"),
            std::string::npos)
      << out;
  EXPECT_NE(after(out, "tab 3").find("\"关于Haldren\""), std::string::npos) << out;
  EXPECT_NE(after(out, "tap 欢迎页").find("screens: 更多 > 欢迎页"), std::string::npos) << out;
  EXPECT_NE(after(out, "push {\"aps\": {\"alert\": \"新粉丝\"}, \"type\": 2}")
                .find("[alert 1 of 1] \"新粉丝\" buttons: [再说吧] [去看看]"),
            std::string::npos)
      << out;
  EXPECT_NE(after(out, "alert 去看看").find("screens: 首页 > 我的粉丝"), std::string::npos) << out;
  EXPECT_NE(after(out, "frobnicate").find("unknown command"), std::string::npos) << out;

  // A later run with an expired session: splash, then a visitor's shell.
  storeSession("sandbox-expired-token-10001");
  {
    ClientRun run(*this);
    run.waitForScreen("=== MainViewController | tabs: 0[首页] 1 理财 2 圈子 3 更多");
    out = run.finish();
  }
  EXPECT_EQ(exitCode_, 0) << out;

  // With a valid session the fourth tab reads "我的"; a push of type 3 ends
  // on a new shell with the financing tab selected.
  storeSession("e2e-valid-token");
  out = runClient(
      "show\n"
      "push {\"aps\": {\"alert\": \"项目上线\"}, \"type\": 3}\n"
      "alert 去看看\n"
      "quit\n");
  EXPECT_EQ(exitCode_, 0) << out;
  EXPECT_NE(after(out, "show").find("=== MainViewController | tabs: 0[首页] 1 理财 2 圈子 3 我的"),
            std::string::npos)
      << out;
  EXPECT_NE(after(out, "alert 去看看").find("tabs: 0 首页 1[理财] 2 圈子 3 我的"),
            std::string::npos)
      << out;
}

TEST_F(EndToEndTest, MemberLogsInFromTheMoreTabAndTheClientEndsCleanly) {
  const std::string guide =
      "swipe left\n"
      "swipe left\n"
      "swipe left\n"
      "tap 立即体验\n";
  const std::string toLoginForm =
      "tab 3\n"
      "tap 登录\n"
      "type \"请输入手机号\" 13800000001\n"
      "type \"请输入密码\" abc123\n";
  // Quitting while a field is being edited tears the screens down in order
  // and the program ends with 0.
  std::string out = runClient(guide + toLoginForm + "quit\n");
  EXPECT_EQ(exitCode_, 0) << out;
  EXPECT_NE(after(out, "tap 登录").find("screens: 更多 > 登录"), std::string::npos) << out;

  // The guide showed once: this run starts on the shell.
  {
    ClientRun run(*this);
    run.type(toLoginForm + "tap 登录\n");
    run.waitForScreen("=== MainViewController | tabs: 0[首页] 1 理财 2 圈子 3 我的");
    out = run.finish();
  }
  EXPECT_EQ(exitCode_, 0) << out;
}

// One app home is one client: a second client started on the home of one
// that runs stops at once with status 3, naming the running one (its
// process and how it was started), and runs nothing, whatever was put where
// the client names itself (the first moves it aside and says so); once the
// first has ended, a client starts on the home again.
TEST_F(EndToEndTest, ASecondClientOnAnAppHomeInUseStopsAtOnceNamingTheRunningOne) {
  const fs::path home = dir_ / "home";
  const fs::path lock = home / "client.lock";
  std::vector<std::optional<support::PlantedEntry>> cases = {std::nullopt};
  for (const auto& entry : support::plantedEntries()) cases.push_back(entry);
  for (const auto& planted : cases) {
    SCOPED_TRACE(planted ? planted->what : "nothing planted");
    fs::remove_all(lock);
    fs::remove_all(home / "client.lock.moved-1");
    if (planted && !support::plant(*planted, lock, dir_ / "elsewhere", "not the lock")) continue;
    ClientRun first(*this);
    // The home is locked before anything is shown.
    ASSERT_TRUE(first.waitForScreen("=== "));
    // Read only as the client's own file (a FIFO's reader would wait for a
    // writer).
    std::string holder = fs::is_regular_file(fs::symlink_status(lock)) ? readAll(lock) : "";
    EXPECT_TRUE(holder.ends_with('\n'))
        << "the first client never named itself in " << lock << ": " << holder;
    if (holder.ends_with('\n')) holder.pop_back();
    EXPECT_EQ(holder.rfind("pid ", 0), 0u) << holder;
    EXPECT_NE(holder.find("started as `" + (kBinaries / "haldren").string() + " --config "),
              std::string::npos)
        << holder;
    const std::string out = runClient("show\nquit\n");
    ASSERT_TRUE(WIFEXITED(exitCode_)) << out;
    EXPECT_EQ(WEXITSTATUS(exitCode_), 3) << out;
    EXPECT_NE(out.find("haldren: the app home " + home.string() + " is in use by another client: " +
                       holder + ". One app home serves one client at a time"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("> show"), std::string::npos) << "the second client ran nothing:\n" << out;
    first.type("quit\n");
    const std::string firstOut = first.finish();
    EXPECT_EQ(exitCode_, 0) << firstOut;
    if (planted) {
      EXPECT_NE(firstOut.find("haldren: " + lock.string() + " was "), std::string::npos)
          << firstOut;
      EXPECT_NE(firstOut.find("moved to " + (home / "client.lock.moved-1").string()),
                std::string::npos)
          << firstOut;
    }
  }
  fs::remove_all(home / "client.lock.moved-1");
  const std::string again = runClient("show\nquit\n");
  EXPECT_EQ(exitCode_, 0) << again;
  EXPECT_EQ(again.find("in use by another client"), std::string::npos) << again;
}

// A login the disk refuses to keep (the folders of the user defaults and
// the keychain give way to plain files, as a full disk refuses every write
// there) is said on the screen. What waits is written again as the client
// ends: still refused, the client says it is lost; with room again by then,
// the login is kept and the next start is logged in.
TEST_F(EndToEndTest, ALoginTheDiskRefusesIsSaidAndWrittenAgainAsTheClientEnds) {
  const fs::path home = dir_ / "home";
  const std::vector<fs::path> stores = {home / "Library" / "Preferences",
                                        home / "Library" / "Keychain"};
  fs::create_directories(home / "Library");
  for (const auto& store : stores) writeAll(store, "not a folder");
  const std::string notice = "[notice] 登录信息保存失败";

  // A start writes the user defaults (the bid limits the server gives).
  std::string out = runClient("show\nquit\n");
  EXPECT_EQ(exitCode_, 0) << out;
  EXPECT_NE(out.find("haldren: the user defaults could not be written to the app home " +
                     home.string() + ": the changes of this run there are lost"),
            std::string::npos)
      << out;

  {
    ClientRun run(*this);
    run.type(
        "tab 3\n"
        "tap 登录\n"
        "type \"请输入手机号\" 13800000001\n"
        "type \"请输入密码\" abc123\n"
        "tap 登录\n");
    const std::size_t loggedIn = run.typed() - 1;
    ASSERT_TRUE(run.waitUntil([&] {
      return run.printout(loggedIn).find(notice) != std::string::npos;
    })) << run.printout(loggedIn);
    EXPECT_NE(run.printout(loggedIn).find("3 我的"), std::string::npos)
        << "logged in for the run:\n"
        << run.printout(loggedIn);
    for (const auto& store : stores) fs::remove(store);
    run.type("quit\n");
    out = run.finish();
  }
  EXPECT_EQ(exitCode_, 0) << out;
  EXPECT_EQ(out.find("could not be written to the app home"), std::string::npos) << out;
  ClientRun again(*this);
  EXPECT_TRUE(again.waitForScreen("=== MainViewController | tabs: 0[首页] 1 理财 2 圈子 3 我的"));
  out = again.finish();
  EXPECT_EQ(exitCode_, 0) << out;
}

// Two clients, each with an app home of its own, against one sandbox, which
// is their IM server: what one member sends while the other is away waits at
// the server and is on the other's screen at his next run.
TEST_F(EndToEndTest, TwoClientsChatThroughTheSandboxAndAMessageWaitsForTheAbsentOne) {
  const std::string base = "http://127.0.0.1:" + std::to_string(sandbox_->port());
  Value config = Value::parse(readAll(dir_ / "haldren.json"));
  config["imServerURL"] = base;
  writeAll(dir_ / "haldren.json", config.dump(2));
  fs::create_directories(dir_ / "home2");
  config["appHome"] = (dir_ / "home2").string();
  writeAll(dir_ / "second.json", config.dump(2));

  // The second member logs in once (which makes his IM account) and leaves.
  std::string out = runLoggedIn("13900000002", "test2016", "quit\n", dir_ / "second.json");
  ASSERT_EQ(exitCode_, 0) << out;
  // The first member writes to him while he is away.
  out = runLoggedIn("13800000001", "abc123", "im send 10002 你好，在吗\nquit\n");
  ASSERT_EQ(exitCode_, 0) << out;
  EXPECT_NE(after(out, "im send 10002 你好，在吗").find("sending to HDQ10002"), std::string::npos)
      << out;
  // A member with no IM account (he never logged in) gets nothing: the
  // replay says so and ends with a failure.
  out = runClient("show\nim send 10004 在吗\nquit\n");
  ASSERT_TRUE(WIFEXITED(exitCode_)) << out;
  EXPECT_EQ(WEXITSTATUS(exitCode_), 1) << out;
  EXPECT_EQ(after(out, "im send 10004 在吗").find("sending to"), std::string::npos) << out;
  EXPECT_NE(out.find("haldren: 1 command of "), std::string::npos) << out;
  EXPECT_NE(out.find("line 2 (im): nothing sent: HDQ10004 has no IM account"), std::string::npos)
      << out;
  // His next run takes his login up and the message is there.
  ClientRun again(*this, dir_ / "second.json");
  again.type("open ORVOConversationViewController {\"userId\": 10001}\n");
  EXPECT_TRUE(again.waitForScreen("你好，在吗"));
  out = again.finish();
  EXPECT_EQ(exitCode_, 0) << out;
}

// The im verbs that speak for another member end with the IM server's
// answer: a member id the platform does not know is refused, and with the
// server gone each verb misses with its reason, so the replay fails.
TEST_F(EndToEndTest, ImVerbsForAnotherMemberMissWhenRefusedOrWithoutTheServer) {
  Value config = Value::parse(readAll(dir_ / "haldren.json"));
  config["imServerURL"] = "http://127.0.0.1:" + std::to_string(sandbox_->port());
  writeAll(dir_ / "haldren.json", config.dump(2));
  ClientRun run(*this);
  ASSERT_TRUE(run.logIn("13800000001", "abc123"));
  run.type("im receive 99999 hi\n");
  const std::size_t refusedAt = run.typed() - 1;
  EXPECT_TRUE(run.waitUntil([&] {
    return run.printout(refusedAt).find("platform has no member 99999") != std::string::npos;
  })) << run.printout(refusedAt);
  const std::size_t firstLine = run.typed();  // of the refused verb, counting from 1

  sandbox_.reset();
  const std::string picture = (kSources / "config" / "pictures" / "harbour.jpg").string();
  const std::vector<std::string> verbs = {
      "im receive 10002 你好",      "im image 10002 " + picture,    "im voice 10002 3",
      "im group create 10002 周末", "im group rename 10002 1 周末", "im receive 99999 再见"};
  for (const auto& verb : verbs) run.type(verb + "\n");
  const std::string out = run.finish();
  for (const auto& verb : verbs) {
    SCOPED_TRACE(verb);
    const std::string said = after(out, verb);
    EXPECT_NE(said.find("IM server did not answer"), std::string::npos) << said;
    EXPECT_EQ(said.find("==="), std::string::npos) << "nothing changed on screen: " << said;
  }
  ASSERT_TRUE(WIFEXITED(exitCode_)) << out;
  EXPECT_EQ(WEXITSTATUS(exitCode_), 1) << out;
  EXPECT_NE(out.find("haldren: 7 commands of the standard input could not act; the first, line " +
                     std::to_string(firstLine) + " (im): nothing sent: HDQ99999 cannot send"),
            std::string::npos)
      << out;
}

// Nine im verbs speaking for the member logged in, as a tester typed them at
// his terminal: the IM server keeps eight sessions of a name and ends his
// oldest past them, the phone's. The verbs speak for him in one session, so
// the phone's lives on (and were it ended, the chat would log in again), and
// what he sends then goes out.
TEST_F(EndToEndTest, NineImVerbsForTheMemberLoggedInLeaveWhatHeSendsGoingOut) {
  Value config = Value::parse(readAll(dir_ / "haldren.json"));
  config["imServerURL"] = "http://127.0.0.1:" + std::to_string(sandbox_->port());
  writeAll(dir_ / "haldren.json", config.dump(2));
  ClientRun run(*this);
  ASSERT_TRUE(run.logIn("13800000001", "abc123"));
  std::string lines = "im receive 10002 你好\n";
  for (int verb = 1; verb <= 9; ++verb)
    lines += "im receive 10001 第" + std::to_string(verb) + "条\n";
  run.type(lines +
           "open ORVOConversationViewController {\"userId\": 10002}\n"
           "type * 还在吗\n"
           "key send\n"
           "quit\n");
  const std::string out = run.finish();
  ASSERT_TRUE(WIFEXITED(exitCode_)) << out;
  EXPECT_EQ(WEXITSTATUS(exitCode_), 0) << out;
  const std::string sent = after(out, "key send");
  EXPECT_NE(sent.find("<bubble tail right> \"还在吗\""), std::string::npos) << out;
  EXPECT_EQ(sent.find("<fail05>"), std::string::npos) << out;
  EXPECT_EQ(sent.find("用户没有登录"), std::string::npos) << out;
}

// Two clients on one sandbox: a group made, renamed and written to; both
// clients start again and each shows the group by its new name in the list
// and on the conversation screen, with the details button.
TEST_F(EndToEndTest, AGroupMadeRenamedAndWrittenToShowsRightOnBothClientsAfterTheyStartAgain) {
  const std::string base = "http://127.0.0.1:" + std::to_string(sandbox_->port());
  Value config = Value::parse(readAll(dir_ / "haldren.json"));
  config["imServerURL"] = base;
  writeAll(dir_ / "haldren.json", config.dump(2));
  fs::create_directories(dir_ / "home2");
  config["appHome"] = (dir_ / "home2").string();
  writeAll(dir_ / "second.json", config.dump(2));

  const fs::path picture = dir_ / "picture.png";
  writeAll(picture, ui::testing::blackPng(40, 30, 8, 6));
  // The second member's first login makes his IM account.
  std::string out = runLoggedIn("13900000002", "test2016", "quit\n", dir_ / "second.json");
  ASSERT_EQ(exitCode_, 0) << out;
  // The first member: Lily (10003) writes first (which gives her an IM
  // account); he makes a group of the three, renames it and writes in it.
  out = runLoggedIn("13800000001", "abc123",
                    "im receive 10003 我也在\n"
                    "tab 2\n"
                    "open ORVOConversationViewController {\"userId\": 10002}\n"
                    "open ORVODetailsInfoViewController {\"userId\": 10002}\n"
                    "tap 大型加号.png\n"
                    "type 0 HDQ10003\n"
                    "alert 确定\n"
                    "tap 群聊详情.png\n"
                    "tap 群聊名称\n"
                    "type 0 周末群\n"
                    "alert 确定\n"
                    "back\n"
                    "type * 大家好\n"
                    "key send\n"
                    // Lily sends a picture and a voice into it, as
                    // the front end's help offers.
                    "im image 10003 " +
                        picture.string() +
                        " in 周末群(3)\n"
                        "im voice 10003 2 in 周末群\n"
                        "quit\n");
  ASSERT_EQ(exitCode_, 0) << out;
  EXPECT_NE(after(out, "alert 确定").find("群聊(3)"), std::string::npos) << out;
  EXPECT_NE(after(out, "key send").find("大家好"), std::string::npos) << out;
  EXPECT_EQ(out.find("a group takes only"), std::string::npos) << out;

  // What the group holds comes to each client by itself after its start:
  // the list is opened until the group's row is there, the conversation
  // shown until its messages are.
  for (const auto& [name, settings] :
       {std::pair{std::string("second-again"), dir_ / "second.json"},
        std::pair{std::string("first-again"), dir_ / "haldren.json"}}) {
    SCOPED_TRACE(name);
    ClientRun run(*this, settings);
    run.type("tab 2\ntap 最近联系人\n");
    EXPECT_TRUE(run.waitForScreen("周末群", kListAgain));
    run.type("tap 周末群\n");
    const auto shown = run.waitForScreen([](const std::string& conversation) {
      return conversation.find("<picture ") != std::string::npos &&
             conversation.find("<bubble tail left> <voice>") != std::string::npos;
    });
    out = run.finish();
    ASSERT_EQ(exitCode_, 0) << out;
    ASSERT_TRUE(shown) << out;
    const std::string conversation = run.printout(*shown);
    EXPECT_NE(conversation.find("周末群(3)"), std::string::npos) << out;
    EXPECT_NE(conversation.find("[群聊详情.png]"), std::string::npos) << out;
    EXPECT_NE(conversation.find("大家好"), std::string::npos) << out;
  }
}

// Registration as the README walks it, the code read from the phone's inbox:
// `sms inbox` shows the text that phoneVerifyCode sent, `sms code` types its
// code, and the new member's stored session logs him in at the next start.
TEST_F(EndToEndTest, AScriptRegistersANewMemberWithTheCodeFromThePhonesInbox) {
  std::string out = runClient(
      "swipe left\nswipe left\nswipe left\ntap 立即体验\n"
      "tab 3\ntap 登录\ntap 注册\n"
      "type 请输入手机号 13700000009\n"
      "sms inbox\n"
      "tap 获取验证码\n"
      "sms inbox 13700000009\n"
      "sms code 请输入验证码 13700000009\n"
      "tap 下一步\n"
      "type 输入昵称 小红\n"
      "type 请设置登录密码 abc123\n"
      "type 重复登录密码 abc123\n"
      "touch 37 281\n"
      "tap 完成\n"
      "quit\n");
  // Only the inbox asked for without a number could not act.
  ASSERT_TRUE(WIFEXITED(exitCode_)) << out;
  ASSERT_EQ(WEXITSTATUS(exitCode_), 1) << out;
  EXPECT_NE(out.find("haldren: 1 command of "), std::string::npos) << out;
  EXPECT_NE(out.find("could not act; the first, line 9 (sms): nobody is logged in"),
            std::string::npos)
      << out;
  EXPECT_NE(after(out, "sms inbox").find("nobody is logged in"), std::string::npos) << out;
  const std::string inbox = after(out, "sms inbox 13700000009");
  std::smatch text;
  ASSERT_TRUE(std::regex_search(inbox, text,
                                std::regex("\\[sms inbox 13700000009\\] 1 text, the newest last\n"
                                           "[-0-9]+ [:0-9]+ \"Haldren: your verification code for "
                                           "registration is ([0-9]{6})\\.")))
      << out;
  const std::string code = text[1];
  EXPECT_NE(after(out, "sms code 请输入验证码 13700000009")
                .find("fields: [请输入手机号]=\"13700000009\" [请输入验证码]=\"" + code + "\""),
            std::string::npos)
      << out;
  EXPECT_NE(after(out, "tap 下一步").find("fields: [输入昵称]"), std::string::npos) << out;
  // Back on the login screen, still logged out.
  EXPECT_NE(after(out, "tap 完成").find("screens: 更多 > 登录\n"), std::string::npos) << out;

  EXPECT_NE(readAll(dir_ / "sandbox.log").find("register answered 0"), std::string::npos);

  // Registration stored the new member's session: the phone's inbox is now
  // his number's.
  out = runClient("sms inbox\nquit\n");
  ASSERT_EQ(exitCode_, 0) << out;
  EXPECT_NE(after(out, "sms inbox").find("[sms inbox 13700000009] 1 text"), std::string::npos)
      << out;
}

// The chat's two roads of the README that a finger walks by swipes: a
// conversation deleted from the list by a swipe on its row, and older
// messages paged in by swipes down (each about a screen, every message
// showing on the way) while the text field shows below them.
TEST_F(EndToEndTest, TheChatsSwipeRoadsWalkAsTheReadmeWritesThem) {
  Value config = Value::parse(readAll(dir_ / "haldren.json"));
  config["imServerURL"] = "http://127.0.0.1:" + std::to_string(sandbox_->port());
  writeAll(dir_ / "haldren.json", config.dump(2));
  ClientRun run(*this);
  ASSERT_TRUE(run.logIn("13800000001", "abc123"));
  run.type(
      "im receive 10002 你好，在吗\n"
      "im receive 10003 周末见\n"
      "tab 2\n"
      "tap 最近联系人\n");
  // The messages come by themselves: the list shows them once it opens
  // after they came.
  EXPECT_TRUE(run.waitForScreen(
      [](const std::string& list) {
        return list.find("周末见") != std::string::npos &&
               list.find("你好，在吗") != std::string::npos;
      },
      kListAgain));
  run.type("swipe left 周末见\ntap 删除\n");
  // 26 more from 10002: 27 in all, more than the 20 a conversation opens
  // with. They come in the order they were sent: the last in the list's row
  // means all have come.
  for (int i = 1; i <= 26; ++i) run.type("im receive 10002 第" + std::to_string(i) + "条\n");
  EXPECT_TRUE(run.waitForScreen("\"第26条\"", kListAgain));
  run.type("back\nopen ORVOConversationViewController {\"userId\": 10002}\n");
  // More than the way to the top takes, the older page loaded on the way.
  for (int i = 0; i < 8; ++i) run.type("swipe down\n");
  const std::string out = run.finish();
  ASSERT_EQ(exitCode_, 0) << out;

  EXPECT_NE(after(out, "swipe left 周末见").find("[\"删除\"] \"周末见\""), std::string::npos)
      << out;
  const std::string deleted = after(out, "tap 删除");
  EXPECT_EQ(deleted.find("周末见"), std::string::npos) << out;
  EXPECT_NE(deleted.find("你好，在吗"), std::string::npos) << out;

  // The newest 20 first; the text field shows below them.
  const std::string opened = after(out, "open ORVOConversationViewController {\"userId\": 10002}");
  EXPECT_NE(opened.find("fields: []"), std::string::npos) << out;
  EXPECT_NE(opened.find("\"第26条\""), std::string::npos) << out;
  EXPECT_EQ(opened.find("你好，在吗"), std::string::npos) << out;
  // Swiped to its top: the older messages loaded and in sight, the oldest
  // first, and every message seen on the way.
  const auto last = out.rfind("> swipe down\n");
  ASSERT_NE(last, std::string::npos) << out;
  const std::string top = out.substr(last);
  EXPECT_NE(top.find("\"你好，在吗\""), std::string::npos) << out;
  EXPECT_NE(top.find("\"第1条\""), std::string::npos) << out;
  EXPECT_LT(top.find("你好，在吗"), top.find("\"第1条\"")) << out;
  const std::string swiped = out.substr(out.find("> open ORVOConversationViewController"));
  for (int i = 1; i <= 26; ++i) {
    const std::string text = "\"第" + std::to_string(i) + "条\"";
    EXPECT_NE(swiped.find(text), std::string::npos) << text << " never showed:\n" << out;
  }
}

// A message that failed in one run is sent again in the next: the failure
// mark, "是否重新发送消息", 确定, and the message reaches the partner once
// under the id it was given in the first run.
TEST_F(EndToEndTest, AMessageThatFailedInAnEarlierRunIsSentAgainAfterARestart) {
  const std::string base = "http://127.0.0.1:" + std::to_string(sandbox_->port());
  Value config = Value::parse(readAll(dir_ / "haldren.json"));
  config["imServerURL"] = base;
  writeAll(dir_ / "haldren.json", config.dump(2));
  fs::create_directories(dir_ / "home2");
  config["appHome"] = (dir_ / "home2").string();
  writeAll(dir_ / "second.json", config.dump(2));
  std::string out = runLoggedIn("13900000002", "test2016", "quit\n", dir_ / "second.json");
  ASSERT_EQ(exitCode_, 0) << out;

  // The send fails, and the client ends with the message marked failed.
  out = runLoggedIn("13800000001", "abc123",
                    "im fail 863004\n"
                    "open ORVOConversationViewController {\"userId\": 10002}\n"
                    "type * 重启前失败\n"
                    "key send\n"
                    "quit\n");
  ASSERT_EQ(exitCode_, 0) << out;
  EXPECT_NE(after(out, "key send").find("[notice] 用户没有登录"), std::string::npos) << out;

  // The next run: the failure mark is tapped and the resend is confirmed.
  out = runClient(
      "open ORVOConversationViewController {\"userId\": 10002}\n"
      "tap fail05\n"
      "alert 确定\n"
      "quit\n");
  ASSERT_EQ(exitCode_, 0) << out;
  EXPECT_NE(after(out, "open ORVOConversationViewController {\"userId\": 10002}")
                .find("<fail05> <bubble tail right> \"重启前失败\""),
            std::string::npos)
      << out;
  EXPECT_NE(after(out, "tap fail05").find("\"是否重新发送消息\" buttons: [取消] [确定]"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("参数无效"), std::string::npos) << out;
  EXPECT_EQ(after(out, "alert 确定").find("fail05"), std::string::npos) << out;

  // The partner has it, once, when it has come to his next run.
  ClientRun partner(*this, dir_ / "second.json");
  partner.type("open ORVOConversationViewController {\"userId\": 10001}\n");
  const auto came = partner.waitForScreen("重启前失败");
  out = partner.finish();
  ASSERT_EQ(exitCode_, 0) << out;
  ASSERT_TRUE(came) << out;
  const std::string shown = partner.printout(*came);
  const auto first = shown.find("重启前失败");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(shown.find("重启前失败", first + 1), std::string::npos) << out;
}

// The app home is its member's alone whatever the umask the client runs
// under: the first-run marker, the user defaults, the keychain, the chat's
// login, history (with its log and index) and media, the album's pictures.
// A home an earlier run left open to others is closed again at the next
// start.
TEST_F(EndToEndTest, TheAppHomeIsItsMembersAloneWhateverTheUmask) {
  Value config = Value::parse(readAll(dir_ / "haldren.json"));
  config["imServerURL"] = "http://127.0.0.1:" + std::to_string(sandbox_->port());
  config["samplePictures"] = (kSources / "config" / "pictures").string();
  writeAll(dir_ / "haldren.json", config.dump(2));
  const fs::path home = dir_ / "home";
  shellFirst_ = "umask 000; ";
  std::string out;
  {
    ClientRun run(*this);
    ASSERT_TRUE(run.logIn("13800000001", "abc123"));
    run.type(
        "open ORVOConversationViewController {\"userId\": 10002}\n"
        "im receive 10002 你好\ntype * 你好\nkey send\n"
        "tap 加号.png\ntap 拍摄\npick 1\n");
    // The picture taken is kept once the conversation shows it.
    EXPECT_TRUE(run.waitForScreen(", bubble tail right>"));
    out = run.finish();
  }
  ASSERT_EQ(exitCode_, 0) << out;
  // What the run made, so that the check below is not of an empty home.
  for (const fs::path& made :
       {home / "Library" / "Preferences" / "defaults.json",
        home / "Library" / "Keychain" / "keychain.json", home / "IM" / "history.db",
        home / "IM" / "session.json", home / "Pictures"}) {
    EXPECT_TRUE(fs::exists(made)) << made;
  }
  EXPECT_FALSE(fs::is_empty(home / "IM" / "history.db.media" / "HDQ10001")) << "no picture kept";
  EXPECT_EQ(support::openToOthers(home), "");

  shellFirst_.clear();
  ASSERT_EQ(std::system(("chmod -R go+rwX '" + home.string() + "'").c_str()), 0);
  ASSERT_NE(support::openToOthers(home), "");
  out = runClient("quit\n");
  ASSERT_EQ(exitCode_, 0) << out;
  EXPECT_EQ(support::openToOthers(home), "");
}

// A start of the client on its own, with the chat service built into it,
// between two runs against the IM server: the server's chat login is not
// the built-in service's to end, the chat screens say why nobody is logged in
// to the chat, and the next run on the server is in the chat as before.
TEST_F(EndToEndTest, AStartWithTheBuiltInChatServiceLeavesTheServersChatLoginKept) {
  Value config = Value::parse(readAll(dir_ / "haldren.json"));
  writeAll(dir_ / "built-in.json", config.dump(2));
  config["imServerURL"] = "http://127.0.0.1:" + std::to_string(sandbox_->port());
  writeAll(dir_ / "haldren.json", config.dump(2));
  const fs::path session = dir_ / "home" / "IM" / "session.json";
  const std::string openChat = "open ORVOConversationViewController {\"userId\": 10002}";

  std::string out = runLoggedIn("13800000001", "abc123", "quit\n");
  ASSERT_EQ(exitCode_, 0) << out;
  const std::string kept = readAll(session);
  ASSERT_NE(kept.find("HDQ10001"), std::string::npos) << kept;

  out = runClient(openChat + "\nquit\n", dir_ / "built-in.json");
  EXPECT_NE(after(out, openChat)
                .find("nobody is logged in to the chat (the chat login kept here, HDQ10001, is "
                      "for the IM server, not for this run's built-in chat service)"),
            std::string::npos)
      << out;
  EXPECT_EQ(readAll(session), kept) << "the built-in service ended the server's login";

  out = runClient(openChat + "\nquit\n");
  EXPECT_EQ(exitCode_, 0) << out;
  EXPECT_EQ(out.find("nobody is logged in"), std::string::npos) << out;
}

// A chat history the client cannot open: the chat says so and stays logged
// out, the rest of the app goes on (the projects tab answers), the client
// ends as a run with a miss does rather than aborting, and what was there is
// left as it was.
TEST_F(EndToEndTest, AChatHistoryThatCannotBeOpenedTakesNothingElseDown) {
  Value config = Value::parse(readAll(dir_ / "haldren.json"));
  config["imServerURL"] = "http://127.0.0.1:" + std::to_string(sandbox_->port());
  const fs::path plainIm = dir_ / "home" / "IM";
  const fs::path link = dir_ / "linked-home";
  struct Case {
    const char* name;
    std::function<void()> make;
    fs::path home;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"IM a plain file", [&] { writeAll(plainIm, "not a folder"); }, dir_ / "home",
       [&] {
         EXPECT_TRUE(fs::is_regular_file(plainIm));
         EXPECT_EQ(readAll(plainIm), "not a folder");
       }},
      {"the home a link to a missing folder", [&] { fs::create_symlink(dir_ / "missing", link); },
       link, [&] { EXPECT_TRUE(fs::is_symlink(link)); }},
  };
  const std::string openChat = "open ORVOConversationViewController {\"userId\": 10002}";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    config["appHome"] = c.home.string();
    writeAll(dir_ / "unreadable.json", config.dump(2));
    const std::string out =
        runClient(firstLogin("13800000001", "abc123") + "tab 1\n" + openChat + "\nquit\n",
                  dir_ / "unreadable.json");
    ASSERT_TRUE(WIFEXITED(exitCode_)) << out;
    EXPECT_EQ(WEXITSTATUS(exitCode_), 1) << "only the chat screen missed:\n" << out;
    EXPECT_NE(after(out, "tab 1").find("tabs: 0 首页 1[理财] 2 圈子 3 我的"), std::string::npos)
        << out;
    EXPECT_NE(after(out, openChat).find("nobody is logged in to the chat (the chat history"),
              std::string::npos)
        << out;
    EXPECT_NE(after(out, openChat).find("cannot be opened"), std::string::npos) << out;
    c.check();
  }
}

}  // namespace
