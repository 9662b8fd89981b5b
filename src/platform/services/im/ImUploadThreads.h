#pragma once
// The threads a device's pictures go up on: each reports its progress on a
// thread of its own, as a network upload does, while the rest of the send
// waits on the main loop. A thread touches nothing of its owner but what it
// is given; what it posts to the main loop runs only while its owner lives.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace services {

class ImUploadThreads {
 public:
  ImUploadThreads() = default;
  ImUploadThreads(const ImUploadThreads&) = delete;
  ImUploadThreads& operator=(const ImUploadThreads&) = delete;
  // Waits out the last steps of the threads still running.
  ~ImUploadThreads();

  // Starts an upload on a thread of its own: at each of `steps` even steps
  // up to 1 it calls `onThread` with the fraction there and posts `onLoop`
  // with it to the main loop; after the last it posts `then`. The loop is
  // promised `then` from now on, so draining it (in a test) waits for the
  // upload as for any posted work. What is posted runs only while `life`
  // lives.
  void start(int steps, std::weak_ptr<const void> life, std::function<void(float)> onThread,
             std::function<void(float)> onLoop, std::function<void()> then);

 private:
  struct Upload {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Upload> uploads_;  // joined when done, and at the end
};

}  // namespace services
