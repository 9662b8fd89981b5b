// What building an event poll's answer that carries a picture costs the IM
// server, per megabyte of answer, beside a plain copy of as many bytes: the
// whole poll as the route builds it (its waiting row read, the picture's
// file read, the answer written out), the message's JSON text as the answer
// writes it, the same text as a JSON value dumped (how answers were built
// before), and the copy. The sandbox's IM server runs in this process on a
// fresh store; the picture is a camera's photo of about 4.9 MB.
//
//   build/bench/bench_im_poll_answer [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "SandboxServer.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImWire.h"
#include "store/SandboxStore.h"
#include "support/ui/Pictures.h"

namespace {

namespace fs = std::filesystem;

// The IM server with one picture waiting for its reader.
struct PictureWaiting {
  PictureWaiting() {
    sys::Log::setEcho(false);
    const fs::path home = sys::AppHome::setTemporary();
    store = std::make_unique<sandbox::SandboxStore>(
        home / "sandbox.db", fs::path(HALDREN_SOURCE_DIR) / "sandbox" / "seed.json");
    server = std::make_unique<sandbox::SandboxServer>(
        *store, sandbox::ServerOptions{sys::Settings::forTests(), home / "files", {}});
    auto& im = server->imServer();
    std::string senderToken;
    for (const char* name : {"answersender", "answerreader"}) {
      const std::string account =
          services::ImWire::text({{"userName", name}, {"password", std::string(name) + "-pw"}});
      im.call("register", "", account);
      const auto login = im.call("login", "", account);
      const std::string token = login.body.value("token", "");
      (std::string(name) == "answersender" ? senderToken : readerToken) = token;
    }
    // A camera's photo of about 4.9 MB (under the picture bound).
    for (int width = 5600;; width = width * 98 / 100) {
      picture = ui::testing::cameraJpeg(width, width * 3 / 4, 95, 6);
      if (picture.size() <= 4'900'000 || width < 1000) break;
    }
    message = *services::ChatMessage::imageMessage(picture);
    message.messageId = "m1.1";
    message.conversationKind = services::kConversationSingle;
    message.targetId = "answerreader";
    const auto sent =
        im.call("send", senderToken,
                services::ImWire::text({{"message", services::ImWire::message(message)}}));
    if (sent.status != 200 || sent.body.contains("error")) {
      std::fprintf(stderr, "the picture was refused: %s\n",
                   services::ImWire::text(sent.body).c_str());
      std::exit(1);
    }
    answer = poll();
    if (answer.size() < picture.size()) {
      std::fprintf(stderr, "the poll did not carry the picture (%zu bytes)\n", answer.size());
      std::exit(1);
    }
  }
  std::string poll() { return server->imServer().events(readerToken, "0", "0").text; }

  std::unique_ptr<sandbox::SandboxStore> store;
  std::unique_ptr<sandbox::SandboxServer> server;
  std::string readerToken;
  std::string picture;
  services::ChatMessage message;
  std::string answer;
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
