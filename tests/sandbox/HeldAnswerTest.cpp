// A held request answered later from another thread: the answer is written
// to the socket by the thread that sends it, whatever its size, and the
// connection then serves the peer's next request; an answer for a peer that
// went reaches nobody, not even a connection that took its place.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "LoopbackLoop.h"
#include "serving/ConnectionLoop.h"
#include "support/foundation/Waits.h"
#include "support/net/LoopbackServer.h"
#include "support/net/RawAnswer.h"

namespace {

// A loop serving two routes on loopback: /hold/<name> holds its request
// (answered by the test through held()), /plain answers at once.
class HeldServer {
 public:
  HeldServer() {
    served_.http().Get("/hold/([a-z]+)",
                       [this](const httplib::Request& request, httplib::Response&) {
                         sandbox::HeldAnswer answer = sandbox::holdAnswer();
                         std::lock_guard lock(mutex_);
                         held_[request.matches[1].str()] = answer;
                         changed_.notify_all();
                       });
    served_.http().Get("/plain", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("plain", "text/plain");
    });
    served_.serve();
  }
  int port() const { return served_.port(); }
  // The held answer of /hold/<name>, once its request is held.
  std::optional<sandbox::HeldAnswer> held(const std::string& name) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return held_.count(name); }))
      return std::nullopt;
    return held_[name];
  }
  std::size_t open() const { return served_.openConnections(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, sandbox::HeldAnswer> held_;
  sandboxtest::LoopbackLoop served_{sandbox::ConnectionLimits{}};
};

// A peer on loopback that reads the body of each answer in turn (nothing
// when none came whole within 20 s).
class Peer : public support::RawConnection {
 public:
  using RawConnection::RawConnection;
  std::optional<std::string> answer() {
    auto answer = RawConnection::answer();
    if (!answer) return std::nullopt;
    return std::move(answer->body);
  }
};

std::string get(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: loopback\r\n\r\n";
}

TEST(HeldAnswerTest, AnAnswerOfAnySizeReachesThePeerAndTheConnectionServesItsNextRequest) {
  HeldServer server;
  // A few bytes, and more than the socket takes at once (the loop writes
  // the rest).
  for (const std::size_t size : {std::size_t(5), std::size_t(12) << 20}) {
    Peer peer(server.port());
    ASSERT_TRUE(peer.connected());
    const std::string name = size < 100 ? "small" : "large";
    ASSERT_TRUE(peer.send(get("/hold/" + name)));
    auto held = server.held(name);
    ASSERT_TRUE(held) << name;
    std::string body(size, 'x');
    body.front() = '<';
    body.back() = '>';
    std::thread answering([&] { held->send(200, "text/plain", body); });
    const auto got = peer.answer();
    answering.join();
    ASSERT_TRUE(got) << name;
    EXPECT_EQ(*got, body) << name;
    EXPECT_FALSE(held->pending());

    ASSERT_TRUE(peer.send(get("/plain")));
    EXPECT_EQ(peer.answer(), "plain") << name;
  }
}

TEST(HeldAnswerTest, ARequestSentBehindAHeldOneIsAnsweredAfterIt) {
  HeldServer server;
  struct Case {
    const char* what;
    bool together;  // both requests in one write, before the first is held
  };
  for (const Case& c : {Case{"together", true}, Case{"while held", false}}) {
    Peer peer(server.port());
    ASSERT_TRUE(peer.connected());
    const std::string name = c.together ? "together" : "apart";
    if (c.together) {
      ASSERT_TRUE(peer.send(get("/hold/" + name) + get("/plain")));
    } else {
      ASSERT_TRUE(peer.send(get("/hold/" + name)));
    }
    auto held = server.held(name);
    ASSERT_TRUE(held) << c.what;
    if (!c.together) {
      ASSERT_TRUE(peer.send(get("/plain")));
    }
    held->send(200, "text/plain", "held");
    EXPECT_EQ(peer.answer(), "held") << c.what;
    EXPECT_EQ(peer.answer(), "plain") << c.what;
  }
}

TEST(HeldAnswerTest, AnAnswerForAPeerThatWentReachesNoConnectionAfterIt) {
  HeldServer server;
  auto gone = std::make_unique<Peer>(server.port());
  ASSERT_TRUE(gone->connected());
  ASSERT_TRUE(gone->send(get("/hold/gone")));
  auto held = server.held("gone");
  ASSERT_TRUE(held);
  gone.reset();
  // Once the loop has closed its side, a new connection may take its
  // descriptor.
  support::pollUntil([&] { return server.open() == 0; });
  ASSERT_EQ(server.open(), 0u);
  Peer next(server.port());
  ASSERT_TRUE(next.connected());
  ASSERT_TRUE(next.send(get("/hold/next")));
  auto nexts = server.held("next");
  ASSERT_TRUE(nexts);

  held->send(200, "text/plain", "for the one who went");
  nexts->send(200, "text/plain", "for the next");
  EXPECT_EQ(next.answer(), "for the next");
}

}  // namespace
