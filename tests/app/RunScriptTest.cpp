// `make run` twice at once (scripts/run, as two terminals start it): the
// second joins the first one's sandbox, or with HALDREN_JOIN=0 starts one of
// its own; each says which, and every sandbox keeps a whole log of its own.
// At a terminal, the keys' signals reach the run's client and nothing above
// it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "support/AnotherUser.h"
#include "support/PrivateFiles.h"
#include "support/PseudoTerminal.h"
#include "support/foundation/Waits.h"

namespace {

namespace fs = std::filesystem;

std::string runScriptRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int runScriptCount(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The start of the registration road up to the code, for one number, and the
// phone's inbox of that number.
std::string runScriptLines(const std::string& number) {
  return "swipe left\nswipe left\nswipe left\ntap 立即体验\ntab 3\ntap 登录\ntap 注册\n"
         "type 请输入手机号 " +
         number + "\ntap 获取验证码\nsms inbox " + number + "\nquit\n";
}

// A condition of the runs, waited for as support::pollUntil does, a failure
// past the bound that keeps a broken run from hanging the suite.
template <typename Condition>
bool runScriptWaitFor(Condition condition) {
  if (support::pollUntil(condition, std::chrono::minutes(3))) return true;
  ADD_FAILURE() << "the runs did not get there in 3 minutes";
  return false;
}

// Gives a client its script through the pipe it reads, once it has opened
// it (or its run ended without doing so: `ended`).
void runScriptFeed(const fs::path& pipe, const std::string& lines, const fs::path& ended) {
  int fd = -1;
  runScriptWaitFor([&] {
    fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 || fs::exists(ended);
  });
  if (fd < 0) return;
  ::fcntl(fd, F_SETFL, 0);
  std::size_t written = 0;
  while (written < lines.size()) {
    const ssize_t n = ::write(fd, lines.data() + written, lines.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// A process as /proc shows it to anyone on the machine.
struct RunScriptProcess {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  char state = '?';       // R, S, D running or waiting; T stopped; Z ended
  std::string program;    // the name the kernel keeps (comm)
  std::string arguments;  // /proc/PID/cmdline, NULs as they are
};

// Every process /proc lists now whose session is `session` (0: every one).
std::vector<RunScriptProcess> runScriptProcesses(pid_t session = 0) {
  std::vector<RunScriptProcess> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // pid (comm) state ppid pgrp session ...; comm may hold blanks and
    // parentheses, so the fields start after the last ')'.
    const std::string stat = runScriptRead(entry.path() / "stat");
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;  // gone meanwhile
    RunScriptProcess process;
    process.pid = static_cast<pid_t>(std::atoi(name.c_str()));
    process.program = stat.substr(open + 1, close - open - 1);
    int parent = 0, group = 0, itsSession = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &process.state, &parent, &group,
                    &itsSession) != 4) {
      continue;
    }
    if (session != 0 && itsSession != session) continue;
    process.parent = parent;
    process.group = group;
    process.arguments = runScriptRead(entry.path() / "cmdline");
    found.push_back(std::move(process));
  }
  return found;
}

// The processes as a person reads them, one a line, for a failure's message.
std::string runScriptList(const std::vector<RunScriptProcess>& processes) {
  std::string out;
  for (const auto& p : processes) {
    std::string arguments = p.arguments;
    std::replace(arguments.begin(), arguments.end(), '\0', ' ');
    out += std::to_string(p.pid) + " parent " + std::to_string(p.parent) + " group " +
           std::to_string(p.group) + " " + p.state + " " + arguments + "\n";
  }
  return out;
}

class RunScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(HALDREN_BINARY_DIR) / "haldren-sandbox") ||
        !fs::exists(fs::path(HALDREN_BINARY_DIR) / "haldren")) {
      FAIL() << "haldren-sandbox or haldren is not built (test_app builds them)";
    }
    dir_ = fs::temp_directory_path() / ("haldren-runs-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
  }
  void TearDown() override {
    std::error_code error;
    if (!dir_.empty() && !sys::keepsTemporaryFiles()) fs::remove_all(dir_, error);
  }

  struct Run {
    std::string output;  // what the run printed, its own lines and the client's
    int status = -1;
    std::string log;  // the sandbox log it named
  };

  // Starts scripts/run twice at once, each replaying the road for its number,
  // with `join` as HALDREN_JOIN (empty: unset), and returns once both ended.
  // Each client reads its script from a pipe that is fed only once both runs
  // have said how they run, the joined one first: a first run whose client
  // ended before the second looked would leave nothing to join, however
  // slowly a busy machine starts the second.
  std::vector<Run> runTwiceAtOnce(const std::string& join) {
    const std::vector<std::string> numbers = {"13700000011", "13700000012"};
    // One shell starts both and waits for them: its settings first, each
    // line on its own (a list joined by && would go to the background whole).
    // The mask most users have: what the client makes is its member's
    // alone all the same.
    std::string command = "cd '" + dir_.string() + "' || exit 1\numask 022\nexport TMPDIR='" +
                          dir_.string() + "' HOME='" + (dir_ / "home").string() +
                          "'\nunset HALDREN_CONFIG HALDREN_SMS_INBOX_URL HALDREN_SMS_INBOX_SECRET "
                          "HALDREN_JOIN HALDREN_JOIN_HOME HALDREN_SANDBOX_FLAGS\n";
    if (!join.empty()) command += "export HALDREN_JOIN=" + join + "\n";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const std::string name = "run" + std::to_string(i);
      EXPECT_EQ(::mkfifo((dir_ / (name + ".txt")).c_str(), 0600), 0) << std::strerror(errno);
      command += "{ '" + (fs::path(HALDREN_SOURCE_DIR) / "scripts" / "run").string() + "' '" +
                 std::string(HALDREN_BINARY_DIR) + "' --script '" +
                 (dir_ / (name + ".txt")).string() + "' >" + name + ".out 2>&1; echo $? >" + name +
                 ".status; } & ";
    }
    command += "wait";
    int shellStatus = -1;
    std::thread shell([&] { shellStatus = std::system(command.c_str()); });

    // How each run said it runs (empty when it ended first), once both said.
    std::vector<std::string> modes(numbers.size());
    runScriptWaitFor([&] {
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::string name = "run" + std::to_string(i);
        const std::string output = runScriptRead(dir_ / (name + ".out"));
        for (const char* mode : {"run: started a sandbox", "run: joined the sandbox",
                                 "run: a sandbox runs already; started one"}) {
          if (output.find(mode) != std::string::npos) modes[i] = mode;
        }
        if (modes[i].empty() && !fs::exists(dir_ / (name + ".status"))) return false;
      }
      return true;
    });
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < numbers.size(); ++i)
      if (modes[i] == "run: joined the sandbox") order.push_back(i);
    for (std::size_t i = 0; i < numbers.size(); ++i)
      if (modes[i] != "run: joined the sandbox") order.push_back(i);
    for (const std::size_t i : order) {
      const std::string name = "run" + std::to_string(i);
      runScriptFeed(dir_ / (name + ".txt"), runScriptLines(numbers[i]), dir_ / (name + ".status"));
      // The joined client ends before the first one's script is given.
      if (modes[i] == "run: joined the sandbox")
        runScriptWaitFor([&] { return fs::exists(dir_ / (name + ".status")); });
    }
    shell.join();
    EXPECT_EQ(shellStatus, 0) << command;
    // The pipes go even from a kept folder: what reads the folder later
    // would wait on them for a writer.
    for (std::size_t i = 0; i < numbers.size(); ++i)
      fs::remove(dir_ / ("run" + std::to_string(i) + ".txt"));

    std::vector<Run> runs;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const std::string name = "run" + std::to_string(i);
      Run run;
      run.output = runScriptRead(dir_ / (name + ".out"));
      run.status = std::atoi(runScriptRead(dir_ / (name + ".status")).c_str());
      std::smatch log;
      if (std::regex_search(run.output, log, std::regex("log: ([^ ,;)]+\\.log)"))) run.log = log[1];
      EXPECT_NE(run.output.find("[sms inbox " + numbers[i] + "] 1 text"), std::string::npos)
          << run.output;
      runs.push_back(std::move(run));
    }
    return runs;
  }

  // The sandbox logs the runs kept.
  std::vector<fs::path> logs() const {
    std::vector<fs::path> found;
    if (fs::exists(dir_ / "haldren-logs")) {
      for (const auto& entry : fs::directory_iterator(dir_ / "haldren-logs"))
        found.push_back(entry.path());
    }
    return found;
  }

  fs::path dir_;
};

TEST_F(RunScriptTest, ASecondRunJoinsTheFirstOnesSandboxAndItsLogHoldsBoth) {
  const auto runs = runTwiceAtOnce("");
  ASSERT_EQ(runs.size(), 2u);
  const int started = runScriptCount(runs[0].output + runs[1].output, "run: started a sandbox on");
  const int joined =
      runScriptCount(runs[0].output + runs[1].output, "run: joined the sandbox another make run");
  EXPECT_EQ(started, 1) << runs[0].output << runs[1].output;
  EXPECT_EQ(joined, 1) << runs[0].output << runs[1].output;
  for (const auto& run : runs) {
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.log, runs[0].log) << run.output;
  }
  // The joined client has an app home of its own; each is its member's
  // alone, the joined one's folder with it.
  EXPECT_TRUE(fs::exists(dir_ / "home" / ".haldren"));
  EXPECT_TRUE(fs::exists(dir_ / "haldren-second-home" / ".haldren"));
  EXPECT_EQ(support::openToOthers(dir_ / "home" / ".haldren"), "");
  EXPECT_EQ(support::openToOthers(dir_ / "haldren-second-home"), "");

  ASSERT_EQ(logs().size(), 1u);
  const std::string log = runScriptRead(logs()[0]);
  EXPECT_EQ(logs()[0].string(), runs[0].log);
  EXPECT_EQ(runScriptCount(log, "sandbox: serving "), 1) << log;
  EXPECT_NE(log.find("SMS to 13700000011 (type 1)"), std::string::npos) << log;
  EXPECT_NE(log.find("SMS to 13700000012 (type 1)"), std::string::npos) << log;
}

TEST_F(RunScriptTest, WithJoinOffEachRunStartsASandboxOfItsOwnWithAWholeLogOfItsOwn) {
  const auto runs = runTwiceAtOnce("0");
  ASSERT_EQ(runs.size(), 2u);
  const std::string both = runs[0].output + runs[1].output;
  EXPECT_EQ(runScriptCount(both, "run: started a sandbox on"), 1) << both;
  EXPECT_EQ(runScriptCount(both, "run: a sandbox runs already; started one of this run's own"), 1)
      << both;

  ASSERT_EQ(logs().size(), 2u);
  const std::vector<std::string> numbers = {"13700000011", "13700000012"};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(numbers[i]);
    EXPECT_EQ(runs[i].status, 0) << runs[i].output;
    const std::string log = runScriptRead(runs[i].log);
    EXPECT_EQ(runScriptCount(log, "sandbox: serving "), 1) << log;
    EXPECT_NE(log.find("SMS to " + numbers[i] + " (type 1)"), std::string::npos) << log;
    EXPECT_EQ(log.find("SMS to " + numbers[1 - i]), std::string::npos) << log;
    EXPECT_NE(log.find("phoneVerifyCode answered 0"), std::string::npos) << log;
  }
  EXPECT_NE(runs[0].log, runs[1].log);
}

// A run alone, its TMPDIR `temporary`, reading the lines `piped` through a
// pipe (none: nothing to read), with the further `settings` exported: its
// output and its status.
struct RunScriptAlone {
  std::string output;
  int status = -1;
};
RunScriptAlone runScriptAlone(const fs::path& dir, const fs::path& temporary,
                              const std::string& piped = {}, const std::string& settings = {}) {
  std::ofstream(dir / "alone.in", std::ios::binary) << piped;
  const std::string command =
      "cd '" + dir.string() + "' || exit 1\nexport TMPDIR='" + temporary.string() + "' HOME='" +
      (dir / "home").string() +
      "'\nunset HALDREN_CONFIG HALDREN_SMS_INBOX_URL HALDREN_SMS_INBOX_SECRET HALDREN_JOIN "
      "HALDREN_JOIN_HOME HALDREN_SANDBOX_FLAGS\n" +
      (settings.empty() ? std::string() : "export " + settings + "\n") + "cat alone.in | '" +
      (fs::path(HALDREN_SOURCE_DIR) / "scripts" / "run").string() + "' '" + HALDREN_BINARY_DIR +
      "' >alone.out 2>&1; echo $? >alone.status";
  RunScriptAlone run;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  run.output = runScriptRead(dir / "alone.out");
  run.status = std::atoi(runScriptRead(dir / "alone.status").c_str());
  return run;
}

// The logs folder is the user's alone, as the store's folder is: one that
// is a link, another user's, or one his group or others may write could be
// another's to read or to plant a link in where the sandbox writes. The run
// stops before any sandbox starts, saying so, and writes nothing there, nor
// leaves a folder of its own behind; so does a TMPDIR that names no folder,
// rather than making it.
TEST_F(RunScriptTest, ALogsFolderNotTheUsersAloneStopsTheRun) {
  enum class Kind { link, mode, owner, noTemporary };
  struct Case {
    const char* what;
    Kind kind;
    mode_t mode;
    const char* said;
  };
  const Case cases[] = {
      {"a link to a folder of his", Kind::link, 0700, "haldren-logs is not a folder of yours"},
      {"another user's", Kind::owner, 0700, "haldren-logs is not a folder of yours"},
      {"his group may write it", Kind::mode, 0770,
       "haldren-logs may be written by other users (mode 770)"},
      {"anyone may write it, sticky as /tmp", Kind::mode, 01777,
       "haldren-logs may be written by other users (mode 1777)"},
      {"TMPDIR names no folder", Kind::noTemporary, 0, "(TMPDIR) is not a folder"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.kind == Kind::owner && !support::mayGiveAway(c.what)) continue;
    const fs::path temporary = dir_ / ("temporary-" + std::to_string(++number));
    const fs::path logs = temporary / "haldren-logs";
    const fs::path elsewhere = temporary / "elsewhere";
    if (c.kind != Kind::noTemporary) {
      fs::create_directories(elsewhere);
      const fs::path made = c.kind == Kind::link ? elsewhere : logs;
      fs::create_directories(made);
      ASSERT_EQ(::chmod(made.c_str(), c.mode), 0);
      if (c.kind == Kind::link) fs::create_directory_symlink(elsewhere, logs);
      if (c.kind == Kind::owner) {
        ASSERT_TRUE(support::giveAway(logs));
      }
    }
    const RunScriptAlone run = runScriptAlone(dir_, temporary);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("run: started a sandbox"), std::string::npos) << run.output;
    if (c.kind == Kind::noTemporary) {
      EXPECT_FALSE(fs::exists(temporary));
    } else {
      EXPECT_TRUE(fs::is_empty(c.kind == Kind::link ? elsewhere : logs));
      for (const auto& entry : fs::directory_iterator(temporary)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("haldren-run."))
            << entry.path() << " was left behind";
      }
    }
  }
}

// Lines piped into a run (`make run < FILE`, or a pipe) are a replay as
// --script's are: the run ends with 1 when a command could not act (one is
// enough), the client naming it, and with 0 when every one went through.
// (Two runs, each starting the sandbox: a few seconds.)
TEST_F(RunScriptTest, PipedLinesEndTheRunAsAScriptDoes) {
  struct Case {
    const char* lines;
    int status;
    const char* said;  // the client's last word, when a command missed
  };
  const Case cases[] = {
      {"show\nfrobnicate\nquit\n", 1,
       "haldren: 1 command of the standard input could not act; the first, line 2 (frobnicate): "
       "unknown command"},
      {"show\ntab 3\nquit\n", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const RunScriptAlone run = runScriptAlone(dir_, dir_, c.lines);
    EXPECT_EQ(run.status, c.status) << run.output;
    if (c.said) {
      EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.output.find("could not act"), std::string::npos) << run.output;
    }
  }
}

// The app home of a client other than the first (a joining run's, or one of
// a run with HALDREN_JOIN=0 beside a running sandbox) is checked as the logs
// folder is: one another user made first, open to all with a link at the
// run's lock, would otherwise have the run make a file where the link points
// and keep the whole app home in his folder. So is what the run and its
// client open in a home that is the user's own again (the run's lock and
// .haldren): links another user planted while it was open to all are not
// followed. The run stops before its client starts, saying so, and opens
// and writes nothing there. A sandbox runs as far as the run can tell: its
// lock is held and it names itself ready.
TEST_F(RunScriptTest, AnotherClientsAppHomeNotTheUsersAloneStopsTheRun) {
  enum class Kind { owner, link, mode, lockLink, appHomeLink, appHomeOthers, appHomeOpen };
  struct Case {
    const char* what;
    Kind kind;
    const char* join;  // HALDREN_JOIN
    const char* said;
  };
  const Case cases[] = {
      {"another user's, open to all, a link at the lock; joining", Kind::owner, "",
       "haldren-second-home is not a folder of yours"},
      {"another user's, open to all, a link at the lock; a sandbox of its own", Kind::owner, "0",
       "haldren-second-home is not a folder of yours"},
      {"a link to a folder of his", Kind::link, "", "haldren-second-home is not a folder of yours"},
      {"his own, but others may write it", Kind::mode, "",
       "haldren-second-home may be written by other users (mode 777)"},
      {"his own again, another user's link at the lock", Kind::lockLink, "",
       "haldren-second-home/.haldren-run.lock is not a file of yours"},
      {"his own again, another user's link at the lock; a sandbox of its own", Kind::lockLink, "0",
       "haldren-second-home/.haldren-run.lock is not a file of yours"},
      {"his own again, another user's link at the app home", Kind::appHomeLink, "",
       "haldren-second-home/.haldren is not a folder of yours"},
      {"his own again, the app home another user's", Kind::appHomeOthers, "",
       "haldren-second-home/.haldren is not a folder of yours"},
      {"his own again, the app home open to all", Kind::appHomeOpen, "",
       "haldren-second-home/.haldren may be written by other users (mode 777)"},
  };
  const auto another = [](Kind kind) {
    return kind == Kind::owner || kind == Kind::lockLink || kind == Kind::appHomeLink ||
           kind == Kind::appHomeOthers;
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (another(c.kind) && !support::mayGiveAway(c.what)) continue;
    const fs::path temporary = dir_ / ("temporary-home-" + std::to_string(++number));
    const fs::path state = temporary / ("haldren-run-" + std::to_string(::getuid()));
    fs::create_directories(state);
    ASSERT_EQ(::chmod(state.c_str(), 0700), 0);
    // The running sandbox's lock, held here, and its word that it serves.
    const int lock = ::open((state / "lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    std::ofstream(state / "ready") << ::getpid() << "\n";
    std::ofstream(state / "inbox") << "http://127.0.0.1:9/phone/sms\nsecret\n"
                                   << (temporary / "sandbox.log").string() << "\n";

    const fs::path home = temporary / "haldren-second-home";
    // Where another user's links point: a folder open to all, his own
    // where the case gives him one.
    const fs::path elsewhere = temporary / "elsewhere";
    const fs::path victim = elsewhere / "his-file";
    fs::create_directories(elsewhere);
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0777), 0);
    switch (c.kind) {
      case Kind::link:
        fs::create_directory_symlink(elsewhere, home);
        break;
      case Kind::owner:
      case Kind::mode:
        fs::create_directories(home);
        ASSERT_EQ(::chmod(home.c_str(), 0777), 0);
        fs::create_symlink(victim, home / ".haldren-run.lock");
        if (c.kind == Kind::owner) {
          ASSERT_TRUE(support::giveAway(home / ".haldren-run.lock"));
          ASSERT_TRUE(support::giveAway(home));
        }
        break;
      default:
        // Planted while the home was open to all; then its owner took it
        // back, as the run advises.
        fs::create_directories(home);
        if (c.kind == Kind::lockLink) fs::create_symlink(victim, home / ".haldren-run.lock");
        if (c.kind == Kind::appHomeLink) fs::create_directory_symlink(elsewhere, home / ".haldren");
        if (c.kind == Kind::appHomeOthers || c.kind == Kind::appHomeOpen) {
          fs::create_directories(home / ".haldren");
          ASSERT_EQ(::chmod((home / ".haldren").c_str(), 0777), 0);
        }
        if (c.kind != Kind::appHomeOpen) {
          // What the other user planted is his.
          ASSERT_TRUE(support::giveAway(elsewhere));
          const fs::path planted =
              home / (c.kind == Kind::lockLink ? ".haldren-run.lock" : ".haldren");
          ASSERT_TRUE(support::giveAway(planted));
        }
        ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
        break;
    }
    const RunScriptAlone run =
        runScriptAlone(dir_, temporary, {}, *c.join ? std::string("HALDREN_JOIN=") + c.join : "");
    ::close(lock);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("app home"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(victim)) << "a file was made where the link points";
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "the app home was made where the link points";
    if (c.kind != Kind::appHomeLink && c.kind != Kind::appHomeOthers &&
        c.kind != Kind::appHomeOpen) {
      EXPECT_FALSE(fs::exists(home / ".haldren"));
    } else {
      EXPECT_TRUE(fs::is_empty(home / ".haldren"));
    }
    EXPECT_EQ(run.output.find("run: a sandbox runs already; started one"), std::string::npos)
        << run.output;
  }
}

// scripts/run at a terminal, started by a shell that, as make would, takes
// a SIGINT that reaches it as its own: it says so. The shell then says how the
// run ended.
class RunScriptTerminalTest : public RunScriptTest {
 protected:
  fs::path script() const { return fs::path(HALDREN_SOURCE_DIR) / "scripts" / "run"; }
  std::vector<std::string> environment() const {
    const fs::path inputrc = dir_ / "inputrc";
    std::ofstream(inputrc).flush();
    return {"TERM=xterm", "HOME=" + (dir_ / "home").string(), "TMPDIR=" + dir_.string(),
            "INPUTRC=" + inputrc.string(), "PATH=/usr/bin:/bin"};
  }
  std::unique_ptr<support::PseudoTerminal> startUnderShell() {
    const std::string line = "trap 'echo SIGINT-REACHED-THE-SHELL' INT; '" + script().string() +
                             "' '" + HALDREN_BINARY_DIR + "'; echo \"run ended with $?\"";
    return std::make_unique<support::PseudoTerminal>(
        std::vector<std::string>{"/bin/sh", "-c", line}, environment());
  }
  // The processes of the terminal's session: which group has the terminal
  // and where each one waits, for a run that does not end.
  static std::string sessionProcesses(const support::PseudoTerminal& term) {
    const std::string command =
        "ps -o pid,pgid,tpgid,stat,wchan:24,args -s " + std::to_string(term.pid()) + " 2>&1";
    std::string out;
    if (FILE* ps = ::popen(command.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, ps)) out += buffer;
      ::pclose(ps);
    }
    return out;
  }
  // The running sandbox's process id, as the run publishes it.
  pid_t sandboxPid() const {
    const fs::path ready = dir_ / ("haldren-run-" + std::to_string(::getuid())) / "ready";
    return static_cast<pid_t>(std::atoi(runScriptRead(ready).c_str()));
  }
  // The running sandbox's secret, as the run hands it to those that join.
  std::string runSecret() const {
    std::ifstream inbox(dir_ / ("haldren-run-" + std::to_string(::getuid())) / "inbox");
    std::string url, secret;
    std::getline(inbox, url);
    std::getline(inbox, secret);
    return secret;
  }
  // An interactive bash at a terminal, as a member's terminal has one, once
  // it prompts (kPrompt).
  static constexpr const char* kPrompt = "SHELL$ ";
  std::unique_ptr<support::PseudoTerminal> startInteractiveShell() const {
    auto environment = this->environment();
    environment.push_back(std::string("PS1=") + kPrompt);
    auto term = std::make_unique<support::PseudoTerminal>(
        std::vector<std::string>{"/bin/bash", "--norc", "--noprofile", "-i"}, environment);
    if (term->started()) {
      EXPECT_TRUE(term->waitFor(kPrompt)) << term->output();
    }
    return term;
  }
  // The command line that runs the Makefile's own `run` recipe on the build
  // under test, as `make run` runs it once it has built: make, the shell it
  // gives the recipe to and the recipe's way with the run's status. (Not
  // `make run` itself: its configuring step would set the build folder under
  // test to the Makefile's own settings.)
  std::string makeRun() const {
    std::ifstream makefile(fs::path(HALDREN_SOURCE_DIR) / "Makefile");
    std::string line, recipe;
    bool inRun = false;
    while (std::getline(makefile, line)) {
      if (line.starts_with("run:")) {
        inRun = true;
      } else if (inRun && !line.starts_with("\t")) {
        break;
      } else if (inRun && line.find("scripts/run") != std::string::npos) {
        recipe = line;
      }
    }
    EXPECT_NE(recipe, "") << "no scripts/run in the Makefile's run recipe";
    std::ofstream(dir_ / "run.mk") << "run:\n" << recipe << "\n";
    return "cd '" + std::string(HALDREN_SOURCE_DIR) + "' && make --no-print-directory -f '" +
           (dir_ / "run.mk").string() + "' BUILD='" + HALDREN_BINARY_DIR + "' run";
  }
};

// ctrl-c at the client's prompt ends the run with 130 and stops its sandbox,
// whether another run joined it or not, and so does ctrl-c while the run,
// its client ended, waits for the one that joined; the shell above never
// sees the signal.
TEST_F(RunScriptTerminalTest, CtrlCEndsTheRunAndReachesNothingAboveIt) {
  struct Case {
    const char* name;
    bool joined;     // a second run joins from elsewhere (piped lines)
    bool quitFirst;  // the client ends with quit; ctrl-c then stops the wait
  };
  const Case cases[] = {
      {"alone", false, false},
      {"a second run joined", true, false},
      {"waiting for the run that joined", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto term = startUnderShell();
    ASSERT_TRUE(term->started());
    ASSERT_TRUE(term->waitFor("run: started a sandbox on")) << term->output();
    // The guide at the first run, the tabs at the next.
    ASSERT_TRUE(term->waitFor("=== ")) << term->output();
    ASSERT_TRUE(term->waitFor("> ")) << term->output();
    const pid_t sandbox = sandboxPid();
    ASSERT_GT(sandbox, 0);

    FILE* joiner = nullptr;
    if (c.joined) {
      fs::remove(dir_ / "joiner.out");
      const std::string command = "cd '" + dir_.string() + "' && TMPDIR='" + dir_.string() +
                                  "' HOME='" + (dir_ / "home").string() + "' '" +
                                  script().string() + "' '" + HALDREN_BINARY_DIR +
                                  "' >joiner.out 2>&1";
      joiner = ::popen(command.c_str(), "w");
      ASSERT_NE(joiner, nullptr);
      // The joined client is up once it has printed its first screen.
      ASSERT_TRUE(term->waitUntil(
          [&](const std::string&) {
            return runScriptRead(dir_ / "joiner.out").find("=== ") != std::string::npos;
          },
          30))
          << runScriptRead(dir_ / "joiner.out");
    }
    if (c.quitFirst) {
      term->type("quit\r");
      ASSERT_TRUE(term->waitFor("serves the clients that joined it until they end"))
          << term->output();
    }
    term->type("\x03");
    EXPECT_TRUE(term->waitFor("run ended with 130")) << term->output() << "\n"
                                                     << sessionProcesses(*term);
    EXPECT_EQ(term->output().find("SIGINT-REACHED-THE-SHELL"), std::string::npos) << term->output();
    // The run waited for its sandbox to end before it ended.
    EXPECT_EQ(::kill(sandbox, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    const int status = term->waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    if (joiner) ::pclose(joiner);  // its input ends, and with it the joined client
  }
}

// ctrl-z at the client's prompt stops the whole run, so the terminal's shell
// takes the terminal back; fg carries the client on where it was.
TEST_F(RunScriptTerminalTest, CtrlZStopsTheRunAndFgCarriesTheClientOn) {
  auto term = startInteractiveShell();
  ASSERT_TRUE(term->started());
  term->type("'" + script().string() + "' '" + HALDREN_BINARY_DIR + "'\r");
  ASSERT_TRUE(term->waitFor("=== GuideViewController | page 1 of 4")) << term->output();
  ASSERT_TRUE(term->waitFor("> ")) << term->output();
  term->type("\x1a");
  ASSERT_TRUE(term->waitFor("Stopped")) << term->output();
  ASSERT_TRUE(term->waitFor("SHELL$ ")) << term->output();
  term->type("fg\r");
  term->type("swipe left\r");
  EXPECT_TRUE(term->waitFor("=== GuideViewController | page 2 of 4")) << term->output();
  term->type("quit\r");
  ASSERT_TRUE(term->waitFor("SHELL$ ")) << term->output();
  term->type("echo \"run ended with $?\"\r");
  EXPECT_TRUE(term->waitFor("run ended with 0")) << term->output();
}

// The run's secret opens every phone's inbox at the sandbox and lets the
// front end speak for any member at its IM server, and every user on the
// machine reads any process's arguments (/proc/PID/cmdline): no process has
// it there while a run at a terminal and one that joined it from another
// serve, their sandbox and clients included. Their clients have it in their
// environment, which only their user reads.
TEST_F(RunScriptTerminalTest, NoProcessHasTheRunsSecretInItsArguments) {
  std::vector<std::unique_ptr<support::PseudoTerminal>> terms;
  for (const char* said : {"run: started a sandbox on", "run: joined the sandbox"}) {
    SCOPED_TRACE(said);
    terms.push_back(startUnderShell());
    auto& term = *terms.back();
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.waitFor(said)) << term.output();
    ASSERT_TRUE(term.waitFor("=== ")) << term.output();
    ASSERT_TRUE(term.waitFor("> ")) << term.output();
  }
  const std::string secret = runSecret();
  ASSERT_GE(secret.size(), 32u);
  const pid_t sandbox = sandboxPid();

  const auto everyProcess = runScriptProcesses();
  bool sawSandbox = false;
  for (const auto& process : everyProcess) {
    sawSandbox = sawSandbox || process.pid == sandbox;
    std::string shown = process.arguments;
    std::replace(shown.begin(), shown.end(), '\0', ' ');
    for (auto at = shown.find(secret); at != std::string::npos; at = shown.find(secret))
      shown.replace(at, secret.size(), "<the secret>");
    EXPECT_EQ(process.arguments.find(secret), std::string::npos)
        << "process " << process.pid << ": " << shown;
  }
  EXPECT_TRUE(sawSandbox) << "the sandbox " << sandbox << " was not among the processes read";
  for (const auto& term : terms) {
    int clients = 0;
    for (const auto& process : runScriptProcesses(term->pid())) {
      if (process.program != "haldren") continue;
      ++clients;
      const std::string environ =
          runScriptRead(fs::path("/proc") / std::to_string(process.pid) / "environ");
      EXPECT_NE(environ.find(std::string("HALDREN_SMS_INBOX_SECRET=") + secret + '\0'),
                std::string::npos)
          << "the client " << process.pid << " was not handed the secret";
    }
    EXPECT_EQ(clients, 1) << runScriptList(runScriptProcesses(term->pid()));
  }

  // The joined one first: the first run would wait for it.
  for (auto term = terms.rbegin(); term != terms.rend(); ++term) {
    (*term)->type("quit\r");
    EXPECT_TRUE((*term)->waitFor("run ended with 0")) << (*term)->output();
  }
}

// ctrl-z at the client's prompt stops the whole run, make with it, so the
// terminal's shell takes the terminal back and says so, once; `fg` carries
// the client on where it was, as often as the member likes, in the terminal
// that started the sandbox and in one that joined it. Each run then ends with
// quit as it would have: status 0, make saying nothing, and nothing of it left
// (no client stopped or handed to init, holding its app home; no sandbox).
TEST_F(RunScriptTerminalTest, CtrlZAndFgAnyNumberOfTimesUnderMakeInEitherTerminal) {
  const std::string makeRun = this->makeRun();
  std::vector<std::unique_ptr<support::PseudoTerminal>> terms;
  pid_t sandbox = 0;
  for (const char* said : {"run: started a sandbox on", "run: joined the sandbox"}) {
    SCOPED_TRACE(said);
    terms.push_back(startInteractiveShell());
    auto& term = *terms.back();
    ASSERT_TRUE(term.started());
    term.type(makeRun + "\r");
    ASSERT_TRUE(term.waitFor(said)) << term.output();
    ASSERT_TRUE(term.waitFor("=== GuideViewController | page 1 of 4")) << term.output();
    ASSERT_TRUE(term.waitFor("> ")) << term.output();
    if (sandbox == 0) sandbox = sandboxPid();

    for (int page = 2; page <= 4; ++page) {
      SCOPED_TRACE("ctrl-z number " + std::to_string(page - 1));
      const std::size_t from = term.output().size();
      term.type("\x1a");
      ASSERT_TRUE(term.waitFor(kPrompt)) << term.output();
      const std::string printed = term.output().substr(from);
      ASSERT_EQ(runScriptCount(printed, "Stopped"), 1) << printed;
      ASSERT_EQ(printed.find("Error"), std::string::npos) << printed;
      // The whole run stops, the client with it; only the sandbox serves on.
      const auto run = [&] {
        auto processes = runScriptProcesses(term.pid());
        std::erase_if(processes, [&](const RunScriptProcess& p) {
          return p.pid == term.pid() || p.pid == sandbox;
        });
        return processes;
      };
      runScriptWaitFor([&] {
        const auto processes = run();
        return std::none_of(processes.begin(), processes.end(), [](const RunScriptProcess& p) {
          return p.state == 'R' || p.state == 'S' || p.state == 'D';
        });
      });
      const auto stopped = run();
      EXPECT_TRUE(std::all_of(stopped.begin(), stopped.end(), [](const RunScriptProcess& p) {
        return p.state == 'T';
      })) << runScriptList(stopped);
      EXPECT_TRUE(std::any_of(stopped.begin(), stopped.end(), [](const RunScriptProcess& p) {
        return p.program == "haldren";
      })) << runScriptList(stopped);
      EXPECT_TRUE(std::any_of(stopped.begin(), stopped.end(), [](const RunScriptProcess& p) {
        return p.program == "make";
      })) << runScriptList(stopped);

      term.type("fg\r");
      // The client takes the terminal again and prompts.
      ASSERT_TRUE(term.waitFor("> ")) << term.output();
      term.type("swipe left\r");
      ASSERT_TRUE(term.waitFor("=== GuideViewController | page " + std::to_string(page) + " of 4"))
          << term.output();
      ASSERT_TRUE(term.waitFor("> ")) << term.output();
    }
  }

  // The joined one first: the first run would wait for it.
  const std::vector<fs::path> homes = {dir_ / "home", dir_ / "haldren-second-home"};
  for (std::size_t i = terms.size(); i-- > 0;) {
    auto& term = *terms[i];
    SCOPED_TRACE(homes[i]);
    const std::size_t from = term.output().size();
    term.type("quit\r");
    ASSERT_TRUE(term.waitFor(kPrompt)) << term.output();
    term.type("echo \"run ended with $?\"\r");
    EXPECT_TRUE(term.waitFor("run ended with 0")) << term.output();
    EXPECT_EQ(term.output().find("Error", from), std::string::npos) << term.output();
    // Nothing of the run is left in its terminal's session but the shell.
    const auto left = runScriptProcesses(term.pid());
    EXPECT_EQ(left.size(), 1u) << runScriptList(left);
    const int lock = ::open((homes[i] / ".haldren" / "client.lock").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(lock, 0) << std::strerror(errno);
    if (lock >= 0) {
      EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0) << "the app home is still held";
      ::close(lock);
    }
  }
  EXPECT_EQ(::kill(sandbox, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// A run stopped with ctrl-z ends when its terminal hangs up (the window
// closed over it), as one at its prompt does: its client, its sandbox and the
// run itself, nothing left serving or stopped to hold the app home or the
// store the next run needs.
TEST_F(RunScriptTerminalTest, AStoppedRunEndsWhenItsTerminalHangsUp) {
  auto term = startInteractiveShell();
  ASSERT_TRUE(term->started());
  term->type(makeRun() + "\r");
  ASSERT_TRUE(term->waitFor("run: started a sandbox on")) << term->output();
  ASSERT_TRUE(term->waitFor("=== GuideViewController | page 1 of 4")) << term->output();
  ASSERT_TRUE(term->waitFor("> ")) << term->output();
  term->type("\x1a");
  ASSERT_TRUE(term->waitFor(kPrompt)) << term->output();

  // The terminal's shell passes the hang-up on to its jobs, continuing the
  // stopped ones, and ends.
  term->hangUp();
  EXPECT_GE(term->waitForExit(), 0);
  // Processes that ended under init may stay as zombies, which hold nothing.
  const auto living = [&] {
    auto processes = runScriptProcesses(term->pid());
    std::erase_if(processes, [](const RunScriptProcess& p) { return p.state == 'Z'; });
    return processes;
  };
  runScriptWaitFor([&] { return living().empty(); });
  EXPECT_EQ(runScriptList(living()), "");
}

}  // namespace
