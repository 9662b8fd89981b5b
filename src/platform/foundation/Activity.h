#pragma once
// What the loop's work is done for. An action of the member's (a command of
// the text front end, say) runs under an activity of its own, and the loop
// carries it on to the work the action causes: tasks posted and timers set
// while it is current run under it again, and the HTTP client counts the
// exchanges sent under it until their completions have run (a completion
// runs under it too, so the requests it sends in turn count as well), as are
// the tasks posted under it until they have run (an answer handed on to a
// later turn). So the front end waits for the answers an action asked for,
// and for no others.
//
//   auto action = std::make_shared<sys::Activity>();
//   { sys::Activity::Scope scope(action); button->tap(); }
//   ... runUntil([&] { return action->outstanding() == 0; });
//
// Main loop only; another thread has no current activity, so what it posts
// belongs to none.
#include <cstddef>
#include <functional>
#include <memory>

namespace sys {

class Activity : public std::enable_shared_from_this<Activity> {
 public:
  // The activity the running work belongs to; null outside any.
  static std::shared_ptr<Activity> current();

  // Makes `activity` current until the scope ends (then the one before).
  class Scope {
   public:
    explicit Scope(std::shared_ptr<Activity> activity);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<Activity> previous_;
  };

  // `task`, to run under the activity current now; `task` itself when none
  // is.
  static std::function<void()> carry(std::function<void()> task);

  // What arrives from outside every action (a long poll's answer) runs
  // under the activity that awaits it, when one does (arrivalsAwaited()):
  // what the arrival causes (a row, its picture) is then that activity's
  // work too, and the front end waits for it as for an answer. One activity
  // at a time; the last to ask has it until it ends its wait or ends.
  static void awaitArrivals(const std::shared_ptr<Activity>& activity);
  static void endAwaitingArrivals(const Activity* activity);
  static std::shared_ptr<Activity> arrivalsAwaited();

  // Made with std::make_shared (hold() shares it).
  //
  // Counted work under this activity: begins now, ends when the returned
  // token is dropped.
  std::shared_ptr<void> hold();
  // Work begun under it that has not yet ended.
  std::size_t outstanding() const { return outstanding_; }

 private:
  std::size_t outstanding_ = 0;
};

}  // namespace sys
