// A text from one client to another through the IM server on loopback: from
// the sender's send to the receiver's listener event, median and 99th
// percentile, against one bare libcurl round trip to the same server on a
// reused connection, measured in the same run. Then the same text to a group
// of ten members, each on a device of his own, to the last member's event.
// The server is the sandbox's, serving from a thread of this process; every
// client runs on the main loop as the app's does.
#include <curl/curl.h>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SandboxServer.h"
#include "SandboxStore.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/services/LocalImClient.h"
#include "platform/services/NetworkImServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Texts heard by a listener (a group's own events are not counted).
struct Counter : services::ImListener {
  long received = 0;
  void onReceiveMessage(const services::ChatMessagePtr& message,
                        const std::optional<services::ImError>&) override {
    if (message && message->contentKind == services::ChatContentKind::Text) ++received;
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
  // The group's members, each on a device of his own, and their listeners.
  std::vector<std::shared_ptr<services::NetworkImServer>> memberServers;
  std::vector<std::shared_ptr<services::LocalImClient>> members;
  std::vector<std::shared_ptr<Counter>> memberCounters;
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
    auto join = [&](services::LocalImClient& client, const std::string& name) {
      call(client, [&](auto& c, auto done) { c.registerUser(name, name + "-pw", done); });
      return call(client, [&](auto& c, auto done) { c.login(name, name + "-pw", done); });
    };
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
    if (ready) openGroup(device, join);
  }

  template <class Device, class Join>
  void openGroup(Device& device, Join& join) {
    std::vector<std::string> names;
    for (int i = 0; i < kGroupSize; ++i) {
      const std::string name = "benchG" + std::to_string(i);
      auto [network, client] = device(name + ".db");
      if (!join(*client, name)) return;
      memberServers.push_back(network);
      members.push_back(client);
      names.push_back(name);
    }
    if (!sys::RunLoop::main().runUntil(
            [&] {
              return std::all_of(memberServers.begin(), memberServers.end(),
                                 [](const auto& s) { return s->polling(); });
            },
            10))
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
    // Every member has the group (its joining event filed) before the
    // listeners start counting.
    if (!sys::RunLoop::main().runUntil(
            [&] {
              return std::all_of(members.begin(), members.end(), [&](const auto& member) {
                return member->conversation(groupConversation).has_value();
              });
            },
            10))
      return;
    for (auto& member : members) {
      memberCounters.push_back(std::make_shared<Counter>());
      member->addDelegate(memberCounters.back(), groupConversation);
    }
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
  std::vector<long> before(w.memberCounters.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = w.memberCounters[i]->received;
    const auto start = Clock::now();
    w.sender->sendMessage(w.groupConversation,
                          services::ChatMessage::textMessage("a text to the group"));
    const bool all = sys::RunLoop::main().runUntil(
        [&] {
          for (std::size_t i = 0; i < before.size(); ++i) {
            if (w.memberCounters[i]->received <= before[i]) return false;
          }
          return true;
        },
        10);
    if (!all) return state.SkipWithError("the text did not reach every member");
    const std::chrono::duration<double> took = Clock::now() - start;
    state.SetIterationTime(took.count());
    micros.push_back(took.count() * 1e6);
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
// percentile; false when one is missing or over its target.
bool printRatio(const char* label, const std::string& measured, double target) {
  const auto& values = percentiles();
  const auto m = values.find(measured);
  const auto f = values.find("bare");
  bool met = true;
  for (const bool p99 : {false, true}) {
    const std::string line = std::string(label) + (p99 ? ", p99" : ", median");
    if (m == values.end() || f == values.end() || (p99 ? f->second.p99 : f->second.median) <= 0) {
      std::printf("%-52s %10s %8.2f  missing\n", line.c_str(), "-", target);
      met = false;
      continue;
    }
    const double value = p99 ? m->second.p99 / f->second.p99 : m->second.median / f->second.median;
    std::printf("%-52s %10.2f %8.2f  %s\n", line.c_str(), value, target,
                value <= target ? "met" : "NOT MET");
    met = met && value <= target;
  }
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%-52s %10s %8s\n", "ratio over one bare round trip", "value", "target");
  printRatio("text through the IM server", "text", 3.0);
  printRatio("text to a group of 10, the last member's event", "group", 5.0);
  benchmark::Shutdown();
  return 0;
}
