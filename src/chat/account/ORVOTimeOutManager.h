#pragma once
// The time-out of the IM account screens: while a login or registration
// waits for the IM service, the screen's spinner must not stay for good.
// Armed for one screen, it removes every progress indicator of that screen's
// view after 60 seconds, unless it is stopped first. At most one time-out is
// armed: arming again replaces the pending one. The request itself is not
// cancelled; a late answer still runs its completion.
//
// One shared instance at a time: it exists while a time-out is armed (or
// until released) and is dropped when the time-out is stopped or fires, so
// the next ins() makes a new one. While armed it keeps its screen alive.
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/ViewController.h"

namespace haldren {

class ORVOTimeOutManager {
 public:
  static constexpr double kSeconds = 60.0;

  // The shared instance, made when there is none.
  static ORVOTimeOutManager& ins();
  // Whether a shared instance exists now (tests).
  static bool exists();
  // Drops the shared instance (cancelling what it holds).
  static void releaseMemery();

  // Remembers `screen` and arms the one-shot time-out, after cancelling a
  // pending one.
  void startTimerWithVC(const ui::ViewControllerPtr& screen);
  // Cancels the pending time-out and drops the shared instance.
  void stopTimer();
  // The time-out's action: every indicator of the screen's view goes, then
  // the instance is dropped.
  void timerFired();

  const ui::ViewControllerPtr& viewController() const { return viewController_; }
  bool isArmed() const { return Gtimer_.active(); }

  ~ORVOTimeOutManager();

 private:
  ORVOTimeOutManager() = default;

  ui::ViewControllerPtr viewController_;
  sys::TimerHandle Gtimer_;
};

}  // namespace haldren
