// The chat's history: a page of 20 messages deep in a 10 000-message
// conversation through the IM client, against the same bound SQL query run
// bare; and the cost of receiving a message with a listener attached, into an
// empty conversation and into a long one (it must not grow with the length).
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "LongConversation.h"
#include "RatioReporter.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/im/ImHistory.h"
#include "platform/services/im/LocalImClient.h"

namespace {

constexpr int kMessages = 10000;
constexpr int kOffset = 9980;
constexpr int kPage = 20;

struct Listener : services::ImListener {
  long received = 0;
  void onReceiveMessage(const services::ChatMessagePtr&,
                        const std::optional<services::ImError>&) override {
    ++received;
  }
};

// Two devices on one service; "HDQ1" has a conversation of 10 000 texts with
// "HDQ2" in its history file.
struct World {
  std::filesystem::path home = sys::AppHome::setTemporary();
  std::shared_ptr<services::ImService> service = std::make_shared<services::ImService>();
  std::shared_ptr<services::LocalImClient> reader;
  std::shared_ptr<services::LocalImClient> sender;

  World() {
    sys::RunLoop::main().useVirtualClock();
    service->registerAccount("HDQ1", "p1");
    service->registerAccount("HDQ2", "p2");
    bench::writeLongConversation(home / "IM" / "reader.db", "HDQ1", "HDQ2", kMessages, 1, 2);
    reader = std::make_shared<services::LocalImClient>(service, home / "IM" / "reader.db");
    sender = std::make_shared<services::LocalImClient>(service, home / "IM" / "sender.db");
    reader->login("HDQ1", "p1", nullptr);
    sender->login("HDQ2", "p2", nullptr);
    sys::RunLoop::main().drain();
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

void BM_PageDeepInHistory(benchmark::State& state) {
  auto& w = world();
  std::size_t rows = 0;
  for (auto _ : state) {
    w.reader->fetchMessages(
        "HDQ2_1", kOffset, kPage,
        [&](const std::vector<services::ChatMessagePtr>& messages,
            const std::optional<services::ImError>&) { rows = messages.size(); });
    sys::RunLoop::main().drain();
  }
  if (rows != kPage) state.SkipWithError("a page must hold 20 messages");
}
BENCHMARK(BM_PageDeepInHistory)->Unit(benchmark::kMicrosecond);

// The floor: the same query on the same file, bound and stepped by hand.
void BM_PageDeepInHistoryBareQuery(benchmark::State& state) {
  auto& w = world();
  sqlite3* db = nullptr;
  sqlite3_open_v2((w.home / "IM" / "reader.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT record FROM messages WHERE seq IN (SELECT seq FROM messages WHERE "
                     "owner = ? AND conversationId = ? ORDER BY seq DESC LIMIT ? OFFSET ?) ORDER "
                     "BY seq DESC",
                     -1, &statement, nullptr);
  std::size_t bytes = 0;
  for (auto _ : state) {
    sqlite3_reset(statement);
    sqlite3_bind_text(statement, 1, "HDQ1", -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, "HDQ2_1", -1, SQLITE_STATIC);
    sqlite3_bind_int(statement, 3, kPage);
    sqlite3_bind_int(statement, 4, kOffset);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
    }
  }
  benchmark::DoNotOptimize(bytes);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}
BENCHMARK(BM_PageDeepInHistoryBareQuery)->Unit(benchmark::kMicrosecond);

// One received text with a listener on the conversation, per message.
void receive(benchmark::State& state, const std::string& conversationOf) {
  auto& w = world();
  auto listener = std::make_shared<Listener>();
  w.reader->addDelegate(listener, conversationOf + "_1");
  for (auto _ : state) {
    w.reader->receiveText(conversationOf, "a message");
    sys::RunLoop::main().drain();
  }
  state.counters["per message (us)"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  w.reader->removeDelegate(listener.get(), conversationOf + "_1");
}

void BM_ReceiveIntoLongConversation(benchmark::State& state) {
  receive(state, "HDQ2");
}
BENCHMARK(BM_ReceiveIntoLongConversation)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_ReceiveIntoNewConversation(benchmark::State& state) {
  receive(state, "HDQ9");
}
BENCHMARK(BM_ReceiveIntoNewConversation)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(
      argc, argv,
      {{"page of 20 at offset 9980 of 10 000", "BM_PageDeepInHistory",
        "BM_PageDeepInHistoryBareQuery", 3.0},
       {"receive: long over new conversation", "BM_ReceiveIntoLongConversation",
        "BM_ReceiveIntoNewConversation", 1.5}});
}
