#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Activity.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { loop.useVirtualClock(); }
  void TearDown() override { loop.useRealClock(); }
  sys::RunLoop& loop = sys::RunLoop::main();
};

TEST_F(RunLoopTest, TimersFireInTimeOrderWithPostsBetween) {
  std::vector<std::string> order;
  loop.after(2.0, [&] { order.push_back("b@" + std::to_string(static_cast<int>(loop.now()))); });
  loop.after(1.0, [&] {
    order.push_back("a@" + std::to_string(static_cast<int>(loop.now())));
    loop.post([&] { order.push_back("posted-by-a"); });
  });
  loop.after(1.0, [&] { order.push_back("a2"); });  // same due time: scheduling order
  loop.advance(1.5);
  EXPECT_EQ(order, (std::vector<std::string>{"a@1", "posted-by-a", "a2"}));
  EXPECT_DOUBLE_EQ(loop.now(), 1.5);
  loop.advance(0.5);
  EXPECT_EQ(order.back(), "b@2");
}

TEST_F(RunLoopTest, RepeatingTimerTicksOncePerIntervalAndStopsWhenCancelled) {
  int ticks = 0;
  auto handle = loop.every(1.0, [&] { ++ticks; });
  loop.advance(60);
  EXPECT_EQ(ticks, 60);
  EXPECT_TRUE(handle.active());
  handle.cancel();
  loop.advance(10);
  EXPECT_EQ(ticks, 60);
  EXPECT_FALSE(handle.active());
}

TEST_F(RunLoopTest, TimerCancelledFromItsOwnTickDoesNotRepeat) {
  int ticks = 0;
  sys::TimerHandle handle;
  handle = loop.every(1.0, [&] {
    if (++ticks == 3) handle.cancel();
  });
  loop.advance(10);
  EXPECT_EQ(ticks, 3);
}

TEST_F(RunLoopTest, CancelledOneShotNeverFires) {
  bool fired = false;
  auto h = loop.after(1.0, [&] { fired = true; });
  h.cancel();
  h.cancel();  // idempotent
  loop.advance(5);
  EXPECT_FALSE(fired);
}

TEST_F(RunLoopTest, PostsFromOtherThreadsReachTheMainLoop) {
  std::atomic<int> count{0};
  std::thread::id mainId = std::this_thread::get_id();
  bool allOnMain = true;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        loop.post([&] {
          if (std::this_thread::get_id() != mainId) allOnMain = false;
          ++count;
        });
      }
    });
  }
  EXPECT_TRUE(loop.runUntil([&] { return count == 200; }, 5.0));
  for (auto& t : threads) t.join();
  EXPECT_TRUE(allOnMain);
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterTheRealTimeout) {
  EXPECT_FALSE(loop.runUntil([] { return false; }, 0.05));
}

TEST_F(RunLoopTest, ReleasedObjectLivesUntilTheEndOfTheTurn) {
  auto object = std::make_shared<int>(7);
  std::weak_ptr<int> weak = object;
  bool aliveInside = false;
  loop.turn([&] {
    loop.releaseLater(std::move(object));
    aliveInside = !weak.expired();
  });
  EXPECT_TRUE(aliveInside);
  EXPECT_TRUE(weak.expired());
}

TEST_F(RunLoopTest, ReleaseOutsideATurnHappensAtTheNextTurn) {
  auto object = std::make_shared<int>(1);
  std::weak_ptr<int> weak = object;
  loop.releaseLater(std::move(object));
  EXPECT_FALSE(weak.expired());
  loop.drain();
  EXPECT_TRUE(weak.expired());
}

TEST(RunLoopRealClock, RunStopsAndFiresTimers) {
  auto& loop = sys::RunLoop::main();
  loop.useRealClock();
  int fired = 0;
  loop.after(0.01, [&] { ++fired; });
  loop.after(0.02, [&] { loop.stop(); });
  loop.run();
  EXPECT_EQ(fired, 1);
}

// --- waiting on descriptors ---------------------------------------------------

TEST_F(RunLoopTest, APostFromAnotherThreadWakesTheWaitingLoop) {
  std::atomic<bool> ran{false};
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    loop.post([&] { ran = true; });
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(loop.runUntil([&] { return ran.load(); }, 10));
  other.join();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5);
}

TEST_F(RunLoopTest, AReadyDescriptorRunsItsHandlerOnTheLoop) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::vector<std::string> seen;
  loop.watch(fds[0], sys::RunLoop::ioRead, [&](int fd, unsigned events) {
    char buffer[16];
    const auto n = ::read(fd, buffer, sizeof buffer);
    seen.push_back(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))) +
                   ((events & sys::RunLoop::ioRead) ? " readable" : ""));
  });
  loop.drain();
  EXPECT_TRUE(seen.empty());
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    [[maybe_unused]] auto n = ::write(fds[1], "abc", 3);
  });
  EXPECT_TRUE(loop.runUntil([&] { return !seen.empty(); }, 10));
  writer.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"abc readable"}));
  // reset() keeps descriptors (they belong to their owners, not to a test).
  loop.reset();
  EXPECT_TRUE(loop.isWatching(fds[0]));
  loop.unwatch(fds[0]);
  [[maybe_unused]] auto n = ::write(fds[1], "x", 1);
  loop.drain();
  EXPECT_EQ(seen.size(), 1u);
  ::close(fds[0]);
  ::close(fds[1]);
}

// What a descriptor's handler posts runs before the descriptors are polled
// again: an answer's handling is not put behind what came meanwhile.
TEST_F(RunLoopTest, WhatAHandlerPostsRunsBeforeTheNextReadyDescriptor) {
  int first[2];
  int second[2];
  ASSERT_EQ(::pipe(first), 0);
  ASSERT_EQ(::pipe(second), 0);
  std::vector<std::string> order;
  auto readAll = [](int fd) {
    char buffer[16];
    [[maybe_unused]] auto n = ::read(fd, buffer, sizeof buffer);
  };
  loop.watch(first[0], sys::RunLoop::ioRead, [&](int fd, unsigned) {
    readAll(fd);
    order.push_back("first");
    // The second descriptor is ready before the loop looks again.
    [[maybe_unused]] auto n = ::write(second[1], "b", 1);
    loop.post([&] { order.push_back("posted by first"); });
  });
  loop.watch(second[0], sys::RunLoop::ioRead, [&](int fd, unsigned) {
    readAll(fd);
    order.push_back("second");
  });
  // Written from a posted task: the loop finds it ready when it goes to wait.
  loop.post([&] { [[maybe_unused]] auto n = ::write(first[1], "a", 1); });
  EXPECT_TRUE(loop.runUntil([&] { return order.size() == 3; }, 10));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "posted by first", "second"}));
  for (int fd : {first[0], second[0]}) loop.unwatch(fd);
  for (int fd : {first[0], first[1], second[0], second[1]}) ::close(fd);
}

TEST_F(RunLoopTest, RealTimeTimersRunOnTheVirtualClockWithoutAdvance) {
  bool fired = false;
  bool cancelledFired = false;
  loop.afterRealTime(0.05, [&] { fired = true; });
  loop.afterRealTime(0.01, [&] { cancelledFired = true; }).cancel();
  loop.after(0.01, [] {});  // a virtual timer does not wake the wait
  EXPECT_TRUE(loop.runUntil([&] { return fired; }, 5));
  EXPECT_FALSE(cancelledFired);
  EXPECT_EQ(loop.now(), 0);
}

// drain() waits for what a thread of ours has promised to post, so a test
// that drains sees the thread's work done; a promise dropped unkept ends the
// wait. The threads act only once drain() has begun (it runs the post that
// lets them go).
TEST_F(RunLoopTest, DrainWaitsForAPromisedPost) {
  std::vector<int> order;
  std::atomic<bool> draining{false};
  auto letGoOnceDraining = [&] { loop.post([&] { draining = true; }); };
  auto awaitDrain = [&] {
    while (!draining.load()) std::this_thread::yield();
  };

  letGoOnceDraining();
  std::thread worker([&, promise = loop.promisePost()]() mutable {
    awaitDrain();
    loop.post([&] { order.push_back(1); });
    promise.post([&] { order.push_back(2); });
  });
  loop.drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  worker.join();

  draining = false;
  letGoOnceDraining();
  std::thread dropper([&, promise = loop.promisePost()]() mutable {
    awaitDrain();
    auto withdrawn = std::move(promise);
  });
  loop.drain();  // returns once the promise is withdrawn
  dropper.join();
  loop.drain();
  EXPECT_EQ(order.size(), 2u);
}

}  // namespace

namespace {

// An action's activity follows the work it causes through posts and
// timers, counts what is held under it, and stays off work of other
// threads and of other actions.
TEST_F(RunLoopTest, AnActivityFollowsTheWorkItsActionCauses) {
  auto action = std::make_shared<sys::Activity>();
  auto other = std::make_shared<sys::Activity>();
  std::vector<std::string> seen;
  auto note = [&](const std::string& what) {
    const auto current = sys::Activity::current();
    seen.push_back(what + (current == action ? ":action" : current == other ? ":other" : ":none"));
  };
  std::shared_ptr<void> held;
  {
    sys::Activity::Scope scope(action);
    loop.post([&] {
      note("posted");
      // A timer set by posted work is the action's too, as is what it holds.
      loop.after(1, [&] {
        note("timer");
        held = action->hold();
      });
    });
    {
      sys::Activity::Scope inner(other);
      loop.post([&] { note("other's"); });
    }
    std::thread([&] { loop.post([&] { note("thread's"); }); }).join();
  }
  EXPECT_EQ(sys::Activity::current(), nullptr);
  loop.post([&] { note("after"); });
  loop.drain();
  loop.advance(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"posted:action", "other's:other", "thread's:none",
                                            "after:none", "timer:action"}));
  EXPECT_EQ(action->outstanding(), 1u);
  EXPECT_EQ(other->outstanding(), 0u);
  held.reset();
  EXPECT_EQ(action->outstanding(), 0u);
}

// A task posted under an action is the action's work until it has run, or
// until it is dropped unrun: an exchange's completion that hands its answer on
// to a later turn leaves no turn in which the action looks done. Timers are
// not counted (the front end knows them by their due time), nor is work
// posted outside the action.
TEST_F(RunLoopTest, APostedTaskIsItsActionsWorkUntilItHasRun) {
  auto action = std::make_shared<sys::Activity>();
  std::vector<std::size_t> seenWhileRunning;
  {
    sys::Activity::Scope scope(action);
    std::shared_ptr<void> exchange = action->hold();
    // The exchange ends, handing its answer on to the next turn.
    loop.post([&] { seenWhileRunning.push_back(action->outstanding()); });
    exchange.reset();
    EXPECT_EQ(action->outstanding(), 1u);
    loop.after(5, [] {});
  }
  loop.post([] {});
  EXPECT_EQ(action->outstanding(), 1u);
  loop.drain();
  EXPECT_EQ(seenWhileRunning, std::vector<std::size_t>{1u});
  EXPECT_EQ(action->outstanding(), 0u);

  {
    sys::Activity::Scope scope(action);
    loop.post([] {});
  }
  EXPECT_EQ(action->outstanding(), 1u);
  loop.reset();  // dropped unrun
  EXPECT_EQ(action->outstanding(), 0u);
}

// The first one-shot timer an action set, not yet fired or cancelled, is
// known by its due time; repeating timers and other actions' are not its.
TEST_F(RunLoopTest, AnActionsNextOneShotTimerIsKnown) {
  auto action = std::make_shared<sys::Activity>();
  auto other = std::make_shared<sys::Activity>();
  EXPECT_EQ(loop.nextTimerOf(*action), std::nullopt);
  sys::TimerHandle cancelled;
  {
    sys::Activity::Scope scope(action);
    loop.every(0.1, [] {});
    cancelled = loop.after(0.2, [] {});
    loop.after(0.5, [] {});
    loop.after(0.9, [] {});
  }
  {
    sys::Activity::Scope scope(other);
    loop.after(0.3, [] {});
  }
  cancelled.cancel();
  EXPECT_EQ(loop.nextTimerOf(*action), 0.5);
  EXPECT_EQ(loop.nextTimerOf(*other), 0.3);
  loop.advance(0.6);
  EXPECT_EQ(loop.nextTimerOf(*action), 0.9);
  loop.advance(0.5);
  EXPECT_EQ(loop.nextTimerOf(*action), std::nullopt);
  loop.reset();
}

}  // namespace
