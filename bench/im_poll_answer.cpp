// What an event poll's answer that carries a picture costs the sandbox, per
// megabyte of answer, beside a plain copy of as many bytes.
//
// The whole request as the sandbox serves it (BM_WholePollRequest): the
// request's bytes sent on a loopback socket, read by the connection loop,
// routed on the IM reading lane, the waiting row read from the store and the
// picture's file from the media folder, the answer built and written to the
// socket, to the last byte the peer reads; on a connection kept alive (as a
// device polls) and on a fresh one each time (as a stranger's ask, read and
// close). Its counters: `server_cpu` the sandbox's processor time a request
// (every thread of the process but the peers'), `server_cpu_per_MB` the same
// per MB of answer, `server_faults` its page faults a request (each 4 KB of
// fresh memory touched: a figure the machine's load does not sway); the
// time column is the wall time to the last byte.
//
// Its parts, in this thread: the poll as the route builds it (its waiting
// row read, the picture's file read, the answer written out), the message's
// JSON text as the answer writes it, the same text as a JSON value dumped
// (how answers were built before), and the copy. The sandbox runs in this
// process on a fresh store, its allocator set as the sandbox's own main sets
// it; the picture is a camera's photo of about 4.9 MB.
//
//   build/bench/bench_im_poll_answer [Google Benchmark flags]
//   build/bench/bench_im_poll_answer --benchmark_filter=WholePollRequest --benchmark_min_time=2
//
// Where the whole request's time goes, by function and with the kernel's
// part (page faults, the socket's copies), where perf may record this
// process's threads:
//   perf record -g -o /tmp/poll.data build/bench/bench_im_poll_answer
//     --benchmark_filter=WholePollRequest/kept:1/peers:1 --benchmark_min_time=4
//   perf report -i /tmp/poll.data --children --sort sym
// Without perf, valgrind's callgrind counts the instructions of the process's
// own code, the serving threads' alone (not the kernel's, whose page faults
// `server_faults` counts):
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/poll.cg --collect-atstart=no
//     --toggle-collect='sandbox::ConnectionLoop::work*'
//     --toggle-collect='sandbox::ConnectionLoop::onWritable*'
//     build/bench/bench_im_poll_answer --benchmark_filter=WholePollRequest/kept:1/peers:1
//   callgrind_annotate --inclusive=yes /tmp/poll.cg | head -60
// (each command on one line).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "SandboxServer.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImWire.h"
#include "store/SandboxStore.h"
#include "support/net/LoopbackServer.h"
#include "support/net/RawAnswer.h"
#include "support/ui/Pictures.h"

namespace {

namespace fs = std::filesystem;

// The sandbox with the same picture waiting for each of its readers (each
// his own message, as a sender's photo to each of them), serving on a
// loopback port from a thread of its own.
struct PictureWaiting {
  static constexpr int kReaders = 4;

  PictureWaiting() {
    sys::Log::setEcho(false);
    sandbox::SandboxServer::prepareProcess();
    const fs::path home = sys::AppHome::setTemporary();
    store = std::make_unique<sandbox::SandboxStore>(
        home / "sandbox.db", fs::path(HALDREN_SOURCE_DIR) / "sandbox" / "seed.json");
    server = std::make_unique<sandbox::SandboxServer>(
        *store, sandbox::ServerOptions{sys::Settings::forTests(), home / "files", {}});
    auto& im = server->imServer();
    auto logIn = [&](const std::string& name, std::int64_t* serial = nullptr) {
      const std::string account =
          services::ImWire::text({{"userName", name}, {"password", name + "-pw"}});
      im.call("register", "", account);
      const auto login = im.call("login", "", account);
      if (serial) *serial = login.body.value("serial", std::int64_t{0});
      return login.body.value("token", "");
    };
    std::int64_t senderSerial = 0;
    const std::string senderToken = logIn("answersender", &senderSerial);
    // A camera's photo of about 4.9 MB (under the picture bound).
    for (int width = 5600;; width = width * 98 / 100) {
      picture = ui::testing::cameraJpeg(width, width * 3 / 4, 95, 6);
      if (picture.size() <= 4'900'000 || width < 1000) break;
    }
    message = *services::ChatMessage::imageMessage(picture);
    message.conversationKind = services::kConversationSingle;
    for (int i = 0; i < kReaders; ++i) {
      const std::string reader = "answerreader" + std::to_string(i);
      readerTokens.push_back(logIn(reader));
      message.messageId = "m" + std::to_string(senderSerial) + "." + std::to_string(i + 1);
      message.targetId = reader;
      const auto sent =
          im.call("send", senderToken,
                  services::ImWire::text({{"message", services::ImWire::message(message)}}));
      if (sent.status != 200 || sent.body.contains("error")) {
        std::fprintf(stderr, "the picture was refused: %s\n",
                     services::ImWire::text(sent.body).c_str());
        std::exit(1);
      }
      requests.push_back(
          "GET /im/events?after=0&wait=0 HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
          readerTokens.back() + "\r\n\r\n");
    }
    answer = poll();
    if (answer.size() < picture.size()) {
      std::fprintf(stderr, "the poll did not carry the picture (%zu bytes)\n", answer.size());
      std::exit(1);
    }
    port = server->bind(0);
    if (port <= 0) {
      std::fprintf(stderr, "the sandbox could not listen\n");
      std::exit(1);
    }
    serving = std::thread([this] { server->serve(); });
  }
  ~PictureWaiting() {
    if (serving.joinable()) {
      server->stop();
      serving.join();
    }
  }
  PictureWaiting(const PictureWaiting&) = delete;
  PictureWaiting& operator=(const PictureWaiting&) = delete;
  // The first reader's poll, as the route builds it, in this thread.
  std::string poll() { return server->imServer().events(readerTokens[0], "0", "0").text; }

  std::unique_ptr<sandbox::SandboxStore> store;
  std::unique_ptr<sandbox::SandboxServer> server;
  std::vector<std::string> readerTokens;
  std::vector<std::string> requests;  // each reader's poll as his device sends it
  std::string picture;
  services::ChatMessage message;
  std::string answer;
  int port = 0;
  std::thread serving;
};

PictureWaiting& waiting() {
  static PictureWaiting fixture;
  return fixture;
}

// Bytes per iteration as MB, and the processor time per MB (seconds, shown
// with their SI prefix: "1.5m" is 1.5 ms).
void perMegabyte(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["s_per_MB"] = benchmark::Counter(
      static_cast<double>(bytes) / 1e6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- the whole request -----------------------------------------------------------------

// Minor page faults (fresh memory's first touch) of the calling thread
// (RUSAGE_THREAD) or of the whole process (RUSAGE_SELF).
double pageFaults(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_minflt);
}

// The processor time of the calling thread, and of the whole process.
double cpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The peer of the whole request: sends it, then reads the answer to its last
// byte into one buffer it reuses (its own cost kept small, and counted
// apart). The answer's length, or 0 when it did not all come.
class Peer {
 public:
  Peer() : buffer_(256 * 1024) {}
  std::size_t ask(int fd, const std::string& request) {
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
      return 0;
    std::string head;
    std::size_t need = 0;
    std::size_t got = 0;
    for (;;) {
      const ssize_t n = ::recv(fd, buffer_.data(), buffer_.size(), 0);
      if (n <= 0) return 0;
      got += static_cast<std::size_t>(n);
      if (need == 0) {
        head.append(buffer_.data(), static_cast<std::size_t>(n));
        const std::size_t end = head.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        const auto length =
            support::headerValue(std::string_view(head).substr(0, end), "Content-Length");
        if (!length) return 0;
        need = end + 4 + std::strtoull(length->c_str(), nullptr, 10);
      }
      if (got >= need) return got == need ? got : 0;
    }
  }

 private:
  std::vector<char> buffer_;
};

// A connection from `from` (null: 127.0.0.1).
int connectTo(int port, const char* from = nullptr) {
  const int fd = support::connectLoopback(port, from);
  int yes = 1;
  if (fd >= 0) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return fd;
}

// Readers asking at once, each from an address of his own (the reading
// lane runs at most three of one address's at once): one round is a poll of
// each, sent together.
class Round {
 public:
  Round(PictureWaiting& fixture, int peers) {
    for (int i = 0; i < peers; ++i) {
      threads_.emplace_back([this, &fixture, i] {
        const std::string from = "127.0.0." + std::to_string(2 + i);
        const int fd = connectTo(fixture.port, from.c_str());
        Peer peer;
        const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double faultsBefore = pageFaults(RUSAGE_THREAD);
        for (int seen = 0;;) {
          {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_) break;
            seen = round_;
          }
          const std::size_t got = fd < 0 ? 0 : peer.ask(fd, fixture.requests[i]);
          std::lock_guard lock(mutex_);
          bytes_ = got;
          failed_ = failed_ || got == 0;
          ++done_;
          finished_.notify_all();
        }
        if (fd >= 0) ::close(fd);
        std::lock_guard lock(mutex_);
        peerCpu_ += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
        peerFaults_ += pageFaults(RUSAGE_THREAD) - faultsBefore;
      });
    }
  }
  // One poll of each reader; false when one's answer did not all come.
  bool run() {
    std::unique_lock lock(mutex_);
    done_ = 0;
    ++round_;
    ready_.notify_all();
    finished_.wait(lock, [&] { return done_ == threads_.size(); });
    return !failed_;
  }
  // Ends the readers: what they spent of the processor (and their page
  // faults), and an answer's size.
  double end(std::size_t& bytes, double& faults) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_) thread.join();
    bytes = bytes_;
    faults = peerFaults_;
    return peerCpu_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_, finished_;
  std::vector<std::thread> threads_;
  int round_ = 0;
  std::size_t done_ = 0;
  bool stop_ = false;
  bool failed_ = false;
  std::size_t bytes_ = 0;
  double peerCpu_ = 0;
  double peerFaults_ = 0;
};

// The whole poll, its bytes in to the last byte out: one reader on a
// connection kept alive (kept:1, as a device polls) or on a fresh one each
// time (kept:0); or four readers at once, each on his own connection (the
// reading lane's threads all busy).
void BM_WholePollRequest(benchmark::State& state) {
  auto& fixture = waiting();
  const bool keptAlive = state.range(0) == 1;
  const int peers = static_cast<int>(state.range(1));
  std::size_t bytes = 0;
  double peerCpu = 0;
  double peerFaults = 0;
  const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double ownBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const double processFaultsBefore = pageFaults(RUSAGE_SELF);
  const double ownFaultsBefore = pageFaults(RUSAGE_THREAD);
  if (peers > 1) {
    Round round(fixture, peers);
    for (auto _ : state) {
      if (!round.run()) {
        state.SkipWithError("a poll's answer did not all come");
        break;
      }
    }
    peerCpu = round.end(bytes, peerFaults);
  } else {
    Peer peer;
    int fd = keptAlive ? connectTo(fixture.port) : -1;
    for (auto _ : state) {
      if (!keptAlive) fd = connectTo(fixture.port);
      bytes = fd < 0 ? 0 : peer.ask(fd, fixture.requests[0]);
      if (!keptAlive && fd >= 0) ::close(fd);
      if (bytes == 0) {
        state.SkipWithError("the poll's answer did not all come");
        break;
      }
    }
    if (keptAlive && fd >= 0) ::close(fd);
  }
  peerCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ownBefore;
  peerFaults += pageFaults(RUSAGE_THREAD) - ownFaultsBefore;
  const double serverCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore - peerCpu;
  const double serverFaults = pageFaults(RUSAGE_SELF) - processFaultsBefore - peerFaults;
  const double requests = static_cast<double>(state.iterations()) * peers;
  const double megabytes = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(requests * static_cast<double>(bytes)));
  state.counters["answer_MB"] = megabytes;
  state.counters["server_cpu"] = serverCpu / requests;
  state.counters["server_cpu_per_MB"] = serverCpu / requests / megabytes;
  state.counters["server_faults"] = serverFaults / requests;
  state.counters["peer_cpu"] = peerCpu / requests;
}
BENCHMARK(BM_WholePollRequest)
    ->ArgNames({"kept", "peers"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, PictureWaiting::kReaders})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- its parts ---------------------------------------------------------------------------

// The event poll as its route builds it, lock, store and file included.
void BM_PollAnswerWithPicture(benchmark::State& state) {
  auto& fixture = waiting();
  for (auto _ : state) {
    std::string text = fixture.poll();
    benchmark::DoNotOptimize(text.data());
  }
  perMegabyte(state, fixture.answer.size());
}
BENCHMARK(BM_PollAnswerWithPicture)->Unit(benchmark::kMillisecond);

// The message's text as a poll's answer writes it.
void BM_MessageText(benchmark::State& state) {
  auto& fixture = waiting();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text;
    services::ImWire::appendMessageText(text, fixture.message);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  perMegabyte(state, bytes);
}
BENCHMARK(BM_MessageText)->Unit(benchmark::kMillisecond);

// The same text through a JSON value and its dump, as answers were built
// before: the Base64 copied into the value and every byte of it escaped.
void BM_MessageAsJsonValue(benchmark::State& state) {
  auto& fixture = waiting();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = services::ImWire::text(services::ImWire::message(fixture.message));
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  perMegabyte(state, bytes);
}
BENCHMARK(BM_MessageAsJsonValue)->Unit(benchmark::kMillisecond);

// The floor: as many bytes as the poll's answer copied into a fresh string.
void BM_CopyOfTheAnswerBytes(benchmark::State& state) {
  auto& fixture = waiting();
  for (auto _ : state) {
    std::string copy(fixture.answer.size(), '\0');
    std::memcpy(copy.data(), fixture.answer.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
  }
  perMegabyte(state, fixture.answer.size());
}
BENCHMARK(BM_CopyOfTheAnswerBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
