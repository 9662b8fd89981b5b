/*
 * Keeps two per-thread pointers: the activity the running work belongs to, and the one awaiting
 * arrivals, held weakly. Scope swaps an activity in and puts the previous one back when it ends,
 * and carry wraps a task so it later runs inside such a scope. hold() counts work until its token
 * is dropped.
 */
#include "platform/foundation/Activity.h"

#include <utility>

namespace sys {

namespace {
thread_local std::shared_ptr<Activity> currentActivity;
// Weak: an activity nobody keeps awaits nothing.
thread_local std::weak_ptr<Activity> awaitingArrivals;
}  // namespace

std::shared_ptr<Activity> Activity::current() {
  return currentActivity;
}

Activity::Scope::Scope(std::shared_ptr<Activity> activity)
    : previous_(std::exchange(currentActivity, std::move(activity))) {}

Activity::Scope::~Scope() {
  currentActivity = std::move(previous_);
}

std::function<void()> Activity::carry(std::function<void()> task) {
  // With no current activity or no task, the task is returned as it is and gains no scope.
  if (!currentActivity || !task) return task;
  return [activity = currentActivity, task = std::move(task)] {
    Scope scope(activity);
    task();
  };
}

void Activity::awaitArrivals(const std::shared_ptr<Activity>& activity) {
  awaitingArrivals = activity;
}

void Activity::endAwaitingArrivals(const Activity* activity) {
  // Clears only when the caller is the one awaiting, so a later claimant keeps its claim.
  if (awaitingArrivals.lock().get() == activity) awaitingArrivals.reset();
}

std::shared_ptr<Activity> Activity::arrivalsAwaited() {
  return awaitingArrivals.lock();
}

std::shared_ptr<void> Activity::hold() {
  ++outstanding_;
  // The token keeps the activity so that the count it ends is still there.
  struct Token {
    explicit Token(std::shared_ptr<Activity> a) : activity(std::move(a)) {}
    ~Token() { --activity->outstanding_; }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    std::shared_ptr<Activity> activity;
  };
  return std::make_shared<Token>(shared_from_this());
}

}  // namespace sys
