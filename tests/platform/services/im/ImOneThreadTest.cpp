// The IM service's contract, one thread at a time, checked where it is
// broken: a second thread that calls while another is inside stops the
// program there, naming the class; a call made from inside a call on the
// same thread, and threads one after the other, pass.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>

#include "imcore/ImOneThreadCheck.h"
#include "imcore/ImService.h"

namespace {

using services::ImOneThreadCheck;

// Waits for ever: a thread that keeps what it holds until the program ends.
void waitForEver() {
  std::promise<void> never;
  never.get_future().wait();
}

// `enter` run on a second thread that then stays inside until the program
// ends; returns once `entered` was called there.
void enterOnAnotherThread(const std::function<void(const std::function<void()>& entered)>& enter) {
  std::promise<void> inside;
  auto entered = inside.get_future();
  std::thread([&enter, &inside] { enter([&inside] { inside.set_value(); }); }).detach();
  entered.wait();
}

TEST(ImOneThreadCheckDeathTest, ASecondThreadInsideStopsTheProgramNamingTheClass) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    std::function<void(const ImOneThreadCheck&)> calls;
  };
  const Case cases[] = {
      {"while the first is inside",
       [](const ImOneThreadCheck& check) {
         enterOnAnotherThread([&check](const std::function<void()>& entered) {
           ImOneThreadCheck::Turn turn(check);
           entered();
           waitForEver();
         });
         ImOneThreadCheck::Turn turn(check);
       }},
      {"after a call made from inside the first one ended",
       [](const ImOneThreadCheck& check) {
         ImOneThreadCheck::Turn outer(check);
         { ImOneThreadCheck::Turn inner(check); }
         std::thread([&check] { ImOneThreadCheck::Turn turn(check); }).join();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          ImOneThreadCheck check("Watched");
          c.calls(check);
        },
        "Watched called by a second thread while another is inside it");
  }
}

TEST(ImOneThreadCheckTest, ACallFromInsideACallAndThreadsOneAfterAnotherPass) {
  ImOneThreadCheck check("Watched");
  {
    ImOneThreadCheck::Turn outer(check);
    ImOneThreadCheck::Turn inner(check);
  }
  std::thread([&check] { ImOneThreadCheck::Turn turn(check); }).join();
  ImOneThreadCheck::Turn again(check);
}

// The service takes its turn in its calls: a member's message being queued
// holds one thread inside it, and a second thread's call stops the program.
TEST(ImServiceOneThreadDeathTest, ASecondThreadCallingWhileOneIsInsideStopsTheProgram) {
  if (!HALDREN_IM_CHECKS) GTEST_SKIP() << "checked in debug and sanitized builds only";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        services::ImService service;
        service.registerAccount("ann", "pw1");
        service.registerAccount("ben", "pw1");
        auto message = services::ChatMessage::textMessage("在吗");
        message->messageId = service.newMessageId();
        message->conversationKind = services::kConversationSingle;
        message->targetId = "ben";
        enterOnAnotherThread([&](const std::function<void()>& entered) {
          service.setOnQueued([&](const std::string&) {
            entered();
            waitForEver();
          });
          service.route("ann", *message);
        });
        service.hasAccount("ann");
      },
      "ImService called by a second thread while another is inside it");
}

}  // namespace
