#pragma once
// The two ways a test waits for the condition it needs, each ending as soon as
// the condition holds and false only past the guard against waiting for ever
// (ForEver.h), never after a fixed time or a number of turns:
//
//   runLoopUntil   for what comes through this process's main loop: posted
//                  work, timers, loopback answers (the loop runs meanwhile);
//   pollUntil      for what another thread or process does that no loop of
//                  this one hears of (a sandbox's store, a client's printout,
//                  a server's figures): the condition is asked again after a
//                  short pause, a pause that grows to a few hundredths of a
//                  second so that a long wait costs a busy machine little.
//
// A `bound` other than the guard is for a wait that must give up sooner
// (a broken run that would hang its caller): still far past what a loaded
// machine takes.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "support/foundation/ForEver.h"

namespace support {

inline constexpr std::chrono::seconds kForEver{kForEverSeconds};

// Runs the main loop in real time (posted tasks, due timers) until
// `condition` holds.
inline bool runLoopUntil(const std::function<bool()>& condition, double seconds = kForEverSeconds) {
  return sys::RunLoop::main().runUntil(condition, seconds);
}

// Asks `condition` until it holds, pausing between asks.
template <typename Condition>
bool pollUntil(Condition&& condition, std::chrono::steady_clock::duration bound = kForEver) {
  const auto until = std::chrono::steady_clock::now() + bound;
  auto pause = std::chrono::milliseconds(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace support
