#pragma once
// HTTP answers read off a raw socket, as a test or benchmark that speaks to
// a server byte by byte reads them: the head up to its blank line, and the
// body framed as the head says (a Content-Length, chunks, or the end of the
// connection), header names matched in any letter case as HTTP has them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace support {

// The value of the first header `name` (any letter case) in `head` (a
// status or request line and its headers, with or without the blank line),
// blanks around it dropped; nothing when there is none.
std::optional<std::string> headerValue(std::string_view head, std::string_view name);

struct RawAnswer {
  int status = 0;    // 0 when the status line could not be read
  std::string head;  // the status line and headers, without the blank line
  std::string body;  // the body as framed, its chunks joined
  std::optional<std::string> header(std::string_view name) const { return headerValue(head, name); }
};

// Reads the answers that come on a socket it does not own, one after
// another: what came after one answer is kept for the next. Each read waits
// up to `seconds` of real time for the bytes it needs.
class AnswerReader {
 public:
  explicit AnswerReader(int fd) : fd_(fd) {}

  // The next whole answer; nothing when it has not all come in time, when
  // the peer closed before its end (a body that the close ends is whole
  // then), or when its chunks are not chunks.
  std::optional<RawAnswer> next(double seconds = 20);
  // The next answer's head (its body left to come and unread); nothing when
  // it has not all come in time or the peer closed first.
  std::optional<RawAnswer> nextHead(double seconds = 20);
  // The next `count` bytes, once they have all come (nothing when they have
  // not in time, or the peer closed first).
  std::optional<std::string> take(std::size_t count, double seconds = 20);
  // Every byte from here until the peer closes its side (or the time is up).
  std::string untilClosed(double seconds = 20);
  // What has come and is not read yet.
  const std::string& buffered() const { return in_; }
  // Whether the peer has said anything: a byte of an answer come (read or
  // waiting on the socket), or the end of the connection.
  bool anyCome();
  // Whether the peer has closed its side; what it sent before stays to be
  // read.
  bool closedByPeer();
  // Whether the connection ended in a reset (ECONNRESET), not in the peer's
  // orderly close: what the peer's system held unsent was dropped.
  bool endedInReset() const { return reset_; }

 private:
  enum class Read { some, none, closed };
  // Reads what the socket holds, waiting up to `milliseconds` for some.
  Read readSome(int milliseconds);
  // The answer `in_` holds whole at its front, taken off it; nothing while
  // it needs more bytes (`closed`: none will come), or (`broken`) when its
  // chunks cannot be read.
  std::optional<RawAnswer> takeAnswer(bool closed, bool& broken);

  int fd_;
  std::string in_;
  bool closed_ = false;
  bool reset_ = false;
};

// A loopback connection that sends what it is given and nothing more, and
// reads its answers with an AnswerReader. Made as connectLoopback() makes
// one; closed when it goes.
class RawConnection {
 public:
  explicit RawConnection(int port, const char* from = nullptr, int receiveBuffer = 0);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Sends all of `bytes`; false when the connection would not take them.
  bool send(std::string_view bytes);
  AnswerReader& answers() { return reader_; }
  std::optional<RawAnswer> answer(double seconds = 20) { return reader_.next(seconds); }
  std::optional<RawAnswer> head(double seconds = 20) { return reader_.nextHead(seconds); }
  std::string untilClosed(double seconds = 20) { return reader_.untilClosed(seconds); }
  bool answered() { return reader_.anyCome(); }
  bool closedByServer() { return reader_.closedByPeer(); }
  // Closes the connection now.
  void close();

 private:
  int fd_ = -1;
  AnswerReader reader_;
};

}  // namespace support
