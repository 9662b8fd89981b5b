#pragma once
// The one main loop. Every screen, timer and callback runs on it; other
// threads only post to it. The clock is real time in the app and a virtual
// clock in tests, which a test moves forward with advance().
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sys {

using Task = std::function<void()>;

// Handle of a scheduled timer. Cancelling is idempotent; a handle that is
// dropped does not cancel its timer.
class TimerHandle {
 public:
  TimerHandle() = default;
  void cancel();
  bool active() const;  // scheduled and neither cancelled nor (one-shot) fired

 private:
  friend class RunLoop;
  struct State;
  explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class RunLoop {
 public:
  static RunLoop& main();

  // Thread-safe: queues a task to run on the main loop in its own turn.
  void post(Task task);

  // Main thread only. A one-shot timer after `seconds`, or a repeating one
  // every `seconds`.
  TimerHandle after(double seconds, Task task);
  TimerHandle every(double seconds, Task task);

  // Seconds on the loop's clock (virtual or real, since the clock was set).
  double now() const;

  // Tests: switch to a virtual clock standing at 0 and drop every pending
  // task and timer. The app uses the real clock (the default).
  void useVirtualClock();
  void useRealClock();
  bool isVirtual() const { return virtual_; }

  // Virtual clock: moves time forward by `seconds`, firing due timers in time
  // order and running posted tasks before and between them.
  void advance(double seconds);

  // Runs posted tasks and due timers until `condition` holds or `realTimeout`
  // seconds of real time pass; for work that arrives from other threads.
  // Returns whether the condition held.
  bool runUntil(const std::function<bool()>& condition, double realTimeout = 5.0);

  // Runs every task posted so far (and those they post) without moving the clock.
  void drain();

  // Runs `task` as one loop turn: objects released with releaseLater() during
  // it are dropped when it returns. Driver actions run through this.
  void turn(const Task& task);

  // Keeps `object` alive until the end of the current loop turn (or of the
  // next turn when called outside one).
  void releaseLater(std::shared_ptr<void> object);

  // The app's loop: runs until stop() on the real clock.
  void run();
  void stop();

  // Drops everything pending (tests between cases).
  void reset();

 private:
  RunLoop();
  struct Timer {
    double due;
    std::uint64_t seq;
    double interval;  // 0 for one-shot
    Task task;
    std::shared_ptr<TimerHandle::State> state;
  };
  TimerHandle schedule(double delay, double interval, Task task);
  bool runOnePosted();
  bool fireNextTimerDueBy(double limit);
  void endTurn();
  double realNow() const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> posted_;
  std::multimap<std::pair<double, std::uint64_t>, Timer> timers_;
  std::uint64_t seq_ = 0;
  bool virtual_ = false;
  double virtualNow_ = 0;
  std::chrono::steady_clock::time_point realStart_;
  int turnDepth_ = 0;
  std::vector<std::shared_ptr<void>> released_;
  bool stopped_ = false;
};

}  // namespace sys
