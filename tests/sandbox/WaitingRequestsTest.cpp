// What waits for the lanes the IM server's askers share is bounded in bytes:
// each IM call's body to what the call can carry, and each asker's requests
// waiting for a thread (his session's, his address's, free names' and all
// together), past which he is answered busy before his body is read.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Bounds.h"
#include "LoopbackLoop.h"
#include "SandboxServer.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/JsonText.h"
#include "serving/WorkLanes.h"
#include "support/foundation/Waits.h"
#include "support/net/RawAnswer.h"

namespace {

using support::RawConnection;

std::string callHead(const std::string& call, std::size_t length, const std::string& session) {
  std::string head = "POST /im/" + call + " HTTP/1.1\r\nHost: x\r\n";
  if (!session.empty()) head += "Authorization: Bearer " + session + "\r\n";
  return head + "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) +
         "\r\n\r\n";
}

bool isImBusyAnswer(const support::RawAnswer& answer) {
  const auto body = sys::JsonText::read(answer.body);
  return answer.status == 200 && body && body->contains("error") &&
         (*body)["error"].value("code", 0) == 898030;
}

TEST(WaitingRequestsTest, AnImCallsBodyIsBoundedToWhatTheCallCarriesAndRefusedUnreadPastIt) {
  sandboxtest::LoopbackLoop served(sandbox::SandboxServer::connectionLimits());
  served.http().Post("/im/([A-Za-z]+)",
                     [](const httplib::Request& request, httplib::Response& response) {
                       response.set_content(std::to_string(request.body.size()), "text/plain");
                     });
  served.serve();
  const std::string avatar =
      crypto::base64Encode(std::string(sandbox::bounds::kMostImAvatarBytes, 'a'));
  const std::string avatarChange = R"({"change":{"field":"avatar","data":")" + avatar + R"("}})";
  struct Case {
    const char* what;
    std::string call;
    std::size_t length;  // declared
    bool taken;          // else refused 413 on its head alone
  };
  const std::vector<Case> cases = {
      {"a profile read of megabytes", "user", 8 << 20, false},
      {"a login of a megabyte", "login", 1 << 20, false},
      {"a poll's call of a few kilobytes", "user", 2048, true},
      {"a group's names past what a group takes", "addMembers", 1 << 20, false},
      {"an avatar at its bound, in Base64", "profile", avatarChange.size(), true},
      {"a profile change past an avatar", "profile", 4 << 20, false},
      {"a picture at the body bound", "send", sandbox::bounds::kMostRequestBodyBytes, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection asker(served.port());
    ASSERT_TRUE(asker.send(callHead(c.call, c.length, "member")));
    if (c.taken) {
      const std::string body =
          c.call == "profile" ? avatarChange : std::string(c.length, c.call == "send" ? 's' : ' ');
      ASSERT_TRUE(asker.send(body));
    }
    const auto answer = asker.answer();
    ASSERT_TRUE(answer) << "no answer";
    if (c.taken) {
      EXPECT_EQ(answer->status, 200);
      EXPECT_EQ(answer->body, std::to_string(c.length));
    } else {
      EXPECT_EQ(answer->status, 413);
      EXPECT_TRUE(asker.untilClosed().empty());
    }
  }
}

// Requests of 64 KiB to an IM call (a group's change of many names) whose
// handler holds the stranger's until released, with the waiting bytes' shares a few such requests.
constexpr std::size_t kBody = 64 << 10;
constexpr std::size_t kHeadRoom = 1024;  // more than a head takes

class WaitingBytesServer {
 public:
  WaitingBytesServer() {
    served_.http().Post(
        "/im/addMembers", [this](const httplib::Request& request, httplib::Response& response) {
          if (request.get_header_value("Authorization").rfind("Bearer stranger", 0) == 0)
            gate_.hold();
          response.set_content("{}", "application/json");
        });
    served_.serve();
  }
  ~WaitingBytesServer() { gate_.release(); }
  int port() const { return served_.port(); }
  bool waitInside(int count) { return gate_.waitInside(count); }
  void release() { gate_.release(); }
  sandbox::AnswerFigures figures() const { return served_.answerFigures(); }

  static constexpr std::size_t kEachSession = 3 * (kBody + kHeadRoom);
  static constexpr std::size_t kEachAddress = 5 * (kBody + kHeadRoom);

 private:
  static sandbox::ConnectionLimits limits() {
    auto limits = sandbox::SandboxServer::connectionLimits();
    limits.mostWaitingBytesEachSession = kEachSession;
    limits.mostWaitingBytesEachAddress = kEachAddress;
    return limits;
  }
  sandboxtest::HandlerGate gate_;
  sandboxtest::LoopbackLoop served_{limits()};
};

TEST(WaitingRequestsTest, PastHisShareOfTheBytesWaitingAnAskerIsAnsweredBusyBeforeHisBodyIsRead) {
  using sandbox::bounds::kMostImReadThreadsEachAddressForFreeNames;
  struct Case {
    const char* what;
    bool sessionEach;     // a session each, or one for all
    std::size_t waiting;  // of his requests wait, past those that run
  };
  const std::vector<Case> cases = {
      {"one session", false, 3},
      {"a session each from one address", true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WaitingBytesServer server;
    const std::string body(kBody, ' ');
    auto sessionOf = [&](std::size_t i) {
      return c.sessionEach ? "stranger" + std::to_string(i) : std::string("stranger");
    };
    std::vector<std::unique_ptr<RawConnection>> taken;
    const std::size_t running = kMostImReadThreadsEachAddressForFreeNames;
    for (std::size_t i = 0; i < running + c.waiting; ++i) {
      taken.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.2"));
      ASSERT_TRUE(taken.back()->send(callHead("addMembers", kBody, sessionOf(i)) + body));
      if (i + 1 == running) {
        ASSERT_TRUE(server.waitInside(static_cast<int>(running)));
      }
    }
    ASSERT_TRUE(support::pollUntil(
        [&] { return server.figures().waitingRequestBytes >= c.waiting * kBody; }));
    // His next declares its body and sends none of it: it is answered busy
    // at once, and its connection closed.
    RawConnection past(server.port(), "127.0.0.2");
    ASSERT_TRUE(past.send(callHead("addMembers", kBody, sessionOf(running + c.waiting))));
    const auto busy = past.answer();
    ASSERT_TRUE(busy) << "his request waited for its body";
    EXPECT_TRUE(isImBusyAnswer(*busy)) << busy->body;
    EXPECT_EQ(server.figures().requestsRefusedWaiting, 1u);
    // Another address's asker has shares of his own.
    RawConnection other(server.port(), "127.0.0.3");
    ASSERT_TRUE(other.send(callHead("addMembers", kBody, "neighbour") + body));
    const auto his = other.answer();
    ASSERT_TRUE(his);
    EXPECT_EQ(his->body, "{}");

    server.release();
    for (auto& connection : taken) {
      const auto answer = connection->answer();
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->body, "{}");
    }
    ASSERT_TRUE(support::pollUntil([&] { return server.figures().waitingRequestBytes == 0; }));
  }
}

TEST(WaitingRequestsTest, FreeNamesWaitingBytesLeaveTheMembersTheirShare) {
  sandbox::WorkLanes::Sizes sizes;
  sizes.waitingBytes.eachSession = 100;
  sizes.waitingBytes.eachAddress = 200;
  sizes.waitingBytes.freeNames = 400;
  sizes.waitingBytes.all = 500;
  sandbox::WorkLanes lanes(sizes, [](sandbox::LaneJob&, sandbox::WorkLanes::Kind) {});
  // A stranger's free names on many addresses, each within its own shares.
  std::size_t admitted = 0;
  for (int i = 0; i < 10; ++i) {
    const sandbox::Asker free{"127.0.0." + std::to_string(10 + i),
                              "Bearer free" + std::to_string(i), "", false};
    if (lanes.admit(free, 100)) admitted += 100;
  }
  EXPECT_EQ(admitted, 400u);
  const sandbox::Asker member{"127.0.0.1", "Bearer member", "HDQ10001", true};
  EXPECT_TRUE(lanes.admit(member, 100));
  EXPECT_FALSE(lanes.admit(member, 1)) << "past his session's share";
  const sandbox::Asker another{"127.0.0.1", "Bearer another", "HDQ10002", true};
  EXPECT_FALSE(lanes.admit(another, 1)) << "past all the bytes waiting";
  lanes.release(member, 100);
  EXPECT_TRUE(lanes.admit(another, 100));
  EXPECT_EQ(lanes.waitingBytes(), 500u);
}

}  // namespace
