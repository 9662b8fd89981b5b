#pragma once
// The sandbox's connection loop serving an HTTP server's routes on a free
// loopback port, on a thread of its own, until it goes: its workers are
// joined then, so the routes' handlers may use what their owner declared
// before it.
#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>

#include "serving/ConnectionLoop.h"
#include "support/foundation/ForEver.h"

namespace sandboxtest {

class LoopbackLoop {
 public:
  explicit LoopbackLoop(sandbox::ConnectionLimits limits) : loop_(http_, std::move(limits)) {}
  ~LoopbackLoop() {
    if (!serving_.joinable()) return;
    loop_.stop();
    serving_.join();
  }
  LoopbackLoop(const LoopbackLoop&) = delete;
  LoopbackLoop& operator=(const LoopbackLoop&) = delete;

  // Where the routes are added, before serve().
  sandbox::HttpServer& http() { return http_; }
  void serve() {
    port_ = http_.bind_to_any_port("127.0.0.1");
    // As the sandbox's own: many connections made at once wait for no retry.
    http_.widenListenQueue(SOMAXCONN);
    serving_ = std::thread([this] { loop_.run(http_.listeningSocket()); });
  }
  int port() const { return port_; }
  std::size_t openConnections() const { return loop_.openConnections(); }
  sandbox::AnswerFigures answerFigures() const { return loop_.answerFigures(); }

 private:
  sandbox::HttpServer http_;
  sandbox::ConnectionLoop loop_;
  int port_ = -1;
  std::thread serving_;
};

// Where stand-in handlers wait, as behind a lock or a long read: each that
// calls hold() stays there until release(), and the test waits until so
// many are inside.
class HandlerGate {
 public:
  void hold() {
    std::unique_lock lock(mutex_);
    ++inside_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
  }
  // True once `count` handlers are held (false: never).
  bool waitInside(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(support::kForEverSeconds),
                             [&] { return inside_ >= count; });
  }
  int inside() {
    std::lock_guard lock(mutex_);
    return inside_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int inside_ = 0;
  bool released_ = false;
};

}  // namespace sandboxtest
