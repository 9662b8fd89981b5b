/*
 * Runs each upload's progress on its own std::thread, calling onThread there and posting onLoop
 * for each step, then `then`, to the main run loop, all guarded by the owner's lifetime. The
 * promise is taken on the calling thread when the lambda is built. Threads whose done flag is set
 * are joined and dropped at the next start; the destructor joins the rest.
 */
#include "platform/services/im/ImUploadThreads.h"

#include <utility>

#include "platform/foundation/Lifetime.h"
#include "platform/foundation/RunLoop.h"

namespace services {

ImUploadThreads::~ImUploadThreads() {
  for (auto& upload : uploads_) upload.thread.join();
}

void ImUploadThreads::start(int steps, std::weak_ptr<const void> life,
                            std::function<void(float)> onThread, std::function<void(float)> onLoop,
                            std::function<void()> then) {
  std::erase_if(uploads_, [](Upload& upload) {
    if (!upload.done->load()) return false;
    upload.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([steps, life, onThread = std::move(onThread), onLoop = std::move(onLoop),
                      then = std::move(then), done,
                      promise = sys::RunLoop::main().promisePost()]() mutable {
    for (int step = 1; step <= steps; ++step) {
      // With steps 4 the fractions are 0.25, 0.5, 0.75 and 1; with steps 0 or less the loop does
      // nothing and only `then` is posted.
      const float fraction = static_cast<float>(step) / steps;
      onThread(fraction);
      sys::RunLoop::main().post(
          sys::whileAlive(life, sys::checkOnly, [onLoop, fraction] { onLoop(fraction); }));
    }
    done->store(true);
    promise.post(sys::whileAlive(life, sys::checkOnly, std::move(then)));
  });
  uploads_.push_back({std::move(thread), std::move(done)});
}

}  // namespace services
