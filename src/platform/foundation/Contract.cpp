#include "platform/foundation/Contract.h"

#include "platform/foundation/RunLoop.h"

#include <cstdio>
#include <cstdlib>

namespace sys {

void contractBroken(const char* what, const char* condition, const char* file, int line) {
  std::fprintf(stderr, "contract broken: %s (%s) at %s:%d\n", what, condition, file, line);
  std::fflush(stderr);
  std::abort();
}

bool onMainLoopThread() {
  return RunLoop::main().isLoopThread();
}

// Relaxed: the check orders nothing between the threads, so a race it does not
// see (two threads one after the other, with no lock between them) is still
// one for ThreadSanitizer.
void OneThreadAtATime::enter(const char* what, const char* file, int line) {
  const auto self = std::this_thread::get_id();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return;
  }
  std::thread::id nobody;
  if (!owner_.compare_exchange_strong(nobody, self, std::memory_order_relaxed)) {
    contractBroken(what, "one thread at a time: another thread is inside", file, line);
  }
  depth_ = 1;
}

void OneThreadAtATime::leave() {
  if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
}

}  // namespace sys
