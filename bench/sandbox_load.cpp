// The sandbox under load, as a member's command sees it: the answer time of a
// valid command alone and while 400 idle and 300 half-sent connections are
// open against the same sandbox, and the sandbox's memory after 100 valid
// commands of 5 MB each. Starts its own haldren-sandbox on loopback with a
// fresh store; every loop is bounded in count and time.
//
//   build/bench/bench_sandbox_load [path of haldren-sandbox]
#include <arpa/inet.h>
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoadSandbox.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Settings.h"
#include "shared/command/StringEncryption.h"

namespace {

using namespace loadbench;

constexpr int kTimedCommands = 400;
constexpr int kIdle = 400;
constexpr int kHalfSent = 300;
constexpr int kLargeCommands = 100;
constexpr std::size_t kLargeBytes = 5 * 1024 * 1024;

// Builds a raw HTTP/1.1 POST whose Content-Length is the body's byte count, so a 12-byte body
// gives "Content-Length: 12". The origin header carries the client marker the sandbox checks.
std::string request(const std::string& body, const std::string& marker) {
  return "POST /center/command HTTP/1.1\r\nHost: 127.0.0.1\r\norigin: " + marker +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Makes a two-element JSON array: the command header (controlLine, alias 6190), then `secondDic`.
// It is enciphered with the command key and IV, then Base64-encoded. If JSON writing fails, "[]"
// is enciphered instead; if enciphering fails, the body is empty.
std::string commandBody(const sys::Settings& settings, const sys::Value& secondDic) {
  const sys::Value pair =
      sys::Value::array({sys::Value{{"command", "controlLine"}, {"alias", 6190}}, secondDic});
  auto cipher = haldren::StringEncryption().encrypt(
      sys::JsonText::writeCompact(pair).value_or("[]"), settings.commandKey, settings.commandIV);
  return cipher ? crypto::base64Encode(*cipher) : std::string();
}

// A negative reading is reported as 0 kilobytes.
long long rssKilobytes(pid_t pid) {
  return std::max(0LL, static_cast<long long>(procStatus(pid, "VmRSS")));
}

// A socket counts as closed only when poll says it is readable at once and a peek then reads 0
// bytes or fails, which means the peer ended or reset it. MSG_PEEK leaves any waiting bytes
// unread, so a readable socket with data still counts as open.
int openCount(const std::vector<int>& fds) {
  int open = 0;
  for (int fd : fds) {
    pollfd p{fd, POLLIN, 0};
    char byte;
    const bool closed = ::poll(&p, 1, 0) > 0 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    if (!closed) ++open;
  }
  return open;
}

}  // namespace

int main(int argc, char** argv) {
  SandboxRun run(argc, argv, "haldren-sandbox-load");
  // Exit code 1 when the sandbox could not be started.
  if (!run.started()) return 1;
  const std::filesystem::path& folder = run.folder();
  const sys::Settings& settings = run.settings;
  Sandbox& sandbox = run.sandbox;
  int status = 0;
  {
    const std::string valid = request(commandBody(settings, {{"page", 1}}), settings.clientMarker);
    // The warm-up's times and failures are discarded.
    timeCommands(sandbox.port, valid, 50, 10);  // warm up

    const Times alone = timeCommands(sandbox.port, valid, kTimedCommands, 10);

    std::vector<int> idle, halfSent;
    // Every idle socket stays open through the crowded run and is closed only after the counts
    // below.
    for (int i = 0; i < kIdle; ++i) idle.push_back(connectTo(sandbox.port));
    for (int i = 0; i < kHalfSent; ++i) {
      halfSent.push_back(connectTo(sandbox.port));
      // Only the request line and Host header are sent, with no blank line. The sandbox is left
      // waiting for the rest of the headers.
      sendAll(halfSent.back(), "POST /center/command HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    const Times crowded = timeCommands(sandbox.port, valid, kTimedCommands, 10);
    // The counts show how many of the sandbox's idle and half-sent connections it still holds
    // after the crowded run.
    const int idleOpen = openCount(idle);
    const int halfOpen = openCount(halfSent);
    for (int fd : idle) ::close(fd);
    for (int fd : halfSent) ::close(fd);

    std::printf("answer time of a valid command, %d commands each:\n", kTimedCommands);
    std::printf("  alone:                                     p50 %.3f ms  p99 %.3f ms\n",
                alone.p50, alone.p99);
    std::printf("  with %d idle and %d half-sent sockets open: p50 %.3f ms  p99 %.3f ms\n", kIdle,
                kHalfSent, crowded.p50, crowded.p99);
    // The ratio is crowded p99 over alone p99; for example 0.8 / 0.5 gives 1.60. It is printed as
    // 0 when alone.p99 is 0, so there is no division by zero.
    std::printf(
        "  p99 ratio %.2f (goal at most 2); still open after the run: %d idle, %d "
        "half-sent; failed: %d\n",
        alone.p99 > 0 ? crowded.p99 / alone.p99 : 0.0, idleOpen, halfOpen,
        alone.failed + crowded.failed);

    // The padding makes the JSON about 5 MB, and the Base64 of its cipher is roughly a third
    // larger again.
    const std::string large =
        request(commandBody(settings, {{"page", 1}, {"padding", std::string(kLargeBytes, 'x')}}),
                settings.clientMarker);
    const long long before = rssKilobytes(sandbox.pid);
    const std::size_t logBefore = std::filesystem::file_size(folder / "sandbox.log");
    const Times big = timeCommands(sandbox.port, large, kLargeCommands, 10);
    const long long after = rssKilobytes(sandbox.pid);
    const std::size_t logAfter = std::filesystem::file_size(folder / "sandbox.log");
    std::printf("memory after %d valid commands of %zu MB (failed: %d):\n", kLargeCommands,
                kLargeBytes >> 20, big.failed);
    std::printf(
        "  RSS at start %.1f MB, after %.1f MB: %+.1f MB (goal within 20 MB); "
        "log grew %zu bytes\n",
        before / 1024.0, after / 1024.0, (after - before) / 1024.0, logAfter - logBefore);
    // Only failed commands in the three timed runs set exit status 1. Connections still open, the
    // p99 ratio and RSS growth are printed but never change the status.
    if (alone.failed + crowded.failed + big.failed) status = 1;
  }
  return status;
}
