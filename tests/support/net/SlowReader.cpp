#include "support/net/SlowReader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/net/LoopbackServer.h"

namespace support {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);

// The value of the header `name` (any letter case) in `head`; empty when
// absent.
std::string headerValue(std::string_view head, std::string_view name) {
  std::size_t at = head.find("\r\n");
  while (at != std::string_view::npos && at + 2 < head.size()) {
    const std::size_t start = at + 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string_view line =
        head.substr(start, (end == std::string_view::npos ? head.size() : end) - start);
    const std::size_t colon = line.find(':');
    if (colon == name.size()) {
      bool same = true;
      for (std::size_t i = 0; i < colon && same; ++i) {
        same = std::tolower(static_cast<unsigned char>(line[i])) ==
               std::tolower(static_cast<unsigned char>(name[i]));
      }
      if (same) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        return std::string(value);
      }
    }
    at = end;
  }
  return {};
}

}  // namespace

SlowReader::SlowReader(int port) : fd_(connectLoopback(port, nullptr, 1)) {}

SlowReader::~SlowReader() {
  close();
}

void SlowReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool SlowReader::send(const std::string& bytes) {
  std::size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return fd_ >= 0;
}

bool SlowReader::readSome(int milliseconds) {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, milliseconds) <= 0) return true;
  char buffer[4096];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n == 0) return false;
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  in_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::optional<SlowReader::Head> SlowReader::head() {
  if (fd_ < 0) return std::nullopt;
  const auto deadline = Clock::now() + kPatience;
  std::size_t end = std::string::npos;
  while ((end = in_.find("\r\n\r\n")) == std::string::npos) {
    if (Clock::now() > deadline || !readSome(100)) return std::nullopt;
  }
  Head head;
  const std::string_view text(in_.data(), end);
  if (text.size() > 12 && text.compare(0, 5, "HTTP/") == 0) {
    head.status = std::atoi(std::string(text.substr(9, 3)).c_str());
  }
  head.length = static_cast<std::size_t>(std::atoll(headerValue(text, "Content-Length").c_str()));
  in_.erase(0, end + 4);
  head.start = in_.substr(0, std::min(in_.size(), head.length));
  head_ = head;
  return head;
}

std::optional<std::string> SlowReader::body() {
  if (fd_ < 0 || !head_) return std::nullopt;
  const auto deadline = Clock::now() + kPatience;
  while (in_.size() < head_->length) {
    if (Clock::now() > deadline || !readSome(100)) return std::nullopt;
  }
  std::string body = in_.substr(0, head_->length);
  in_.erase(0, head_->length);
  head_.reset();
  return body;
}

}  // namespace support
