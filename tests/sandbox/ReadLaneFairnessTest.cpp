// The IM reads' lane is shared fairly between its askers: a stranger's many
// connections, under one session or a session each, hold no more than his
// share of its threads and of the jobs waiting for them (the rest answered
// busy unbuilt), so a member's poll from elsewhere is answered while the
// stranger's jobs are still in their handlers; and a job whose connection
// closed while it waited, or a held poll whose peer went, is never built.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Bounds.h"
#include "LoopbackLoop.h"
#include "SandboxServer.h"
#include "platform/foundation/JsonText.h"
#include "serving/ConnectionLoop.h"
#include "support/foundation/ForEver.h"
#include "support/foundation/Waits.h"
#include "support/net/RawAnswer.h"

namespace {

using support::RawConnection;

constexpr std::size_t kWaitingEachSession = 4;
constexpr std::size_t kWaitingEachAddress = 32;
constexpr const char* kMemberAddress = "127.0.0.1";
constexpr const char* kStrangerAddress = "127.0.0.2";

std::string lanePoll(const std::string& session, const std::string& tag = "0") {
  return "GET /im/events?after=" + tag + "&wait=0 HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
         session + "\r\n\r\n";
}

// As the sandbox knows its sessions: those of "member..." are platform
// members', the stranger's are free names'.
std::optional<sandbox::ConnectionLimits::SessionKind> memberSessions(std::string_view session) {
  constexpr std::string_view kMembers = "Bearer member";
  if (session.substr(0, kMembers.size()) != kMembers) return std::nullopt;
  return sandbox::ConnectionLimits::SessionKind{std::string(session.substr(7)), true};
}

bool answeredBusyOnLane(const support::RawAnswer& answer) {
  const auto body = sys::JsonText::read(answer.body);
  return answer.status == 200 && body && body->contains("error") &&
         (*body)["error"].value("code", 0) == 898030;
}

// The sandbox's lanes serving a stand-in event poll: a stranger's (his
// sessions start with "stranger") stays in its handler until released, as
// behind a picture's long build; a member's is answered at once. Each poll
// that reaches the handler is counted by its `after`.
class ReadLaneServer {
 public:
  ReadLaneServer() {
    served_.http().Get(
        "/im/events", [this](const httplib::Request& request, httplib::Response& response) {
          ++built_;
          if (request.get_param_value("after") == "dropped") ++builtDropped_;
          if (request.get_header_value("Authorization").rfind("Bearer stranger", 0) == 0)
            gate_.hold();
          response.set_content("{\"events\":[]}", "application/json");
        });
    served_.serve();
  }
  ~ReadLaneServer() { release(); }
  int port() const { return served_.port(); }
  bool waitInside(int count) { return gate_.waitInside(count); }
  int inside() { return gate_.inside(); }
  void release() { gate_.release(); }
  int built() const { return built_.load(); }
  int builtDropped() const { return builtDropped_.load(); }
  std::size_t openConnections() const { return served_.openConnections(); }
  sandbox::AnswerFigures figures() const { return served_.answerFigures(); }

 private:
  std::atomic<int> built_{0};
  std::atomic<int> builtDropped_{0};
  sandboxtest::HandlerGate gate_;
  // The sandbox's own lane, its waiting jobs bounded lower so that a few
  // connections reach the bounds.
  static sandbox::ConnectionLimits limits() {
    auto limits = sandbox::SandboxServer::connectionLimits();
    limits.mostReadsWaitingEachSession = kWaitingEachSession;
    limits.mostReadsWaitingEachAddress = kWaitingEachAddress;
    limits.sessionKind = memberSessions;
    return limits;
  }
  sandboxtest::LoopbackLoop served_{limits()};
};

TEST(ReadLaneFairnessTest, AStrangersPollsHoldOnlyHisShareAndAMembersPollIsAnsweredBesideThem) {
  using namespace sandbox::bounds;
  struct Case {
    const char* what;
    int connections;
    bool sessionEach;    // a session (his own name) on each connection, or one for all
    std::size_t inside;  // of the lane's threads his at once
    std::size_t queued;  // of its waiting jobs his at most
  };
  const std::vector<Case> cases = {
      {"one session on many connections", 12, false, kMostImReadThreadsEachSession,
       kWaitingEachSession},
      {"a session each from one address", 40, true, kMostImReadThreadsEachAddressForFreeNames,
       kWaitingEachAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadLaneServer server;
    std::vector<std::unique_ptr<RawConnection>> stranger;
    for (int i = 0; i < c.connections; ++i) {
      stranger.push_back(std::make_unique<RawConnection>(server.port(), kStrangerAddress));
      ASSERT_TRUE(stranger.back()->connected());
      ASSERT_TRUE(stranger.back()->send(
          lanePoll(c.sessionEach ? "stranger" + std::to_string(i) : std::string("stranger"))));
    }
    ASSERT_TRUE(server.waitInside(static_cast<int>(c.inside)));
    // What is past his share of the waiting jobs is answered busy at once.
    const std::size_t refusedAtLeast =
        static_cast<std::size_t>(c.connections) - c.inside - c.queued;
    ASSERT_TRUE(
        support::pollUntil([&] { return server.figures().readsRefusedWaiting >= refusedAtLeast; }));

    RawConnection member(server.port(), kMemberAddress);
    ASSERT_TRUE(member.send(lanePoll("member")));
    const auto answer = member.answer();
    ASSERT_TRUE(answer) << "the member's poll waited for the stranger's";
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "{\"events\":[]}");
    // Not one more of the stranger's got a thread meanwhile.
    EXPECT_EQ(server.inside(), static_cast<int>(c.inside));

    server.release();
    std::size_t busy = 0;
    for (auto& connection : stranger) {
      const auto his = connection->answer();
      ASSERT_TRUE(his);
      if (answeredBusyOnLane(*his)) ++busy;
    }
    EXPECT_GE(busy, refusedAtLeast);
    EXPECT_EQ(busy, server.figures().readsRefusedWaiting);
    // Every one not answered busy was built, once: none built that was refused.
    EXPECT_EQ(server.built(), c.connections - static_cast<int>(busy) + 1);
  }
}

TEST(ReadLaneFairnessTest, AMembersPollIsAnsweredBesideACrowdOfFreeNamesFromManyAddresses) {
  using sandbox::bounds::kImReadThreads;
  using sandbox::bounds::kMostImReadThreadsForFreeNames;
  ReadLaneServer server;
  // A stranger's free names poll from more addresses than the lane has
  // threads, each poll held in its handler once it runs.
  std::vector<std::unique_ptr<RawConnection>> crowd;
  for (std::size_t i = 0; i < 2 * kImReadThreads; ++i) {
    const std::string from = "127.0.0." + std::to_string(10 + i);
    crowd.push_back(std::make_unique<RawConnection>(server.port(), from.c_str()));
    ASSERT_TRUE(crowd.back()->connected());
    ASSERT_TRUE(crowd.back()->send(lanePoll("stranger" + std::to_string(i))));
  }
  ASSERT_TRUE(server.waitInside(static_cast<int>(kMostImReadThreadsForFreeNames)));

  RawConnection member(server.port(), kMemberAddress);
  ASSERT_TRUE(member.send(lanePoll("member")));
  const auto answer = member.answer();
  ASSERT_TRUE(answer) << "the member's poll waited for the free names'";
  EXPECT_EQ(answer->body, "{\"events\":[]}");
  EXPECT_EQ(server.inside(), static_cast<int>(kMostImReadThreadsForFreeNames));

  server.release();
  for (auto& connection : crowd) EXPECT_TRUE(connection->answer());
}

TEST(ReadLaneFairnessTest, AJobWhoseConnectionClosedWhileItWaitedIsDroppedUnbuilt) {
  ReadLaneServer server;
  // The stranger's address holds its share of the lane, so his next poll waits.
  std::vector<std::unique_ptr<RawConnection>> held;
  for (std::size_t i = 0; i < sandbox::bounds::kMostImReadThreadsEachAddressForFreeNames; ++i) {
    held.push_back(std::make_unique<RawConnection>(server.port(), kStrangerAddress));
    ASSERT_TRUE(held.back()->send(lanePoll("stranger" + std::to_string(i))));
  }
  ASSERT_TRUE(server.waitInside(static_cast<int>(held.size())));
  const std::size_t open = server.openConnections();
  {
    RawConnection gone(server.port(), kStrangerAddress);
    ASSERT_TRUE(gone.send(lanePoll("strangerwaits", "dropped")));
    ASSERT_TRUE(support::pollUntil([&] { return server.openConnections() == open + 1; }));
  }
  // The loop sees him go while his job waits.
  ASSERT_TRUE(support::pollUntil([&] { return server.openConnections() == open; }));

  server.release();
  for (auto& connection : held) ASSERT_TRUE(connection->answer());
  ASSERT_TRUE(support::pollUntil([&] { return server.figures().readsDropped == 1; }))
      << "the job of the closed connection is still waiting to be built";
  EXPECT_EQ(server.builtDropped(), 0);
  // The lane goes on serving.
  RawConnection after(server.port(), kStrangerAddress);
  ASSERT_TRUE(after.send(lanePoll("member")));
  ASSERT_TRUE(after.answer());
  EXPECT_EQ(server.builtDropped(), 0);
}

TEST(ReadLaneFairnessTest, AHeldPollWhosePeerWentIsNoLongerPending) {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<sandbox::HeldAnswer> held;
  sandboxtest::LoopbackLoop served(sandbox::SandboxServer::connectionLimits());
  served.http().Get("/im/events", [&](const httplib::Request&, httplib::Response&) {
    std::lock_guard lock(mutex);
    held = sandbox::holdAnswer();
    changed.notify_all();
  });
  served.serve();
  const std::size_t open = served.openConnections();
  {
    RawConnection peer(served.port());
    ASSERT_TRUE(peer.send(lanePoll("member")));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(support::kForEverSeconds),
                                 [&] { return held.has_value(); }));
    EXPECT_TRUE(held->pending());
  }
  ASSERT_TRUE(support::pollUntil([&] { return served.openConnections() == open; }));
  // Its answer (a picture's, perhaps) is not built for nobody.
  std::lock_guard lock(mutex);
  EXPECT_FALSE(held->pending());
}

// The most a socket's send buffer grows to: what the system may take of an
// answer for a reader that reads nothing (4 MiB unless set otherwise).
std::size_t sendBufferMost() {
  std::ifstream file("/proc/sys/net/ipv4/tcp_wmem");
  std::size_t least = 0, usual = 0, most = 0;
  return file >> least >> usual >> most ? most : std::size_t{4} << 20;
}

TEST(ReadLaneFairnessTest, AStrangersUnreadAnswersHoldOnlyHisAddresssShareOfTheirRoom) {
  // Answers larger than the system takes from the loop: they stay held
  // until their readers read them.
  const std::size_t large = sendBufferMost() + (std::size_t{2} << 20);
  std::atomic<int> built{0};
  auto limits = sandbox::SandboxServer::connectionLimits();
  limits.mostReadAnswerBytes = 4 * large + 4096;
  limits.mostFreeReadAnswerBytes = limits.mostReadAnswerBytes;  // none of them is a member
  limits.mostReadAnswerBytesEachAddress = 2 * large + 4096;     // two of his, not three
  limits.unreadAnswer = 120;
  sandboxtest::LoopbackLoop served(limits);
  served.http().Post("/im/group", [&](const httplib::Request&, httplib::Response& response) {
    ++built;
    response.set_content(std::string(large, 'g'), "application/json");
  });
  served.serve();
  const std::string ask =
      "POST /im/group HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Content-Length: 2\r\n\r\n{}";
  // The stranger reads nothing of what he asks for.
  std::vector<std::unique_ptr<RawConnection>> stranger;
  int busy = 0;
  for (int i = 0; i < 4; ++i) {
    stranger.push_back(std::make_unique<RawConnection>(served.port(), kStrangerAddress, 1));
    ASSERT_TRUE(stranger.back()->send(ask));
    const auto head = stranger.back()->head();
    ASSERT_TRUE(head) << "his ask " << i;
    if (support::headerValue(head->head, "Content-Length") != std::to_string(large)) ++busy;
  }
  EXPECT_EQ(busy, 2);
  // Once his answers held all their share, the next was not even built.
  EXPECT_EQ(built.load(), 3);
  EXPECT_GE(served.answerFigures().readsRefusedFull, 1u);
  // A member elsewhere still has the rest of the room.
  RawConnection member(served.port(), kMemberAddress);
  ASSERT_TRUE(member.send(ask));
  const auto answer = member.answer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body.size(), large);
  // And so does a device behind the stranger's own address that holds no
  // answer: the stranger's unread answers do not refuse his neighbours.
  RawConnection neighbour(served.port(), kStrangerAddress);
  std::string asked = ask;
  asked.insert(asked.find("\r\n") + 2, "Authorization: Bearer neighbour\r\n");
  ASSERT_TRUE(neighbour.send(asked));
  const auto his = neighbour.answer();
  ASSERT_TRUE(his);
  EXPECT_EQ(his->body.size(), large) << his->body;
  EXPECT_EQ(built.load(), 5);
}

}  // namespace
