/*
 * Buffers what a socket sends in in_ and cuts answers off its front; readSome is the one place
 * that reads the socket, and it sets closed_ and reset_ when the connection ends. next, nextHead,
 * take and untilClosed share one loop: use what in_ already holds, else read until the deadline.
 * They may be mixed, as nextHead then take for the body, since whatever one call leaves stays in
 * in_ for the next. RawConnection owns the socket and hands its number to its AnswerReader.
 */
#include "support/net/RawAnswer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/foundation/AsciiCase.h"
#include "support/net/LoopbackServer.h"

namespace support {

namespace {

using Clock = std::chrono::steady_clock;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// For "HTTP/1.1 200 OK" the checks find a blank at index 8 and the digits 2, 0, 0 at 9 to 11,
// giving 200; a version that is not three characters long gives 0.
int statusOf(std::string_view head) {
  // "HTTP/1.1 200 OK": three digits after the version.
  if (head.size() < 12 || head.substr(0, 5) != "HTTP/" || head[8] != ' ') return 0;
  int status = 0;
  for (std::size_t i = 9; i < 12; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(head[i]))) return 0;
    status = status * 10 + (head[i] - '0');
  }
  return status;
}

// Milliseconds left until `deadline`, at least 0.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Capped at 1000, so each poll waits at most a second before its caller looks at the clock
  // again.
  return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

Clock::time_point deadlineIn(double seconds) {
  // A negative time counts as none: the caller then takes one look that does not wait.
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(std::max(seconds, 0.0)));
}

enum class Framing { whole, needMore, broken };

// The chunks of a body from `at` in `in`, joined into `body`; `end` past the
// last chunk's trailer.
Framing readChunks(const std::string& in, std::size_t at, std::string& body, std::size_t& end) {
  // Cleared since a call that needed more bytes is made again from the same start once they have
  // come.
  body.clear();
  for (;;) {
    const std::size_t lineEnd = in.find("\r\n", at);
    if (lineEnd == std::string::npos) return Framing::needMore;
    std::string_view line(in.data() + at, lineEnd - at);
    // Chunk extensions after ';' are dropped: "1a;x=y" gives "1a", that is 26 bytes; at most 15
    // hex digits are taken, so the size fits in 64 bits.
    line = trimmed(line.substr(0, line.find(';')));
    if (line.empty() || line.size() > 15 || !std::all_of(line.begin(), line.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c));
        }))
      return Framing::broken;
    const std::size_t size = std::strtoull(std::string(line).c_str(), nullptr, 16);
    at = lineEnd + 2;
    if (size == 0) {
      // Trailer lines, up to an empty one.
      for (;;) {
        const std::size_t trailerEnd = in.find("\r\n", at);
        if (trailerEnd == std::string::npos) return Framing::needMore;
        const bool blank = trailerEnd == at;
        at = trailerEnd + 2;
        if (blank) {
          end = at;
          return Framing::whole;
        }
      }
    }
    if (in.size() < at + size + 2) return Framing::needMore;
    // The data must be followed by CRLF; anything else there means the size line did not match the
    // data.
    if (in.compare(at + size, 2, "\r\n") != 0) return Framing::broken;
    body.append(in, at, size);
    at += size + 2;
  }
}

}  // namespace

// A line without a colon is skipped; the scan ends at a blank line or at the end of head, so a
// head of one line has no headers.
std::optional<std::string> headerValue(std::string_view head, std::string_view name) {
  // The first line is the status or request line: headers start after it.
  std::size_t at = head.find("\r\n");
  while (at != std::string_view::npos) {
    const std::size_t start = at + 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string_view line =
        head.substr(start, (end == std::string_view::npos ? head.size() : end) - start);
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && sys::equalsIgnoringCase(line.substr(0, colon), name))
      return std::string(trimmed(line.substr(colon + 1)));
    at = end;
  }
  return std::nullopt;
}

AnswerReader::Read AnswerReader::readSome(int milliseconds) {
  if (closed_ || fd_ < 0) return Read::closed;
  pollfd p{fd_, POLLIN, 0};
  // A poll error counts as nothing come, like a time-out.
  if (::poll(&p, 1, milliseconds) <= 0) return Read::none;
  char buffer[64 * 1024];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Read::none;
  // recv giving 0 is the peer's orderly close; any other error ends the connection too, marked a
  // reset only for ECONNRESET.
  if (n <= 0) {
    closed_ = true;
    reset_ = n < 0 && errno == ECONNRESET;
    return Read::closed;
  }
  in_.append(buffer, static_cast<std::size_t>(n));
  return Read::some;
}

std::optional<RawAnswer> AnswerReader::takeAnswer(bool closed, bool& broken) {
  const std::size_t headEnd = in_.find("\r\n\r\n");
  // Nothing is taken off in_ until the answer is whole, so a later call parses it again from its
  // start.
  if (headEnd == std::string::npos) return std::nullopt;
  RawAnswer answer;
  answer.head = in_.substr(0, headEnd);
  answer.status = statusOf(answer.head);
  const std::size_t bodyAt = headEnd + 4;
  std::size_t end = bodyAt;
  const auto coding = answer.header("Transfer-Encoding");
  const auto length = answer.header("Content-Length");
  // These statuses have no body, whatever the headers say.
  if (answer.status / 100 == 1 || answer.status == 204 || answer.status == 304) {
    end = bodyAt;
  } else if (coding && coding->find("hunked") != std::string::npos) {
    const Framing framing = readChunks(in_, bodyAt, answer.body, end);
    broken = framing == Framing::broken;
    if (framing != Framing::whole) return std::nullopt;
  } else if (length) {
    // A length that does not parse gives 0, an empty body.
    const std::size_t size = std::strtoull(length->c_str(), nullptr, 10);
    if (in_.size() < bodyAt + size) return std::nullopt;
    answer.body = in_.substr(bodyAt, size);
    end = bodyAt + size;
  } else {
    // Framed by the connection's end.
    if (!closed) return std::nullopt;
    answer.body = in_.substr(bodyAt);
    end = in_.size();
  }
  in_.erase(0, end);
  return answer;
}

std::optional<RawAnswer> AnswerReader::next(double seconds) {
  const auto deadline = deadlineIn(seconds);
  for (;;) {
    bool broken = false;
    // What is already buffered is used before reading; a read that brings bytes keeps the loop
    // going even past the deadline, which ends it only when a read brings nothing.
    if (auto answer = takeAnswer(closed_, broken)) return answer;
    if (broken || closed_) return std::nullopt;
    if (readSome(millisecondsLeft(deadline)) == Read::none && Clock::now() >= deadline)
      return std::nullopt;
  }
}

std::optional<RawAnswer> AnswerReader::nextHead(double seconds) {
  const auto deadline = deadlineIn(seconds);
  for (;;) {
    const std::size_t headEnd = in_.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      RawAnswer answer;
      answer.head = in_.substr(0, headEnd);
      answer.status = statusOf(answer.head);
      // The body, or what came of it, stays in in_ for take or buffered.
      in_.erase(0, headEnd + 4);
      return answer;
    }
    if (closed_) return std::nullopt;
    if (readSome(millisecondsLeft(deadline)) == Read::none && Clock::now() >= deadline)
      return std::nullopt;
  }
}

std::optional<std::string> AnswerReader::take(std::size_t count, double seconds) {
  const auto deadline = deadlineIn(seconds);
  while (in_.size() < count) {
    if (closed_) return std::nullopt;
    if (readSome(millisecondsLeft(deadline)) == Read::none && Clock::now() >= deadline)
      return std::nullopt;
  }
  std::string bytes = in_.substr(0, count);
  in_.erase(0, count);
  return bytes;
}

std::string AnswerReader::untilClosed(double seconds) {
  const auto deadline = deadlineIn(seconds);
  while (!closed_) {
    if (readSome(millisecondsLeft(deadline)) == Read::none && Clock::now() >= deadline) break;
  }
  // Whatever stayed from earlier reads comes too, and in_ is left empty, even when the time ran
  // out.
  std::string all;
  all.swap(in_);
  return all;
}

bool AnswerReader::anyCome() {
  readSome(0);
  return !in_.empty() || closed_;
}

bool AnswerReader::closedByPeer() {
  // Reads all the socket holds so that a close behind those bytes is seen; the bytes stay
  // buffered.
  while (readSome(0) == Read::some) {
  }
  return closed_;
}

RawConnection::RawConnection(int port, const char* from, int receiveBuffer)
    : fd_(connectLoopback(port, from, receiveBuffer)), reader_(fd_) {}

RawConnection::~RawConnection() {
  close();
}

void RawConnection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // A fresh reader on -1 drops what was buffered, and every later read through it returns closed.
  reader_ = AnswerReader(-1);
}

bool RawConnection::send(std::string_view bytes) {
  std::size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    // MSG_NOSIGNAL makes a closed peer an error here rather than a SIGPIPE; partial sends loop on,
    // and EINTR is tried again.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return fd_ >= 0;
}

}  // namespace support
