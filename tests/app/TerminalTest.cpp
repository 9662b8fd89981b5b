// The program on a pseudo-terminal, as a person at a terminal meets it: a
// prompt, a line edited with the cursor keys, history, the tab key, a paste
// of several lines, log lines that do not garble the line being typed, and
// the terminal's settings as they were whichever way the program ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "support/PseudoTerminal.h"
#include "support/foundation/Waits.h"
#include "support/net/CommandServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using sys::Value;

const fs::path kBuildDir = HALDREN_BINARY_DIR;
const fs::path kSourceDir = HALDREN_SOURCE_DIR;
// Generous: the machine may be loaded; every wait ends as soon as its text
// is there.
constexpr double kWait = 30;

const char* const kLeft = "\x1b[D";
const char* const kUp = "\x1b[A";

std::string fileText(const fs::path& path) {
  std::string text;
  sys::readFile(path, text);
  return text;
}

// The line the cursor is on as the terminal shows it, for the prompt: the
// text after the last carriage return or line feed, escape sequences left out.
std::string lastLine(const std::string& output) {
  std::string plain;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] != '\x1b') {
      plain.push_back(output[i]);
      continue;
    }
    if (i + 1 < output.size() && output[i + 1] == '[') {
      i += 2;
      while (i < output.size() && (output[i] < '@' || output[i] > '~')) ++i;
    } else {
      ++i;
    }
  }
  const auto end = plain.find_last_of("\r\n");
  return end == std::string::npos ? plain : plain.substr(end + 1);
}

// `haldren` on the subordinate side of a new pseudo-terminal of 80 x 24.
class TerminalSession : public support::PseudoTerminal {
 public:
  TerminalSession(const std::vector<std::string>& arguments, const fs::path& home)
      : PseudoTerminal(programAndArguments(arguments), environment(home)) {}

  // Reads until the prompt stands alone on the cursor's line, waiting for a
  // command.
  bool waitForPrompt() {
    return waitUntil([](const std::string& recent) { return lastLine(recent) == "> "; }, kWait);
  }

  // Whether the terminal is set up as it was before the program started.
  bool restored() const {
    termios now{};
    if (!settings(now)) return false;
    return now.c_lflag == settingsAtStart().c_lflag && now.c_iflag == settingsAtStart().c_iflag &&
           now.c_oflag == settingsAtStart().c_oflag;
  }
  // Whether the program reads key by key (line editing), not line by line.
  bool editing() const {
    termios now{};
    return settings(now) && !(now.c_lflag & ICANON) && !(now.c_lflag & ECHO);
  }

 private:
  static std::vector<std::string> programAndArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {(kBuildDir / "haldren").string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return args;
  }
  // No locale: the program reads UTF-8 whatever the environment says. An
  // empty key bindings file: no machine's own settings.
  static std::vector<std::string> environment(const fs::path& home) {
    const fs::path inputrc = home / "inputrc";
    sys::writeFileAtomically(inputrc, "");
    return {"TERM=xterm", "HOME=" + home.string(), "INPUTRC=" + inputrc.string(),
            "PATH=/usr/bin:/bin"};
  }
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBuildDir / "haldren")) FAIL() << "haldren is not built (test_app builds it)";
    dir_ = fs::temp_directory_path() / ("haldren-terminal-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    settings_ = sys::Settings::load(kSourceDir / "config" / "haldren.json");
    sys::Settings::setCurrent(settings_);
    server_ = std::make_unique<support::CommandServer>();
    Value config = Value::parse(fileText(kSourceDir / "config" / "haldren.json"));
    config["commandURL"] = server_->commandURL();
    config["uploadURL"] = server_->uploadURL();
    config["pictureServer"] = server_->baseURL();
    config["webServer"] = server_->baseURL();
    config["appHome"] = (dir_ / "home").string();
    sys::writeFileAtomically(dir_ / "haldren.json", config.dump(2));
  }
  void TearDown() override {
    server_.reset();
    std::error_code error;
    if (!dir_.empty() && !sys::keepsTemporaryFiles()) fs::remove_all(dir_, error);
  }

  std::unique_ptr<TerminalSession> start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--config", (dir_ / "haldren.json").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<TerminalSession>(args, dir_);
  }

  fs::path dir_;
  sys::Settings settings_;
  std::unique_ptr<support::CommandServer> server_;
};

TEST_F(TerminalTest, EditsRecallsCompletesAndEndsOnCtrlD) {
  auto term = start();
  ASSERT_TRUE(term->started());
  ASSERT_TRUE(term->waitFor("=== GuideViewController | page 1 of 4")) << term->output();
  ASSERT_TRUE(term->waitForPrompt()) << term->output();
  EXPECT_TRUE(term->editing());

  // "hlp", the cursor two to the left, "e": the line runs as edited.
  term->type(std::string("hlp") + kLeft + kLeft + "e\r");
  ASSERT_TRUE(term->waitFor("commands:")) << term->output();
  ASSERT_TRUE(term->waitForPrompt()) << term->output();
  EXPECT_EQ(term->recent(), "");

  // The up arrow brings the line back; Enter runs it again.
  term->type(kUp);
  ASSERT_TRUE(term->waitFor("help")) << term->output();
  term->type("\r");
  ASSERT_TRUE(term->waitFor("commands:")) << term->output();
  ASSERT_TRUE(term->waitForPrompt()) << term->output();

  // Wide characters are edited as characters, with no locale set.
  term->type(std::string("tap 立即验") + kLeft + "体\r");
  ASSERT_TRUE(term->waitFor("\"立即体验\" is on the screen but cannot be tapped there"))
      << term->output();
  ASSERT_TRUE(term->waitForPrompt()) << term->output();

  // The tab key completes a command word.
  term->type("swi\t");
  ASSERT_TRUE(term->waitFor("swipe ")) << term->output();
  term->type("left\r");
  ASSERT_TRUE(term->waitFor("=== GuideViewController | page 2 of 4")) << term->output();
  ASSERT_TRUE(term->waitForPrompt()) << term->output();

  // A paste of two lines runs both, in order, before the next prompt.
  term->type("\x1b[200~swipe left\nshow\x1b[201~\r");
  ASSERT_TRUE(term->waitFor("=== GuideViewController | page 3 of 4")) << term->output();
  ASSERT_TRUE(term->waitFor("=== GuideViewController | page 3 of 4")) << term->output();
  ASSERT_TRUE(term->waitForPrompt()) << term->output();

  // ctrl-d on an empty line ends the program, the terminal as it was.
  term->type("\x04");
  const int status = term->waitForExit();
  ASSERT_TRUE(WIFEXITED(status)) << status << term->output();
  EXPECT_EQ(WEXITSTATUS(status), 0) << term->output();
  EXPECT_TRUE(term->restored());
  // History stays in memory: nothing written beside the settings.
  EXPECT_FALSE(fs::exists(dir_ / ".history"));
  EXPECT_FALSE(fs::exists(dir_ / ".haldren_history"));
}

// Each way to end the program, with a line half typed or a command running,
// leaves the terminal's settings as they were.
TEST_F(TerminalTest, EveryEndRestoresTheTerminal) {
  struct Case {
    const char* name;
    const char* typed;  // before the end
    const char* keys;   // the end, typed (or none)
    int signal;         // the end, sent (or 0)
    int exitCode;       // -1: ended by `signal` (or ctrl-c's SIGINT)
  };
  const Case cases[] = {
      {"quit", "", "quit\r", 0, 0},
      {"ctrl-c while typing", "hel", "\x03", 0, -1},
      {"SIGTERM while typing", "hel", nullptr, SIGTERM, -1},
      {"SIGHUP while typing", "hel", nullptr, SIGHUP, -1},
      {"SIGINT while a command runs", "wait 600\r", nullptr, SIGINT, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "home");
    fs::create_directories(dir_ / "home");
    auto term = start();
    ASSERT_TRUE(term->started());
    ASSERT_TRUE(term->waitForPrompt()) << term->output();
    if (*c.typed) {
      term->type(c.typed);
      ASSERT_TRUE(term->waitFor(c.typed)) << term->output();
    }
    if (c.keys) term->type(c.keys);
    if (c.signal) ::kill(term->pid(), c.signal);
    const int status = term->waitForExit();
    ASSERT_GE(status, 0) << "the program did not end\n" << term->output();
    if (c.exitCode >= 0) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    } else {
      // The signal's own end, so a shell or make sees what happened.
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.signal ? c.signal : SIGINT);
    }
    EXPECT_TRUE(term->restored());
  }
}

// A log line that arrives while a command is being typed goes above the
// line, which is drawn again under it and runs as typed.
TEST_F(TerminalTest, LogLinesGoAboveTheLineBeingTyped) {
  // The launch's request is held until the line is half typed; its refusal
  // is logged when it comes.
  server_->script(
      "controlLine",
      support::ScriptedAnswer::enciphered(Value::parse(R"([{"returnCode":1}])")).untilReleased());
  auto term = start({"--verbose"});
  ASSERT_TRUE(term->started());
  ASSERT_TRUE(term->waitFor("=== GuideViewController")) << term->output();
  ASSERT_TRUE(term->waitForPrompt()) << term->output();
  term->type("sho");
  ASSERT_TRUE(term->waitFor("sho")) << term->output();
  support::pollUntil([&] { return server_->receivedCount() != 0; });
  ASSERT_GE(server_->receivedCount(), 1u);

  server_->releaseHeld();
  ASSERT_TRUE(term->waitFor("controlLine kept: the answer was not a success")) << term->output();
  ASSERT_TRUE(term->waitFor("\n")) << term->output();
  // The prompt and the half-typed line again, on a line of their own.
  ASSERT_TRUE(term->waitFor("> sho")) << term->output();
  EXPECT_EQ(lastLine(term->output()), "> sho") << term->output();

  term->type("w\r");
  ASSERT_TRUE(term->waitFor("=== GuideViewController | page 1 of 4")) << term->output();
  EXPECT_EQ(term->output().find("unknown command"), std::string::npos) << term->output();
  // Keys typed while a command runs meet the terminal in its plain mode,
  // where an end of input is not kept for the editor: wait for the prompt.
  ASSERT_TRUE(term->waitForPrompt()) << term->output();
  term->type("\x04");
  const int status = term->waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << term->output();
  EXPECT_TRUE(term->restored());
}

// A replay (here a script) waits for an action's answers as long as the
// requests may take: a login answered after the five seconds a person at the
// terminal waits is still printed with the tap that asked for it.
TEST_F(TerminalTest, AReplayWaitsForAnAnswerPastFiveSeconds) {
  server_->script(
      "login",
      support::ScriptedAnswer::enciphered(Value::parse(R"([{"returnCode":5}])")).untilReleased());
  const fs::path script = dir_ / "login.txt";
  sys::writeFileAtomically(script,
                           "swipe left\nswipe left\nswipe left\ntap 立即体验\ntab 3\ntap 登录\n"
                           "type 请输入手机号 13800000001\ntype 请输入密码 abc123\ntap 登录\n");
  const fs::path out = dir_ / "login.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> args = {(kBuildDir / "haldren").string(), "--config",
                                   (dir_ / "haldren.json").string(), "--script", script.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  auto ended = [&](int& status) { return ::waitpid(pid, &status, WNOHANG) == pid; };
  auto logins = [&] {
    const auto received = server_->received();
    return std::count_if(received.begin(), received.end(),
                         [](const auto& command) { return command.command == "login"; });
  };

  // The login asked; its answer is held past the terminal's five seconds,
  // or until the run ends without it.
  int status = 0;
  bool over = false;
  support::pollUntil([&] { return logins() != 0 || (over = ended(status)); });
  ASSERT_EQ(logins(), 1) << fileText(out);
  const auto late = std::chrono::steady_clock::now() + std::chrono::milliseconds(5500);
  while (!over && std::chrono::steady_clock::now() < late) {
    over = ended(status);
    ::poll(nullptr, 0, 10);
  }
  EXPECT_FALSE(over) << "the replay ended without the answer:\n" << fileText(out);
  server_->releaseHeld();
  if (!over) {
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  }
  const std::string printed = fileText(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << printed;
  const auto tapped = printed.rfind("> tap 登录\n");
  ASSERT_NE(tapped, std::string::npos) << printed;
  EXPECT_NE(printed.find("[alert 1 of 1]", tapped), std::string::npos) << printed;
}

}  // namespace
