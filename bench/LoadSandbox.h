#pragma once
// What the sandbox's load benchmarks share: the sandbox started from this
// build with a fresh store, plain loopback sockets (so the figures measure the
// server, not a client library), and the summary of a run of timings.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Settings.h"
#include "support/net/LoopbackServer.h"
#include "support/net/RawAnswer.h"

namespace loadbench {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// `from`: the loopback address the connection comes from (none: 127.0.0.1).
inline int connectTo(int port, const char* from = nullptr) {
  const int fd = support::connectLoopback(port, from);
  if (fd < 0) return -1;
  int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return fd;
}

inline bool sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads one answer within `seconds`; its status (0 for none) and body.
// What came after it is dropped: each connection asks one thing at a time.
inline int readAnswer(int fd, std::string* body = nullptr, double seconds = 30) {
  auto answer = support::AnswerReader(fd).next(seconds);
  if (!answer) return 0;
  if (body) *body = std::move(answer->body);
  return answer->status;
}

struct Sandbox {
  pid_t pid = -1;
  int port = 0;
  ~Sandbox() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

inline bool start(Sandbox& sandbox, const std::filesystem::path& binary,
                  const std::filesystem::path& folder) {
  int out[2];
  if (::pipe(out) != 0) return false;
  const std::string source = HALDREN_SOURCE_DIR;
  const std::vector<std::string> args = {binary.string(),
                                         "--print-port",
                                         "--reset",
                                         "--db",
                                         (folder / "sandbox.db").string(),
                                         "--seed",
                                         source + "/sandbox/seed.json",
                                         "--pages",
                                         source + "/sandbox/pages",
                                         "--config",
                                         source + "/config/haldren.json"};
  sandbox.pid = ::fork();
  if (sandbox.pid == 0) {
    ::dup2(out[1], 1);
    const std::string log = (folder / "sandbox.log").string();
    std::freopen(log.c_str(), "w", stderr);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    std::_Exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  ::close(out[0]);
  sandbox.port = std::atoi(line.c_str());
  return sandbox.port > 0;
}

// A benchmark's sandbox: the program (the benchmark's first argument, or this
// build's) started on a fresh store in a folder of its own, which goes once
// the sandbox has ended; and the settings it and the benchmark share.
class SandboxRun {
 public:
  SandboxRun(int argc, char** argv, const std::string& name)
      : binary(argc > 1 ? std::filesystem::path(argv[1])
                        : std::filesystem::path(HALDREN_BINARY_DIR) / "haldren-sandbox"),
        folder_{std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))},
        settings(sys::Settings::load(std::filesystem::path(HALDREN_SOURCE_DIR) / "config" /
                                     "haldren.json")) {
    std::filesystem::create_directories(folder());
    // The sandbox takes a store only in a folder nobody else may write.
    std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
    if (!start(sandbox, binary, folder()))
      std::fprintf(stderr, "cannot start %s\n", binary.c_str());
  }
  bool started() const { return sandbox.port > 0; }
  const std::filesystem::path& folder() const { return folder_.path; }

  const std::filesystem::path binary;

 private:
  struct Folder {
    std::filesystem::path path;
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  Folder folder_;  // declared before the sandbox: removed after it has ended

 public:
  const sys::Settings settings;
  Sandbox sandbox;
};

// The number a line of /proc/PID/status gives for `key` (VmRSS and VmHWM in
// kilobytes, Threads a count); -1 when there is none.
inline double procStatus(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1);
  }
  return -1;
}

struct Times {
  double p50 = 0, p99 = 0;
  int failed = 0;
};

inline Times summary(std::vector<double> times, int failed) {
  Times result;
  result.failed = failed;
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    result.p50 = times[times.size() / 2];
    result.p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  }
  return result;
}

// `count` requests one after another on one kept-alive connection, each
// made by `next` (a text's send needs an id of its own), each answer awaited
// at most `answerSeconds`, all of them given up after two minutes; their
// times (ms) added to `times`. An answer other than 200, or one that carries
// an IM error, fails. Returns how many failed.
inline int timeRequestsInto(int port, const std::function<std::string()>& next, int count,
                            std::vector<double>& times, double answerSeconds = 30) {
  int failed = 0;
  int fd = connectTo(port);
  const auto start = Clock::now();
  std::string body;
  for (int i = 0; i < count && since(start) < 120; ++i) {
    if (fd < 0) fd = connectTo(port);
    const std::string bytes = next();
    const auto sent = Clock::now();
    if (!sendAll(fd, bytes) || readAnswer(fd, &body, answerSeconds) != 200 ||
        body.find("\"error\"") != std::string::npos) {
      ++failed;
      ::close(fd);
      fd = -1;
      continue;
    }
    times.push_back(since(sent) * 1000);
  }
  if (fd >= 0) ::close(fd);
  return failed;
}

// `count` platform commands of `bytes`, as timeRequestsInto().
inline int timeCommandsInto(int port, const std::string& bytes, int count,
                            std::vector<double>& times, double answerSeconds = 30) {
  return timeRequestsInto(
      port, [&] { return bytes; }, count, times, answerSeconds);
}

inline Times timeCommands(int port, const std::string& bytes, int count,
                          double answerSeconds = 30) {
  std::vector<double> times;
  const int failed = timeCommandsInto(port, bytes, count, times, answerSeconds);
  return summary(std::move(times), failed);
}

}  // namespace loadbench
