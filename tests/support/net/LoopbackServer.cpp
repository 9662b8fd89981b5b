#include "support/net/LoopbackServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

namespace support {

int connectLoopback(int port, const char* from, int receiveBuffer) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (receiveBuffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  if (from) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd);
      return -1;
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
namespace {

// Calls `action` with every socket of this process bound to 127.0.0.1:`port`,
// telling whether it is connected (accepted) or listening.
template <typename Action>
void forEachSocketOnPort(int port, Action action) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (...) {
      continue;
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
    if (local.sin_family != AF_INET || ntohs(local.sin_port) != port) continue;
    sockaddr_in peer{};
    length = sizeof peer;
    action(fd, getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0);
  }
}

// Shuts down this process's accepted connections on `port`. The server's
// workers wait on kept-alive connections until their idle time-out; this ends
// the wait at once. A client sees the connection closed and opens a new one.
void shutdownAcceptedConnections(int port) {
  forEachSocketOnPort(port, [](int fd, bool connected) {
    if (connected) shutdown(fd, SHUT_RDWR);
  });
}

// The server listens with a backlog of five; a burst of connections beyond
// that would wait a second for the client to retry. Listening again on the
// same socket only raises the backlog.
void raiseBacklog(int port) {
  forEachSocketOnPort(port, [](int fd, bool connected) {
    if (!connected) listen(fd, SOMAXCONN);
  });
}

// A worker pool that starts a thread only when every thread it has is busy,
// up to `most`. A test's server mostly serves one or two connections; a
// fixed pool of the most it may need cost every test process the start and
// end of dozens of threads (far dearer under the sanitizers than the test).
class GrowingThreadPool : public httplib::TaskQueue {
 public:
  explicit GrowingThreadPool(std::size_t most) : most_(most) {}
  ~GrowingThreadPool() override { shutdown(); }

  void enqueue(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      if (idle_ < tasks_.size() && threads_.size() < most_) {
        threads_.emplace_back([this] { work(); });
      }
    }
    wake_.notify_one();
  }

  // Runs what is queued, then ends every worker.
  void shutdown() override {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& thread : threads) thread.join();
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (tasks_.empty()) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  const std::size_t most_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {
  // Enough workers for held requests and kept-alive connections side by side,
  // started as they are needed.
  server_->new_task_queue = [] { return new GrowingThreadPool(64); };
  server_->set_keep_alive_max_count(1000000);
  server_->set_keep_alive_timeout(5);
  server_->set_tcp_nodelay(true);
  server_->set_payload_max_length(64 * 1024 * 1024);
}

LoopbackServer::~LoopbackServer() {
  stop();
}

void LoopbackServer::start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  raiseBacklog(port_);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  shutdownAcceptedConnections(port_);
  thread_.join();
}

std::string LoopbackServer::readBody(const httplib::ContentReader& reader) {
  std::string body;
  reader([&](const char* data, std::size_t length) {
    body.append(data, length);
    return true;
  });
  return body;
}

std::string LoopbackServer::baseURL() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

}  // namespace support
