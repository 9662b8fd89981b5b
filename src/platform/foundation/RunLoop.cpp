#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Activity.h"
#include "platform/foundation/Contract.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>
#include <vector>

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

RunLoop::RunLoop()
    : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      loopThread_(std::this_thread::get_id()),
      realStart_(std::chrono::steady_clock::now()) {}

RunLoop& RunLoop::main() {
  // Never destroyed: objects dying at process exit may still post or release.
  static auto* loop = new RunLoop();
  return *loop;
}

void RunLoop::post(Task task) {
  // Work posted under an activity is its work until it has run (or is
  // dropped unrun): an answer one completion hands on to a later turn keeps
  // the action waiting, with no moment between the exchange's end and the
  // task's run in which the action looks done.
  if (auto activity = Activity::current(); activity && task) {
    task = [held = activity->hold(), inner = std::move(task)] { inner(); };
  }
  bool waiting;
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(Activity::carry(std::move(task)));
    waiting = waiting_;
  }
  wakeIfWaiting(waiting);
}

RunLoop::PostPromise RunLoop::promisePost() {
  std::lock_guard lock(mutex_);
  ++promised_;
  return PostPromise(this);
}

void RunLoop::keepPromise(std::optional<Task> task) {
  bool waiting;
  {
    std::lock_guard lock(mutex_);
    // The task and the end of the promise in one step: drain() never sees
    // the promise gone before the task is queued.
    if (task) posted_.push_back(Activity::carry(std::move(*task)));
    if (promised_ > 0) --promised_;
    // A withdrawal queues nothing that drain() would find before it sleeps:
    // between its look at the promises and its sleep the loop is not yet
    // waiting, so the wake-up is written anyway (a spare one costs a turn).
    waiting = waiting_ || !task;
  }
  wakeIfWaiting(waiting);
}

RunLoop::PostPromise::PostPromise(PostPromise&& other) noexcept
    : loop_(std::exchange(other.loop_, nullptr)) {}

RunLoop::PostPromise& RunLoop::PostPromise::operator=(PostPromise&& other) noexcept {
  if (this != &other) {
    if (loop_) loop_->keepPromise(std::nullopt);
    loop_ = std::exchange(other.loop_, nullptr);
  }
  return *this;
}

RunLoop::PostPromise::~PostPromise() {
  if (loop_) loop_->keepPromise(std::nullopt);
}

void RunLoop::PostPromise::post(Task task) {
  if (!loop_) return;
  std::exchange(loop_, nullptr)->keepPromise(std::move(task));
}

void RunLoop::wakeIfWaiting(bool waiting) {
  if (!waiting || wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  // A full counter already wakes the loop; nothing to do on EAGAIN.
  [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

TimerHandle RunLoop::after(double seconds, Task task) {
  return schedule(seconds, 0, std::move(task));
}

TimerHandle RunLoop::every(double seconds, Task task) {
  return schedule(seconds, std::max(seconds, 1e-3), std::move(task));
}

TimerHandle RunLoop::schedule(double delay, double interval, Task task) {
  HALDREN_EXPECT(isLoopThread(), "RunLoop::after and every on the loop's thread");
  auto state = std::make_shared<TimerHandle::State>();
  bool waiting;
  {
    std::lock_guard lock(mutex_);
    double due = now() + std::max(0.0, delay);
    std::uint64_t seq = ++seq_;
    std::weak_ptr<Activity> activity;
    if (interval <= 0) activity = Activity::current();
    timers_.emplace(
        std::make_pair(due, seq),
        Timer{due, seq, interval, Activity::carry(std::move(task)), state, std::move(activity)});
    waiting = waiting_;
  }
  wakeIfWaiting(waiting);
  return TimerHandle(state);
}

TimerHandle RunLoop::afterRealTime(double seconds, Task task) {
  HALDREN_EXPECT(isLoopThread(), "RunLoop::afterRealTime on the loop's thread");
  auto state = std::make_shared<TimerHandle::State>();
  const auto due = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(std::max(0.0, seconds)));
  realTimers_.emplace(std::make_pair(due, ++realSeq_),
                      RealTimer{Activity::carry(std::move(task)), state});
  return TimerHandle(state);
}

void RunLoop::watch(int fd, unsigned events, IoHandler handler) {
  HALDREN_EXPECT(isLoopThread(), "RunLoop::watch on the loop's thread");
  watches_[fd] = Watch{events, std::move(handler)};
}

void RunLoop::unwatch(int fd) {
  HALDREN_EXPECT(isLoopThread(), "RunLoop::unwatch on the loop's thread");
  watches_.erase(fd);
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
      Timer next{timer.due + timer.interval, ++seq_, timer.interval, timer.task, timer.state, {}};
      timers_.emplace(std::make_pair(next.due, next.seq), std::move(next));
    }
  }
  if (timer.interval <= 0) timer.state->finished = true;
  turn(timer.task);
  return true;
}

bool RunLoop::fireDueRealTimers() {
  bool fired = false;
  const auto now = std::chrono::steady_clock::now();
  while (!realTimers_.empty() && realTimers_.begin()->first.first <= now) {
    RealTimer timer = std::move(realTimers_.begin()->second);
    realTimers_.erase(realTimers_.begin());
    if (timer.state->cancelled) continue;
    timer.state->finished = true;
    turn(timer.task);
    fired = true;
  }
  return fired;
}

std::optional<std::chrono::steady_clock::time_point> RunLoop::nextRealTimerDue() {
  while (!realTimers_.empty() && realTimers_.begin()->second.state->cancelled) {
    realTimers_.erase(realTimers_.begin());
  }
  if (realTimers_.empty()) return std::nullopt;
  return realTimers_.begin()->first.first;
}

std::optional<std::chrono::steady_clock::time_point> RunLoop::nextLoopTimerDueLocked() const {
  if (virtual_ || timers_.empty()) return std::nullopt;
  return realStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(timers_.begin()->first.first));
}

bool RunLoop::pollDescriptors(std::optional<std::chrono::steady_clock::duration> timeout) {
  std::vector<pollfd> fds;
  fds.reserve(watches_.size() + 1);
  fds.push_back({wakeFd_, POLLIN, 0});
  for (const auto& [fd, w] : watches_) {
    short events = 0;
    if (w.events & ioRead) events |= POLLIN;
    if (w.events & ioWrite) events |= POLLOUT;
    fds.push_back({fd, events, 0});
  }
  timespec limit{};
  timespec* limitPtr = nullptr;
  if (timeout) {
    const auto ns = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(*timeout).count());
    limit.tv_sec = static_cast<time_t>(ns / 1000000000);
    limit.tv_nsec = static_cast<long>(ns % 1000000000);
    limitPtr = &limit;
  }
  const int ready = ::ppoll(fds.data(), fds.size(), limitPtr, nullptr);
  // Awake from here: what the handlers post runs before the loop sleeps
  // again, with no wake-up written for it.
  {
    std::lock_guard lock(mutex_);
    waiting_ = false;
  }
  if (ready <= 0) return false;
  if (fds[0].revents) {
    std::uint64_t count;
    [[maybe_unused]] auto got = ::read(wakeFd_, &count, sizeof count);
  }
  bool ran = false;
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    unsigned events = 0;
    if (fds[i].revents & POLLIN) events |= ioRead;
    if (fds[i].revents & POLLOUT) events |= ioWrite;
    if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) events |= ioError;
    // An earlier handler may have dropped or replaced this watch.
    auto it = watches_.find(fds[i].fd);
    if (it == watches_.end()) continue;
    IoHandler handler = it->second.handler;
    const int fd = fds[i].fd;
    turn([&] { handler(fd, events); });
    ran = true;
  }
  return ran;
}

void RunLoop::waitForWork(std::optional<std::chrono::steady_clock::time_point> until,
                          bool untilStopped) {
  if (auto real = nextRealTimerDue(); real && (!until || *real < *until)) until = real;
  {
    std::lock_guard lock(mutex_);
    if (!posted_.empty() || (untilStopped && stopped_)) return;
    waiting_ = true;  // from here on a post writes the wake-up descriptor
  }
  std::optional<std::chrono::steady_clock::duration> timeout;
  if (until) timeout = *until - std::chrono::steady_clock::now();
  pollDescriptors(timeout);
  justPolled_ = true;
}

void RunLoop::drain() {
  claimThread();
  while (true) {
    drainReady();
    {
      std::lock_guard lock(mutex_);
      if (promised_ == 0 && posted_.empty()) return;
    }
    // A thread of ours still owes a post: sleep until it (or any post) comes.
    waitForWork(std::nullopt, false);
  }
}

void RunLoop::drainReady() {
  // What the descriptors and the real-time timers have ready, without waiting.
  // Right after a wait that polled them the descriptors are not polled again
  // before what their handlers posted has run: an answer's handling does not
  // wait behind whatever else came in meanwhile.
  if (!watches_.empty() && !std::exchange(justPolled_, false))
    pollDescriptors(std::chrono::steady_clock::duration::zero());
  fireDueRealTimers();
  while (true) {
    while (runOnePosted()) {
    }
    if (!fireNextTimerDueBy(now())) break;
  }
}

std::optional<double> RunLoop::nextTimerOf(const Activity& activity) const {
  std::lock_guard lock(mutex_);
  for (const auto& [key, timer] : timers_) {
    if (timer.interval > 0 || timer.state->cancelled) continue;
    if (timer.activity.lock().get() == &activity) return timer.due;
  }
  return std::nullopt;
}

bool RunLoop::hasPosted() const {
  std::lock_guard lock(mutex_);
  return !posted_.empty();
}

void RunLoop::advance(double seconds) {
  claimThread();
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

namespace {
constexpr auto kConditionPoll = std::chrono::milliseconds(5);
}  // namespace

bool RunLoop::runUntil(const std::function<bool()>& condition, double realTimeout) {
  claimThread();
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(realTimeout));
  while (true) {
    drain();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) break;
    // The condition may watch another thread's state that never posts here
    // (a server that has received a request and holds its answer), so it is
    // looked at again every few milliseconds even when nothing wakes the loop.
    auto wakeAt = std::min(deadline, std::chrono::steady_clock::now() + kConditionPoll);
    {
      std::lock_guard lock(mutex_);
      if (!posted_.empty()) continue;
      if (auto due = nextLoopTimerDueLocked()) wakeAt = std::min(wakeAt, *due);
    }
    waitForWork(wakeAt, false);
  }
  drain();
  return condition();
}

void RunLoop::run() {
  claimThread();
  {
    std::lock_guard lock(mutex_);
    stopped_ = false;
  }
  while (true) {
    drainReady();
    std::optional<std::chrono::steady_clock::time_point> wakeAt;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) break;
      if (!posted_.empty()) continue;
      wakeAt = nextLoopTimerDueLocked();
    }
    waitForWork(wakeAt, true);
  }
}

void RunLoop::stop() {
  bool waiting;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    waiting = waiting_;
  }
  wakeIfWaiting(waiting);
}

}  // namespace sys
