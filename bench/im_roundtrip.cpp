// A text from one client to another through the IM server on loopback: from
// the sender's send to the receiver's listener event, median and 99th
// percentile, against one bare libcurl round trip to the same server on a
// reused connection, measured in the same run. Then the same text to a group
// of ten members, each on a device of his own, to the last member's event:
// each member's client runs in a process of its own (this program started
// again with --device), as on ten phones, and tells the time its listener
// heard the text (the steady clock is the machine's). The server is the
// sandbox's, serving from a thread of this process; every client runs on its
// process's main loop as the app's does.
#include <curl/curl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RatioReporter.h"
#include "SandboxServer.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/services/im/LocalImClient.h"
#include "platform/services/im/NetworkImServer.h"
#include "store/SandboxStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Texts heard by a listener (a group's own events are not counted).
struct Counter : services::ImListener {
  long received = 0;
  std::function<void()> heard;  // called at each, when set
  void onReceiveMessage(const services::ChatMessagePtr& message,
                        const std::optional<services::ImError>&) override {
    if (!message || message->contentKind != services::ChatContentKind::Text) return;
    ++received;
    if (heard) heard();
  }
};

constexpr int kGroupSize = 10;

bool call(services::LocalImClient& client,
          const std::function<void(services::LocalImClient&, services::ImUserCompletion)>& start) {
  bool done = false;
  bool ok = false;
  start(client, [&](const auto&, const std::optional<services::ImError>& error) {
    ok = !error;
    done = true;
  });
  sys::RunLoop::main().runUntil([&] { return done; }, 10);
  return ok;
}

// Registers the member's IM name and logs in with it.
bool join(services::LocalImClient& client, const std::string& name) {
  call(client, [&](auto& c, auto done) { c.registerUser(name, name + "-pw", done); });
  return call(client, [&](auto& c, auto done) { c.login(name, name + "-pw", done); });
}

void writeLine(int fd, const std::string& line) {
  const std::string bytes = line + "\n";
  [[maybe_unused]] const auto n = ::write(fd, bytes.data(), bytes.size());
}

std::int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Runs `line` for each line that comes on `fd` (a pipe), and `ended` once it
// closes.
void watchLines(int fd, std::function<void(const std::string&)> line, std::function<void()> ended) {
  auto pending = std::make_shared<std::string>();
  sys::RunLoop::main().watch(fd, sys::RunLoop::ioRead, [pending, line, ended](int ready, unsigned) {
    char buffer[4096];
    const ssize_t n = ::read(ready, buffer, sizeof buffer);
    if (n <= 0) {
      sys::RunLoop::main().unwatch(ready);
      if (ended) ended();
      return;
    }
    pending->append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending->find('\n')) != std::string::npos;) {
      const std::string text = pending->substr(0, end);
      pending->erase(0, end + 1);
      line(text);
    }
  });
}

// A group member's device: this program in a process of its own, spoken to
// by lines on its standard input and output.
//   to it:   "group <conversation id>"  listen to that conversation
//   from it: "ready"                    logged in, its event poll out
//            "joined"                   the conversation filed, listened to
//            "heard <steady ns>"        a text reached its listener
struct Device {
  enum State { starting, ready, joined };
  State state = starting;
  long heard = 0;
  std::int64_t lastHeard = 0;
  pid_t pid = -1;
  int toDevice = -1;
  int fromDevice = -1;

  Device(int port, const std::string& name) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      const std::string portText = std::to_string(port);
      const char* args[] = {"bench_im_roundtrip", "--device", portText.c_str(), name.c_str(),
                            nullptr};
      ::execv("/proc/self/exe", const_cast<char* const*>(args));
      std::_Exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toDevice = in[1];
    fromDevice = out[0];
    watchLines(
        fromDevice,
        [this](const std::string& line) {
          if (line == "ready") state = ready;
          if (line == "joined") state = joined;
          if (line.rfind("heard ", 0) == 0) {
            lastHeard = std::stoll(line.substr(6));
            ++heard;
          }
        },
        nullptr);
  }
  ~Device() {
    if (fromDevice >= 0) sys::RunLoop::main().unwatch(fromDevice);
    for (int fd : {toDevice, fromDevice}) {
      if (fd >= 0) ::close(fd);
    }
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  void tell(const std::string& line) { writeLine(toDevice, line); }
};

// The device's side: a member's client on this process's main loop.
int runDevice(int port, const std::string& name) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
  const fs::path home = sys::AppHome::setTemporary();
  sys::RunLoop::main().useRealClock();
  sys::Log::setEcho(false);
  sys::Keychain keychain{home / "keychain.json"};
  auto network =
      std::make_shared<services::NetworkImServer>("http://127.0.0.1:" + std::to_string(port));
  network->keepSessionsIn(&keychain);
  auto client = std::make_shared<services::LocalImClient>(
      std::shared_ptr<services::ImServer>(network), home / "IM" / (name + ".db"));
  auto say = [](const std::string& line) { writeLine(1, line); };
  if (!join(*client, name)) return 1;
  if (!sys::RunLoop::main().runUntil([&] { return network->polling(); }, 10)) return 1;
  say("ready");
  auto listener = std::make_shared<Counter>();
  listener->heard = [&] { say("heard " + std::to_string(steadyNanoseconds())); };
  watchLines(
      0,
      [&](const std::string& line) {
        if (line.rfind("group ", 0) != 0) return;
        const std::string conversation = line.substr(6);
        sys::RunLoop::main().runUntil(
            [&] { return client->conversation(conversation).has_value(); }, 10);
        client->addDelegate(listener, conversation);
        say("joined");
      },
      [] { sys::RunLoop::main().stop(); });
  // Asleep until something comes (a loop that looked at a condition every
  // few milliseconds would wake ten idle devices hundreds of times a second
  // beside the texts being timed).
  sys::RunLoop::main().run();
  return 0;
}

struct World {
  fs::path home = sys::AppHome::setTemporary();
  std::unique_ptr<sandbox::SandboxStore> store;
  std::unique_ptr<sandbox::SandboxServer> server;
  std::thread serving;
  int port = 0;
  sys::Keychain keychain{home / "keychain.json"};
  std::shared_ptr<services::NetworkImServer> senderServer;
  std::shared_ptr<services::LocalImClient> sender;
  std::shared_ptr<services::LocalImClient> receiver;
  std::shared_ptr<Counter> counter = std::make_shared<Counter>();
  // The group's members, each a device in a process of its own.
  std::vector<std::unique_ptr<Device>> members;
  std::string groupConversation;
  std::string token;  // a session of the bare client
  bool ready = false;
  bool groupReady = false;

  World() {
    sys::RunLoop::main().useRealClock();
    sys::Log::setEcho(false);
    store = std::make_unique<sandbox::SandboxStore>(
        home / "sandbox.db", fs::path(HALDREN_SOURCE_DIR) / "sandbox" / "seed.json");
    server = std::make_unique<sandbox::SandboxServer>(
        *store, sandbox::ServerOptions{sys::Settings::forTests(), home / "files", {}});
    port = server->bind(0);
    serving = std::thread([this] { server->serve(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    auto device = [&](const std::string& file) {
      auto network = std::make_shared<services::NetworkImServer>(base);
      network->keepSessionsIn(&keychain);
      return std::make_pair(network,
                            std::make_shared<services::LocalImClient>(
                                std::shared_ptr<services::ImServer>(network), home / "IM" / file));
    };
    auto [a, alice] = device("sender.db");
    auto [b, bob] = device("receiver.db");
    senderServer = a;
    sender = alice;
    receiver = bob;
    if (!join(*sender, "benchA") || !join(*receiver, "benchB")) return;
    // (A structured binding is not captured: older compilers refuse it.)
    std::shared_ptr<services::NetworkImServer> receiverNetwork = b;
    sys::RunLoop::main().runUntil([&] { return receiverNetwork->polling(); }, 10);
    bool opened = false;
    sender->getConversation(1, "benchB", [&](const auto&, const auto&) { opened = true; });
    sys::RunLoop::main().runUntil([&] { return opened; }, 10);
    receiver->addDelegate(counter, "benchA_1");
    token = keychain.stringForKey("IM session benchA").value_or("");
    ready = opened && !token.empty();
    if (ready) openGroup();
  }

  void openGroup() {
    std::vector<std::string> names;
    for (int i = 0; i < kGroupSize; ++i) {
      const std::string name = "benchG" + std::to_string(i);
      members.push_back(std::make_unique<Device>(port, name));
      names.push_back(name);
    }
    // Each has logged in and holds its event poll.
    if (!sys::RunLoop::main().runUntil(
            [&] {
              return std::all_of(members.begin(), members.end(),
                                 [](const auto& m) { return m->state >= Device::ready; });
            },
            20))
      return;
    std::optional<services::ChatGroup> group;
    bool created = false;
    sender->createGroup("bench", "", names,
                        [&](const std::optional<services::ChatGroup>& made, const auto&) {
                          group = made;
                          created = true;
                        });
    sys::RunLoop::main().runUntil([&] { return created; }, 10);
    if (!group) return;
    groupConversation = group->groupId + "_2";
    // Every member has the group (its joining event filed) and listens to it
    // before the texts are timed.
    for (auto& member : members) member->tell("group " + groupConversation);
    if (!sys::RunLoop::main().runUntil(
            [&] {
              return std::all_of(members.begin(), members.end(),
                                 [](const auto& m) { return m->state == Device::joined; });
            },
            20))
      return;
    groupReady = sender->conversation(groupConversation).has_value();
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

struct Percentiles {
  double median = 0;
  double p99 = 0;
};

// Median and 99th percentile of the last run of each benchmark, for the
// ratios printed at the end.
std::map<std::string, Percentiles>& percentiles() {
  static std::map<std::string, Percentiles> values;
  return values;
}

void report(benchmark::State& state, std::vector<double>& micros, const std::string& name) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  Percentiles p{micros[micros.size() / 2],
                micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
  percentiles()[name] = p;
  state.counters["median_us"] = p.median;
  state.counters["p99_us"] = p.p99;
}

// Send to the receiver's listener event.
void BM_TextThroughServer(benchmark::State& state) {
  auto& w = world();
  if (!w.ready) return state.SkipWithError("the IM server did not start");
  std::vector<double> micros;
  for (auto _ : state) {
    const long before = w.counter->received;
    const auto start = Clock::now();
    w.sender->sendMessage("benchB_1", services::ChatMessage::textMessage("a text on loopback"));
    if (!sys::RunLoop::main().runUntil([&] { return w.counter->received > before; }, 10)) {
      return state.SkipWithError("the text did not arrive");
    }
    const std::chrono::duration<double> took = Clock::now() - start;
    state.SetIterationTime(took.count());
    micros.push_back(took.count() * 1e6);
  }
  report(state, micros, "text");
}
BENCHMARK(BM_TextThroughServer)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Send to a group of ten to the last member's listener event.
void BM_TextToGroupOfTen(benchmark::State& state) {
  auto& w = world();
  if (!w.groupReady) return state.SkipWithError("the group did not open");
  std::vector<double> micros;
  std::vector<long> before(w.members.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = w.members[i]->heard;
    const std::int64_t start = steadyNanoseconds();
    w.sender->sendMessage(w.groupConversation,
                          services::ChatMessage::textMessage("a text to the group"));
    const bool all = sys::RunLoop::main().runUntil(
        [&] {
          for (std::size_t i = 0; i < before.size(); ++i) {
            if (w.members[i]->heard <= before[i]) return false;
          }
          return true;
        },
        10);
    if (!all) return state.SkipWithError("the text did not reach every member");
    std::int64_t last = start;
    for (const auto& member : w.members) last = std::max(last, member->lastHeard);
    const double took = static_cast<double>(last - start) / 1e9;
    state.SetIterationTime(took);
    micros.push_back(took * 1e6);
  }
  report(state, micros, "group");
}
BENCHMARK(BM_TextToGroupOfTen)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

size_t discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

// One small IM call with bare libcurl on one kept connection: the floor.
void BM_BareCurlRoundTrip(benchmark::State& state) {
  auto& w = world();
  if (!w.ready) return state.SkipWithError("the IM server did not start");
  CURL* easy = curl_easy_init();
  const std::string url = "http://127.0.0.1:" + std::to_string(w.port) + "/im/user";
  const std::string body = R"({"userName":"benchB"})";
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, ("Authorization: Bearer " + w.token).c_str());
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (curl_easy_perform(easy) != CURLE_OK) return state.SkipWithError("no answer");
    const std::chrono::duration<double> took = Clock::now() - start;
    state.SetIterationTime(took.count());
    micros.push_back(took.count() * 1e6);
  }
  report(state, micros, "bare");
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
}
BENCHMARK(BM_BareCurlRoundTrip)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// One ratio against the bare round trip, at the median and at the 99th
// percentile.
void printRatio(const char* label, const std::string& measured, double target) {
  const auto& values = percentiles();
  const auto m = values.find(measured);
  const auto f = values.find("bare");
  for (const bool p99 : {false, true}) {
    std::optional<double> value;
    if (m != values.end() && f != values.end() && (p99 ? f->second.p99 : f->second.median) > 0)
      value = p99 ? m->second.p99 / f->second.p99 : m->second.median / f->second.median;
    bench::printRatioLine(std::string(label) + (p99 ? ", p99" : ", median"), value, target, 52);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--device")
    return runDevice(std::atoi(argv[2]), argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%-52s %10s %8s\n", "ratio over one bare round trip", "value", "target");
  printRatio("text through the IM server", "text", 3.0);
  printRatio("text to a group of 10, the last member's event", "group", 5.0);
  benchmark::Shutdown();
  return 0;
}
