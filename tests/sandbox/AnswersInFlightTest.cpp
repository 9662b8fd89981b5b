// The IM server's reads (every IM call but a send or a profile, and the
// event poll) run on a lane of their own: a member's command and a text are
// answered while they wait for the IM server or build large answers. What
// the answers hold until slow readers take them is bounded: past its room an
// answer is replaced by a busy one, the commands keep a share the IM readers
// cannot take, and the room comes back as the readers read or go.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Bounds.h"
#include "LoopbackLoop.h"
#include "SandboxServer.h"
#include "platform/foundation/JsonText.h"
#include "serving/ConnectionLoop.h"
#include "support/foundation/ForEver.h"
#include "support/foundation/Waits.h"
#include "support/net/LoopbackServer.h"
#include "support/net/RawAnswer.h"
#include "support/net/SlowReader.h"

namespace {

using support::SlowReader;

std::string imPost(const std::string& call, const std::string& body = "{}") {
  return "POST /im/" + call +
         " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string plainGet(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

std::string commandPost() {
  return "POST /center/command HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
         "Content-Length: 1\r\n\r\nx";
}

// The sandbox's own lanes serving stand-ins: an IM call other than a send or
// a profile, and an event poll, stay in their handler until released (as
// behind the IM server's lock, or while a large group is written out); a
// text and a command are answered at once.
class ImReadsServer {
 public:
  ImReadsServer() {
    auto waits = [this](const httplib::Request&, httplib::Response& response) {
      gate_.hold();
      response.set_content("{}", "application/json");
    };
    served_.http().Post("/im/send", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{\"sent\":1}", "application/json");
    });
    served_.http().Post("/im/([A-Za-z]+)", waits);
    served_.http().Get("/im/events", waits);
    served_.http().Post("/center/command", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("command", "text/plain");
    });
    served_.serve();
  }
  ~ImReadsServer() { release(); }
  int port() const { return served_.port(); }
  // True once `count` IM reads are in their handlers (false: never).
  bool waitInside(int count) { return gate_.waitInside(count); }
  int inside() { return gate_.inside(); }
  void release() { gate_.release(); }

 private:
  sandboxtest::HandlerGate gate_;
  sandboxtest::LoopbackLoop served_{sandbox::SandboxServer::connectionLimits()};
};

TEST(ImReadsLaneTest, ACommandAndATextAreAnsweredWhileImReadsAreStillInTheirHandlers) {
  ImReadsServer server;
  // More than a lane has threads, of every kind of IM read.
  const std::vector<std::string> reads = {
      imPost("group", R"({"groupId":"g1"})"),  imPost("user", R"({"userName":"u1"})"),
      plainGet("/im/events?after=0&wait=0"),   imPost("groups"),
      imPost("login", R"({"userName":"u1"})"), plainGet("/im/%65vents?after=3"),
  };
  std::vector<std::unique_ptr<SlowReader>> readers;
  for (const auto& request : reads) {
    readers.push_back(std::make_unique<SlowReader>(server.port()));
    ASSERT_TRUE(readers.back()->connected());
    ASSERT_TRUE(readers.back()->send(request));
  }
  // The IM reads' lane holds all one address's free names may take of it
  // (none of these requests names a member's session), the rest waiting.
  constexpr int kShare =
      static_cast<int>(sandbox::bounds::kMostImReadThreadsEachAddressForFreeNames);
  ASSERT_TRUE(server.waitInside(kShare));

  SlowReader member(server.port());
  ASSERT_TRUE(member.send(commandPost()));
  const auto command = member.head();
  ASSERT_TRUE(command) << "a member's command waited for the IM reads";
  EXPECT_EQ(command->status, 200);
  EXPECT_EQ(member.body(), "command");
  ASSERT_TRUE(member.send(imPost("send", R"({"message":{"text":"hi"}})")));
  const auto text = member.head();
  ASSERT_TRUE(text) << "a text waited for the IM reads";
  EXPECT_EQ(member.body(), "{\"sent\":1}");
  // Not one of the reads had left its handler meanwhile.
  EXPECT_EQ(server.inside(), kShare);

  server.release();
  for (auto& reader : readers) {
    const auto head = reader->head();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
  }
}

// ---- the answers in flight ----------------------------------------------------------

constexpr std::size_t kMiB = 1024 * 1024;

// The most a socket's send buffer grows to: what the system may take of an
// answer from the loop for a reader that reads nothing (4 MiB unless set
// otherwise).
std::size_t sendBufferAtMost() {
  std::ifstream file("/proc/sys/net/ipv4/tcp_wmem");
  std::size_t least = 0, usual = 0, most = 0;
  return file >> least >> usual >> most ? most : 4 * kMiB;
}

// Answers larger than the system takes from the loop: they stay held in
// the loop until their readers read them.
const std::size_t kLargeAnswer = sendBufferAtMost() + 2 * kMiB;
const std::size_t kCommandAnswer = sendBufferAtMost() + 1 * kMiB;
// More than an answer's head and a busy answer take.
constexpr std::size_t kSlack = 4096;

// The sandbox's lanes with rooms of a few megabytes, serving stand-ins of
// large answers: an IM call's, built as it runs; a poll's, held and sent
// later (by send()); a command's.
class LargeAnswersServer {
 public:
  LargeAnswersServer(std::size_t most, std::size_t mostRead) : served_(limits(most, mostRead)) {
    served_.http().Post("/im/group", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(kLargeAnswer, 'g'), "application/json");
    });
    served_.http().Get("/im/events", [this](const httplib::Request&, httplib::Response&) {
      const sandbox::HeldAnswer answer = sandbox::holdAnswer();
      std::lock_guard lock(mutex_);
      held_.push_back(answer);
      changed_.notify_all();
    });
    served_.http().Post("/center/command", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(std::string(kCommandAnswer, 'c'), "text/plain");
    });
    served_.serve();
  }
  int port() const { return served_.port(); }
  sandbox::AnswerFigures figures() const { return served_.answerFigures(); }
  // Sends a large answer to the next poll held, once it is (false: none
  // ever came).
  bool answerNextPoll() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(support::kForEverSeconds),
                           [&] { return !held_.empty(); }))
      return false;
    const sandbox::HeldAnswer answer = held_.front();
    held_.erase(held_.begin());
    lock.unlock();
    answer.send(200, "application/json", std::string(kLargeAnswer, 'e'));
    return true;
  }
  // True once `done` holds of the figures (false: never).
  bool waitFigures(const std::function<bool(const sandbox::AnswerFigures&)>& done) const {
    return support::pollUntil([&] { return done(figures()); });
  }

 private:
  static sandbox::ConnectionLimits limits(std::size_t most, std::size_t mostRead) {
    auto limits = sandbox::SandboxServer::connectionLimits();
    limits.mostAnswerBytes = most;
    limits.mostReadAnswerBytes = mostRead;
    // The readers here read nothing for as long as the test needs, however
    // busy the machine.
    limits.unreadAnswer = support::kForEverSeconds;
    return limits;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<sandbox::HeldAnswer> held_;
  sandboxtest::LoopbackLoop served_;
};

// The IM server's busy answer, as its clients read it.
bool isImBusy(const std::string& body) {
  const auto answer = sys::JsonText::read(body);
  return answer && answer->contains("error") && (*answer)["error"].value("code", 0) == 898030;
}

struct LargeRead {
  const char* what;
  std::string request;
  bool held;  // answered by send() once held
};

// A slow reader of `read` who has its answer's head: whether the answer is
// the large one (true) or the IM server's busy one (false); nothing when it
// was neither.
std::optional<bool> askLarge(LargeAnswersServer& server, SlowReader& reader,
                             const LargeRead& read) {
  if (!reader.send(read.request)) return std::nullopt;
  if (read.held && !server.answerNextPoll()) return std::nullopt;
  const auto head = reader.head();
  if (!head || head->status != 200) return std::nullopt;
  if (head->length == kLargeAnswer) return true;
  const auto body = reader.body();
  if (body && isImBusy(*body)) return false;
  return std::nullopt;
}

const std::vector<LargeRead>& largeReads() {
  static const std::vector<LargeRead> reads = {
      {"an IM call's answer", imPost("group", R"({"groupId":"g1"})"), false},
      {"a held poll's answer", plainGet("/im/events?after=0&wait=20"), true},
  };
  return reads;
}

TEST(AnswersInFlightTest, SlowImReadersHoldNoMoreThanTheirRoomAndTheRestAreAnsweredBusy) {
  const std::size_t kReadRoom = 2 * kLargeAnswer + kSlack;  // two large answers, not three
  for (const auto& read : largeReads()) {
    SCOPED_TRACE(read.what);
    LargeAnswersServer server(8 * kLargeAnswer, kReadRoom);
    std::vector<std::unique_ptr<SlowReader>> large;
    int busy = 0;
    for (int i = 0; i < 5; ++i) {
      auto reader = std::make_unique<SlowReader>(server.port());
      const auto answer = askLarge(server, *reader, read);
      ASSERT_TRUE(answer) << "reader " << i;
      if (*answer) {
        large.push_back(std::move(reader));
      } else {
        ++busy;
      }
    }
    EXPECT_EQ(large.size(), 2u);
    EXPECT_EQ(busy, 3);
    auto figures = server.figures();
    EXPECT_LE(figures.mostReadHeldBytes, kReadRoom);
    EXPECT_GE(figures.readHeldBytes, 2 * kLargeAnswer);
    EXPECT_LT(figures.readHeldBytes, 2 * kLargeAnswer + kSlack);
    EXPECT_EQ(figures.refused, 3u);

    // The room comes back as a reader reads his answer, and as one goes.
    const auto whole = large[0]->body();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), kLargeAnswer);
    large[1]->close();
    ASSERT_TRUE(server.waitFigures([](const auto& f) { return f.heldBytes == 0; }))
        << server.figures().heldBytes << " bytes still held";
    for (int i = 0; i < 2; ++i) {
      SlowReader again(server.port());
      EXPECT_EQ(askLarge(server, again, read), std::optional<bool>(true));
      EXPECT_EQ(again.body().value_or("").size(), kLargeAnswer);
    }
  }
}

TEST(AnswersInFlightTest, AnAnswerLargerThanItsRoomIsWrittenOnlyWhenNoOtherIsInFlight) {
  for (const auto& read : largeReads()) {
    SCOPED_TRACE(read.what);
    LargeAnswersServer server(8 * kLargeAnswer, kLargeAnswer / 2);
    SlowReader first(server.port());
    EXPECT_EQ(askLarge(server, first, read), std::optional<bool>(true));
    // Beside it, the next is answered busy.
    SlowReader second(server.port());
    EXPECT_EQ(askLarge(server, second, read), std::optional<bool>(false));
    // Once the first is read, the next is written whole again.
    ASSERT_TRUE(first.body());
    ASSERT_TRUE(server.waitFigures([](const auto& f) { return f.heldBytes == 0; }));
    SlowReader third(server.port());
    EXPECT_EQ(askLarge(server, third, read), std::optional<bool>(true));
    EXPECT_EQ(third.body().value_or("").size(), kLargeAnswer);
  }
}

TEST(AnswersInFlightTest, AnAnswerItsReaderStopsReadingGoesWithItsConnectionUnsentBytesAndAll) {
  auto limits = sandbox::SandboxServer::connectionLimits();
  // The loop's own bound on an answer nobody reads, short here: the test
  // waits for the close it brings, not for a time.
  limits.unreadAnswer = 0.2;
  sandboxtest::LoopbackLoop served(limits);
  served.http().Post("/im/group", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(kLargeAnswer, 'g'), "application/json");
  });
  served.serve();
  // A reader that reads the head of his answer and nothing more.
  support::RawConnection reader(served.port(), nullptr, 1);
  ASSERT_TRUE(reader.send(imPost("group", R"({"groupId":"g1"})")));
  const auto head = reader.head();
  ASSERT_TRUE(head);
  EXPECT_EQ(head->header("Content-Length"), std::to_string(kLargeAnswer));
  ASSERT_TRUE(support::pollUntil([&] { return served.openConnections() == 0; }));
  // What he reads from then on: the connection reset, not the megabytes the
  // system held for him going out one window at a time.
  const std::string rest = reader.untilClosed();
  EXPECT_TRUE(reader.answers().endedInReset()) << rest.size() << " bytes came after the close";
  EXPECT_LT(rest.size(), kMiB);
}

TEST(AnswersInFlightTest, CommandsKeepTheRoomImReadersCannotTakeAndPastAllOfItAreAnswered503) {
  const std::size_t kRoom = 2 * kLargeAnswer + 3 * kCommandAnswer + kSlack;
  LargeAnswersServer server(kRoom, 2 * kLargeAnswer + kSlack);
  // IM readers take all the room they may: two large answers, unread.
  std::vector<std::unique_ptr<SlowReader>> imReaders;
  for (int i = 0; i < 4; ++i) {
    imReaders.push_back(std::make_unique<SlowReader>(server.port()));
    ASSERT_TRUE(askLarge(server, *imReaders.back(), largeReads()[0]));
  }
  ASSERT_GE(server.figures().readHeldBytes, 2 * kLargeAnswer);
  // The commands have the rest: three answers of a megabyte, unread, and
  // the next past the whole room is refused.
  std::vector<std::unique_ptr<SlowReader>> members;
  std::vector<int> statuses;
  for (int i = 0; i < 4; ++i) {
    members.push_back(std::make_unique<SlowReader>(server.port()));
    ASSERT_TRUE(members.back()->send(commandPost()));
    const auto head = members.back()->head();
    ASSERT_TRUE(head) << "command " << i;
    statuses.push_back(head->status);
    if (head->status == 200) {
      EXPECT_EQ(head->length, kCommandAnswer);
    }
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 503}));
  EXPECT_LE(server.figures().mostHeldBytes, kRoom + kSlack);  // besides the refusal
  // Read, a command's answer is whole, and its room free for the next.
  EXPECT_EQ(members[0]->body().value_or("").size(), kCommandAnswer);
  ASSERT_TRUE(server.waitFigures(
      [](const auto& f) { return f.heldBytes < 2 * kLargeAnswer + 2 * kCommandAnswer + kSlack; }));
  SlowReader next(server.port());
  ASSERT_TRUE(next.send(commandPost()));
  const auto head = next.head();
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(next.body().value_or("").size(), kCommandAnswer);
}

}  // namespace
