// Sequential commands through PZDataService to the loopback command server,
// beside the same bodies POSTed with bare libcurl on one reused connection;
// once on a quiet machine and once with a busy thread on every core (the
// phone's main thread is rarely alone either).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "RatioReporter.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "shared/command/CommandTable.h"
#include "shell/command/PZDataService.h"
#include "support/net/CommandServer.h"

namespace {

using haldren::Command;
using haldren::CommandTable;
using haldren::PZDataService;

// Each timed iteration sends this many commands in turn, so one iteration's time covers 1000 round
// trips.
constexpr int kCommands = 1000;

sys::Value loginSecondDic() {
  return {{"mobileNbr", "13800138000"},
          {"loginPswd", "E10ADC3949BA59ABBE56E057F20F883E"},
          {"loginIp", "192.168.1.5"},
          {"macAddress", "02:00:00:00:00:00"},
          {"loginType", 50},
          {"deviceModel", "iPhone"}};
}

// The answer array the server gives for 6001: element 0 carries returnCode 0, element 1 the
// session fields.
sys::Value loginAnswer() {
  return sys::Value::array({{{"returnCode", 0}},
                            {{"token", "3f2a9c"},
                             {"userId", 1001},
                             {"username", "13800138000"},
                             {"nickName", "投资人"},
                             {"isCheck", 49}}});
}

// One server for both measurements, set up once.
support::CommandServer& server() {
  // Built on the first call and never deleted, so the server lives until the process exits.
  // Settings are made current twice: first before the server is constructed, then again after
  // applyTo has been given the local copy, so whatever it set there is what PZDataService reads.
  static support::CommandServer* instance = [] {
    sys::AppHome::setTemporary();
    sys::Log::setEcho(false);
    sys::Settings settings = sys::Settings::forTests();
    settings.commandKey = "test1234case5678";
    settings.commandIV = "8765432109876543";
    settings.clientMarker = "bench";
    sys::Settings::setCurrent(settings);
    // The header value matches clientMarker.
    auto* s = new support::CommandServer();
    s->applyTo(settings);
    sys::Settings::setCurrent(settings);
    s->setAnswer(6001, support::ScriptedAnswer::enciphered(loginAnswer()));
    return s;
  }();
  return *instance;
}

// Busy threads on every core while it lives.
class Load {
 public:
  Load() {
    // hardware_concurrency may return 0; max keeps at least one spinning thread.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
      threads_.emplace_back([this] {
        // volatile keeps the increment from being optimised away. A relaxed load is enough because
        // only the stop flag is shared.
        volatile unsigned long spin = 0;
        while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
      });
    }
  }
  // Stop is set before the joins; otherwise the spinning threads would never end and join would
  // block.
  ~Load() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

void runCommands(benchmark::State& state) {
  const sys::Value secondDic = loginSecondDic();
  for (auto _ : state) {
    for (int i = 0; i < kCommands; ++i) {
      bool done = false;
      bool ok = false;
      // Commands are strictly sequential: the next is sent only after runUntil returns. ok becomes
      // true only when the success callback receives a value; the error callback leaves it false.
      PZDataService::send(
          Command::login, secondDic,
          [&](const std::optional<sys::Value>& answer) {
            done = true;
            ok = answer.has_value();
          },
          [&](const net::Error&) { done = true; });
      sys::RunLoop::main().runUntil([&] { return done; }, 10);
      // A failed or unanswered command errors the benchmark and leaves the state loop at once.
      if (!ok) {
        state.SkipWithError("a command failed");
        return;
      }
    }
    // The log keeps what every command wrote; keep it from growing without end.
    sys::Log::clear();
  }
}

void BM_PZDataServiceCommands(benchmark::State& state) {
  // The server is set up here, before the state loop, so its setup is never timed.
  server();
  runCommands(state);
}
// Wall time is used because most of each iteration is spent waiting on the loopback server, not on
// this thread's processor.
BENCHMARK(BM_PZDataServiceCommands)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PZDataServiceCommandsLoaded(benchmark::State& state) {
  server();
  Load load;
  runCommands(state);
}
BENCHMARK(BM_PZDataServiceCommandsLoaded)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// The libcurl write callback appends each chunk to the string passed as WRITEDATA. Returning any
// count other than size * count would make libcurl fail the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void barePosts(benchmark::State& state) {
  // The same encrypted login body PZDataService would send, encoded once; one easy handle is
  // reused for every POST so its connection is reused.
  const std::string body =
      *PZDataService::encodeRequest(CommandTable::firstDic(Command::login), loginSecondDic());
  const std::string url = server().commandURL();
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "origin: bench");
  // An empty Expect header stops libcurl from sending Expect: 100-continue and waiting for the
  // server's go-ahead.
  headers = curl_slist_append(headers, "Expect:");
  std::string answer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl does not copy POSTFIELDS, so body must outlive every perform; it does, as a local that
  // lasts past the loop.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  for (auto _ : state) {
    for (int i = 0; i < kCommands; ++i) {
      // Cleared before each POST so that an empty answer marks that POST as failed.
      answer.clear();
      if (curl_easy_perform(curl) != CURLE_OK || answer.empty()) {
        state.SkipWithError("a POST failed");
        break;
      }
    }
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
}

void BM_BareCurlPosts(benchmark::State& state) {
  server();
  barePosts(state);
}
BENCHMARK(BM_BareCurlPosts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_BareCurlPostsLoaded(benchmark::State& state) {
  server();
  Load load;
  barePosts(state);
}
BENCHMARK(BM_BareCurlPostsLoaded)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // Must run before any easy handle is made.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return bench::runWithRatios(
      argc, argv,
      {{"1000 commands through PZDataService", "BM_PZDataServiceCommands", "BM_BareCurlPosts", 1.2},
       {"the same, every core busy", "BM_PZDataServiceCommandsLoaded", "BM_BareCurlPostsLoaded",
        1.5}});
}
