/*
 * Keeps scripts per kind of call in a map of queues. dispatch() takes the next one-shot script,
 * else the standing script, else a default. It then answers at once, keeps the answer in a
 * first-in-first-out queue for release, or schedules it on a main-loop timer. The destructor
 * cancels pending timers, and held answers are kept until released.
 */
#include "platform/services/im/ImCallScripts.h"

#include <utility>

namespace services {

ImCallScripts::~ImCallScripts() {
  for (auto& timer : timers_) timer.cancel();
}

void ImCallScripts::scriptNext(ImCall call, ImCallScript script) {
  scripts_[call].next.push_back(std::move(script));
}

void ImCallScripts::scriptAll(ImCall call, ImCallScript script) {
  scripts_[call].all = std::move(script);
}

void ImCallScripts::failNext(ImCall call, int code, std::string description) {
  scriptNext(call, ImCallScript{ImError{code, std::move(description)}, false, 0});
}

void ImCallScripts::holdNext(ImCall call) {
  scriptNext(call, ImCallScript{std::nullopt, true, 0});
}

void ImCallScripts::clear() {
  // Only the scripts are dropped; held answers and running timers stay.
  scripts_.clear();
}

ImCallScript ImCallScripts::take(ImCall call) {
  auto it = scripts_.find(call);
  // A kind never scripted gets the default: answered at once with no failure.
  if (it == scripts_.end()) return {};
  Queue& queue = it->second;
  if (!queue.next.empty()) {
    ImCallScript script = std::move(queue.next.front());
    queue.next.pop_front();
    return script;
  }
  // The standing script is copied, not used up.
  return queue.all.value_or(ImCallScript{});
}

void ImCallScripts::dispatch(ImCall call, ImCallAnswer answer) {
  ImCallScript script = take(call);
  Held held{std::move(script.failure), std::move(answer)};
  // Hold takes priority over delay. A held failure is delivered when the answer is released.
  if (script.hold) {
    held_.push_back(std::move(held));
  } else if (script.delay > 0) {
    // Finished timers are pruned so the vector does not grow with every delayed call.
    std::erase_if(timers_, [](const sys::TimerHandle& timer) { return !timer.active(); });
    // The timer is cancelled with this object: an answer waits no longer
    // than the scripts it was scripted by.
    timers_.push_back(sys::RunLoop::main().after(
        script.delay, [held = std::move(held)] { held.answer(held.failure); }));
  } else {
    held.answer(held.failure);
  }
}

bool ImCallScripts::releaseNext() {
  if (held_.empty()) return false;
  // The answer is taken off the queue before it runs. releaseAll() therefore also releases answers
  // held while earlier ones ran.
  Held held = std::move(held_.front());
  held_.pop_front();
  held.answer(held.failure);
  return true;
}

void ImCallScripts::releaseAll() {
  while (releaseNext()) {
  }
}

}  // namespace services
