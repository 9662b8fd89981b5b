#pragma once
// The one main loop. Every screen, timer and callback runs on it; other
// threads only post to it. The clock is real time in the app and a virtual
// clock in tests, which a test moves forward with advance().
//
// Waiting. When there is nothing to do the loop sleeps in one poll() on its
// own wake-up descriptor (an eventfd that post() from another thread, and
// stop(), write to) and on the descriptors watched with watch() (the HTTP
// client's sockets), until the next timer is due. A ready descriptor's
// handler runs on the loop as a turn of its own. Timers made with
// afterRealTime() run on the real clock whatever the loop's clock is (the
// time-outs of I/O, which must pass in tests too without advance()).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sys {

class Activity;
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
  // Posted under an activity, it runs under it and counts as its work until
  // it has run.
  void post(Task task);

  // A post that a thread of our own promises to make when its work is done:
  // drain() (and so advance() and runUntil()) waits for every promised post,
  // so work handed to such a thread is as deterministic in tests as posted
  // work; run() does not wait, it runs the task when it comes. Movable; a
  // promise dropped without posting is withdrawn.
  class PostPromise {
   public:
    PostPromise() = default;
    PostPromise(PostPromise&& other) noexcept;
    PostPromise& operator=(PostPromise&& other) noexcept;
    PostPromise(const PostPromise&) = delete;
    PostPromise& operator=(const PostPromise&) = delete;
    ~PostPromise();
    // Thread-safe, once: queues `task` and keeps the promise.
    void post(Task task);

   private:
    friend class RunLoop;
    explicit PostPromise(RunLoop* loop) : loop_(loop) {}
    RunLoop* loop_ = nullptr;
  };
  // Main thread or any: a promise of one post.
  PostPromise promisePost();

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
  // seconds of real time pass; for work that arrives from other threads. The
  // condition is looked at again every few milliseconds, so it may watch state
  // that another thread changes without posting here.
  // Returns whether the condition held.
  bool runUntil(const std::function<bool()>& condition, double realTimeout = 5.0);

  // Runs every task posted so far (and those they post) without moving the clock.
  void drain();
  // Whether a posted task waits to run (tests: whether work is left that
  // drain() would do).
  bool hasPosted() const;
  // When the first one-shot timer set under `activity` (and neither fired
  // nor cancelled) is due on the loop's clock; none when there is none. What
  // an action set to finish shortly (a list scrolled into place a moment
  // after it shows), which the front end waits for before it prints.
  std::optional<double> nextTimerOf(const Activity& activity) const;

  // Main thread only. Watches `fd` for the given events (ioRead, ioWrite);
  // `handler(fd, readyEvents)` runs on the loop when it is ready (ioError
  // added on an error or hang-up). Watching a watched descriptor again
  // replaces its events and handler. Not dropped by reset().
  enum IoEvent : unsigned { ioRead = 1, ioWrite = 2, ioError = 4 };
  using IoHandler = std::function<void(int fd, unsigned events)>;
  void watch(int fd, unsigned events, IoHandler handler);
  void unwatch(int fd);
  bool isWatching(int fd) const { return watches_.count(fd) != 0; }

  // Main thread only. A one-shot timer on the real clock, even while the loop
  // runs on the virtual clock; run by drain(), runUntil() and run() once due.
  // Not dropped by reset().
  TimerHandle afterRealTime(double seconds, Task task);

  // Whether the caller is the thread that runs the loop.
  bool isLoopThread() const { return std::this_thread::get_id() == loopThread_.load(); }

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
    std::weak_ptr<Activity> activity;  // a one-shot timer's, when set under one
  };
  TimerHandle schedule(double delay, double interval, Task task);
  bool runOnePosted();
  // drain() without waiting for promised posts.
  void drainReady();
  // Keeps (with `task`) or withdraws one promise.
  void keepPromise(std::optional<Task> task);
  bool fireNextTimerDueBy(double limit);
  void endTurn();
  double realNow() const;
  void claimThread() { loopThread_.store(std::this_thread::get_id()); }
  // Writes the wake-up descriptor when the loop sleeps (call without mutex_).
  void wakeIfWaiting(bool waiting);
  // Sleeps until a post, a ready descriptor, a due real-time timer or
  // `until` (real time; none: without limit), or (untilStopped) stop(); runs
  // the handlers of the ready descriptors.
  void waitForWork(std::optional<std::chrono::steady_clock::time_point> until, bool untilStopped);
  // One poll of the wake-up and watched descriptors; runs the ready
  // handlers. No timeout waits without limit.
  bool pollDescriptors(std::optional<std::chrono::steady_clock::duration> timeout);
  bool fireDueRealTimers();
  std::optional<std::chrono::steady_clock::time_point> nextRealTimerDue();
  std::optional<std::chrono::steady_clock::time_point> nextLoopTimerDueLocked() const;

  struct Watch {
    unsigned events = 0;
    IoHandler handler;
  };
  struct RealTimer {
    Task task;
    std::shared_ptr<TimerHandle::State> state;
  };

  int wakeFd_ = -1;
  bool waiting_ = false;     // guarded by mutex_: the loop sleeps in poll()
  bool justPolled_ = false;  // main thread only: a wait polled the descriptors last
  std::atomic<std::thread::id> loopThread_;
  std::map<int, Watch> watches_;  // main thread only
  std::multimap<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>, RealTimer>
      realTimers_;  // main thread only
  std::uint64_t realSeq_ = 0;

  mutable std::mutex mutex_;
  std::deque<Task> posted_;
  std::multimap<std::pair<double, std::uint64_t>, Timer> timers_;
  std::uint64_t seq_ = 0;
  bool virtual_ = false;
  double virtualNow_ = 0;
  std::chrono::steady_clock::time_point realStart_;
  int turnDepth_ = 0;
  std::vector<std::shared_ptr<void>> released_;
  bool stopped_ = false;
  int promised_ = 0;  // guarded by mutex_: posts promised and not yet made
};

}  // namespace sys
