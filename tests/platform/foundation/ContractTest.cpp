// The contract checks: a broken contract stops the program at the call that
// breaks it (only where checks are on: the sanitized and Debug builds), and
// code that keeps it runs on, in every build.
#include "platform/foundation/Contract.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {

// The death tests start threads: each runs in a fresh run of the program
// (the "threadsafe" style), never in a fork of one whose threads it copies.
#define SKIP_UNLESS_CHECKED()                                                    \
  do {                                                                           \
    if (!sys::kContractsChecked) GTEST_SKIP() << "contract checks are off here"; \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                              \
  } while (false)

// Runs `work` on a thread of its own and waits for it.
template <class Work>
void onAnotherThread(Work work) {
  std::thread thread(work);
  thread.join();
}

TEST(ContractDeathTest, ABrokenConditionStopsWithWhatBrokeAndWhere) {
  SKIP_UNLESS_CHECKED();
  const int count = 0;
  EXPECT_DEATH(HALDREN_EXPECT(count > 0, "a count above zero"),
               "contract broken: a count above zero \\(count > 0\\) at .*ContractTest.cpp:[0-9]+");
}

TEST(ContractDeathTest, TheLoopsOwnWorkFromAnotherThreadStops) {
  SKIP_UNLESS_CHECKED();
  auto& loop = sys::RunLoop::main();
  loop.drain();  // this thread runs the loop
  EXPECT_DEATH(onAnotherThread([&] { loop.afterRealTime(60, [] {}); }),
               "RunLoop::afterRealTime on the loop's thread");
  EXPECT_DEATH(onAnotherThread([&] { loop.after(60, [] {}); }),
               "RunLoop::after and every on the loop's thread");
}

TEST(ContractDeathTest, ASecondThreadInsideStops) {
  SKIP_UNLESS_CHECKED();
  EXPECT_DEATH(
      {
        sys::OneThreadAtATime checker;
        std::atomic<bool> entered{false};
        std::atomic<bool> leave{false};
        std::thread first([&] {
          sys::OneThreadAtATime::Inside inside(checker, "the first");
          entered = true;
          while (!leave) std::this_thread::yield();
        });
        while (!entered) std::this_thread::yield();
        { sys::OneThreadAtATime::Inside inside(checker, "a store of one thread at a time"); }
        leave = true;
        first.join();
      },
      "contract broken: a store of one thread at a time \\(one thread at a time: another thread "
      "is inside\\) at .*ContractTest.cpp");
}

TEST(ContractDeathTest, LoggingFromTheEchoSinkStops) {
  SKIP_UNLESS_CHECKED();
  // The sink runs with the log's lock held: without the check it would wait
  // for that lock for ever, so the alarm ends it (and the test fails on its
  // message) long before any machine takes that long.
  EXPECT_DEATH(
      {
        alarm(60);
        sys::Log::setEchoSink([](const std::string& line) { sys::Log::write("echoed " + line); });
        sys::Log::setEcho(true);
        sys::Log::write("a line");
      },
      "Log::write not from the echo sink");
}

TEST(Contract, AConditionIsEvaluatedOnlyWhereChecksAreOn) {
  int evaluated = 0;
  HALDREN_EXPECT(++evaluated == 1, "evaluated once");
  EXPECT_EQ(evaluated, sys::kContractsChecked ? 1 : 0);
}

TEST(Contract, OneThreadEnteringAgainAndThreadsTakingTurnsKeepTheContract) {
  sys::OneThreadAtATime checker;
  {
    sys::OneThreadAtATime::Inside outer(checker, "outer");
    sys::OneThreadAtATime::Inside inner(checker, "inner");
    EXPECT_TRUE(checker.insideHere());
  }
  for (int turn = 0; turn < 2; ++turn) {
    onAnotherThread([&] {
      sys::OneThreadAtATime::Inside inside(checker, "a turn");
      EXPECT_TRUE(checker.insideHere());
    });
  }
  sys::OneThreadAtATime::Inside last(checker, "the last turn");
  EXPECT_TRUE(checker.insideHere());
}

}  // namespace

#undef SKIP_UNLESS_CHECKED
