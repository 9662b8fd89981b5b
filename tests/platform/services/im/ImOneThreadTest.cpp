// The IM service's contract, one thread at a time, checked where it is
// broken: a second thread that calls while another is inside stops the
// program there, naming the class. (The checker itself is the foundation's,
// tested with the other contract checks.)
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/foundation/Contract.h"
#include "platform/imcore/ImService.h"

namespace {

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

// The service takes its turn in its calls: a member's message being queued
// holds one thread inside it, and a second thread's call stops the program.
TEST(ImServiceOneThreadDeathTest, ASecondThreadCallingWhileOneIsInsideStopsTheProgram) {
  if (!sys::kContractsChecked) GTEST_SKIP() << "checked in debug and sanitized builds only";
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
      "contract broken: ImService \\(one thread at a time: another thread is inside\\)");
}

}  // namespace
