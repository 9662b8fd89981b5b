#include "platform/foundation/RunLoop.h"

#include <algorithm>

namespace sys {

struct TimerHandle::State {
  bool cancelled = false;
  bool finished = false;
};

void TimerHandle::cancel() {
  if (state_) state_->cancelled = true;
}

bool TimerHandle::active() const {
  return state_ && !state_->cancelled && !state_->finished;
}

namespace {
// Tolerance for due times built by repeated addition of an interval.
constexpr double kEpsilon = 1e-9;
}  // namespace

RunLoop::RunLoop() : realStart_(std::chrono::steady_clock::now()) {}

RunLoop& RunLoop::main() {
  // Never destroyed: objects dying at process exit may still post or release.
  static auto* loop = new RunLoop();
  return *loop;
}

void RunLoop::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
  }
  wake_.notify_all();
}

TimerHandle RunLoop::after(double seconds, Task task) {
  return schedule(seconds, 0, std::move(task));
}

TimerHandle RunLoop::every(double seconds, Task task) {
  return schedule(seconds, std::max(seconds, 1e-3), std::move(task));
}

TimerHandle RunLoop::schedule(double delay, double interval, Task task) {
  auto state = std::make_shared<TimerHandle::State>();
  {
    std::lock_guard lock(mutex_);
    double due = now() + std::max(0.0, delay);
    std::uint64_t seq = ++seq_;
    timers_.emplace(std::make_pair(due, seq), Timer{due, seq, interval, std::move(task), state});
  }
  wake_.notify_all();
  return TimerHandle(state);
}

double RunLoop::realNow() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart_).count();
}

double RunLoop::now() const {
  return virtual_ ? virtualNow_ : realNow();
}

void RunLoop::reset() {
  std::deque<Task> posted;
  std::multimap<std::pair<double, std::uint64_t>, Timer> timers;
  std::vector<std::shared_ptr<void>> released;
  {
    std::lock_guard lock(mutex_);
    posted.swap(posted_);
    timers.swap(timers_);
    released.swap(released_);
    stopped_ = false;
  }
  // Dropped outside the lock: destructors may post or schedule.
}

void RunLoop::useVirtualClock() {
  reset();
  virtual_ = true;
  virtualNow_ = 0;
}

void RunLoop::useRealClock() {
  reset();
  virtual_ = false;
  realStart_ = std::chrono::steady_clock::now();
}

void RunLoop::turn(const Task& task) {
  struct Depth {
    RunLoop& loop;
    explicit Depth(RunLoop& l) : loop(l) { ++loop.turnDepth_; }
    ~Depth() {
      if (--loop.turnDepth_ == 0) loop.endTurn();
    }
  } depth(*this);
  if (task) task();
}

void RunLoop::endTurn() {
  // Released objects may release more while they die; keep going until none is left.
  while (true) {
    std::vector<std::shared_ptr<void>> released;
    {
      std::lock_guard lock(mutex_);
      if (released_.empty()) return;
      released.swap(released_);
    }
    ++turnDepth_;
    released.clear();
    --turnDepth_;
  }
}

void RunLoop::releaseLater(std::shared_ptr<void> object) {
  bool outsideTurn;
  {
    std::lock_guard lock(mutex_);
    released_.push_back(std::move(object));
    outsideTurn = turnDepth_ == 0;
  }
  if (outsideTurn) post([] {});
}

bool RunLoop::runOnePosted() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (posted_.empty()) return false;
    task = std::move(posted_.front());
    posted_.pop_front();
  }
  turn(task);
  return true;
}

bool RunLoop::fireNextTimerDueBy(double limit) {
  Timer timer;
  {
    std::lock_guard lock(mutex_);
    while (true) {
      if (timers_.empty()) return false;
      auto it = timers_.begin();
      if (it->second.state->cancelled) {
        timers_.erase(it);
        continue;
      }
      if (it->second.due > limit + kEpsilon) return false;
      timer = std::move(it->second);
      timers_.erase(it);
      break;
    }
    if (virtual_ && timer.due > virtualNow_) virtualNow_ = timer.due;
    if (timer.interval > 0) {
      Timer next{timer.due + timer.interval, ++seq_, timer.interval, timer.task, timer.state};
      timers_.emplace(std::make_pair(next.due, next.seq), std::move(next));
    }
  }
  if (timer.interval <= 0) timer.state->finished = true;
  turn(timer.task);
  return true;
}

void RunLoop::drain() {
  while (true) {
    while (runOnePosted()) {
    }
    if (!fireNextTimerDueBy(now())) break;
  }
}

void RunLoop::advance(double seconds) {
  if (!virtual_) {
    // On the real clock there is nothing to move: just do what is due.
    drain();
    return;
  }
  double target = virtualNow_ + std::max(0.0, seconds);
  while (true) {
    while (runOnePosted()) {
    }
    if (!fireNextTimerDueBy(target)) break;
  }
  virtualNow_ = std::max(virtualNow_, target);
  drain();
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double realTimeout) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(realTimeout));
  while (true) {
    drain();
    if (condition()) return true;
    std::unique_lock lock(mutex_);
    if (!posted_.empty()) continue;
    auto wakeAt = deadline;
    if (!virtual_ && !timers_.empty()) {
      auto due = realStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(timers_.begin()->first.first));
      wakeAt = std::min(wakeAt, due);
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    wake_.wait_until(lock, wakeAt, [this] { return !posted_.empty(); });
  }
  drain();
  return condition();
}

void RunLoop::run() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = false;
  }
  while (true) {
    drain();
    std::unique_lock lock(mutex_);
    if (stopped_) break;
    if (!posted_.empty()) continue;
    if (timers_.empty()) {
      wake_.wait(lock, [this] { return !posted_.empty() || stopped_ || !timers_.empty(); });
    } else {
      double due = timers_.begin()->first.first;
      auto when = realStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(due));
      // A newly scheduled timer may be due earlier: wake on any schedule too.
      std::uint64_t seen = seq_;
      wake_.wait_until(lock, when,
                       [this, seen] { return !posted_.empty() || stopped_ || seq_ != seen; });
    }
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

}  // namespace sys
