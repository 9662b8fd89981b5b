#include "support/net/LoopbackServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace support {

int connectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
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

}  // namespace

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {
  // Enough workers for held requests and kept-alive connections side by side.
  server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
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
