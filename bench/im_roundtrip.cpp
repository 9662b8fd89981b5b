// A text from one client to another through the IM server on loopback: from
// the sender's send to the receiver's listener event, median and 99th
// percentile, against one bare libcurl round trip to the same server on a
// reused connection, measured in the same run. The server is the sandbox's,
// serving from a thread of this process; both clients run on the main loop
// as the app's does.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RatioReporter.h"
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

struct Counter : services::ImListener {
  long received = 0;
  void onReceiveMessage(const services::ChatMessagePtr&,
                        const std::optional<services::ImError>&) override {
    ++received;
  }
};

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
  std::string token;  // a session of the bare client
  bool ready = false;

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
    for (auto* who : {&sender, &receiver}) {
      const std::string name = who == &sender ? "benchA" : "benchB";
      call(**who, [&](auto& c, auto done) { c.registerUser(name, name + "-pw", done); });
      if (!call(**who, [&](auto& c, auto done) { c.login(name, name + "-pw", done); })) return;
    }
    sys::RunLoop::main().runUntil([&] { return b->polling(); }, 10);
    bool opened = false;
    sender->getConversation(1, "benchB", [&](const auto&, const auto&) { opened = true; });
    sys::RunLoop::main().runUntil([&] { return opened; }, 10);
    receiver->addDelegate(counter, "benchA_1");
    token = keychain.stringForKey("IM session benchA").value_or("");
    ready = opened && !token.empty();
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

// Medians of the last run of each benchmark, for the ratio of medians.
std::map<std::string, double>& medians() {
  static std::map<std::string, double> values;
  return values;
}

void report(benchmark::State& state, std::vector<double>& micros, const std::string& name) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  medians()[name] = micros[micros.size() / 2];
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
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

}  // namespace

int main(int argc, char** argv) {
  const int status = bench::runWithRatios(argc, argv,
                                          {{"text through the IM server over bare round trip",
                                            "BM_TextThroughServer", "BM_BareCurlRoundTrip", 3.0}});
  // The means above carry the outliers of a busy machine; the medians' ratio
  // is the typical text against the typical round trip.
  if (medians().count("text") && medians().count("bare") && medians()["bare"] > 0) {
    std::printf("%-44s %10.2f %8.2f  %s\n", "the same, medians",
                medians()["text"] / medians()["bare"], 3.0,
                medians()["text"] / medians()["bare"] <= 3.0 ? "met" : "NOT MET");
  }
  return status;
}
