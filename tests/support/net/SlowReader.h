#pragma once
// A loopback HTTP connection that reads its answers slowly, or not at all:
// its receive buffer is made as small as the system allows before it
// connects, so that what a server writes to it waits on the server's side,
// as it would for a peer on a slow line. It reads an answer's head when
// asked, and its body only when asked.
#include <cstddef>
#include <optional>
#include <string>

#include "support/net/RawAnswer.h"

namespace support {

class SlowReader {
 public:
  explicit SlowReader(int port) : connection_(port, nullptr, 1) {}
  SlowReader(const SlowReader&) = delete;
  SlowReader& operator=(const SlowReader&) = delete;

  bool connected() const { return connection_.connected(); }
  bool send(const std::string& bytes) { return connection_.send(bytes); }

  struct Head {
    int status = 0;
    std::size_t length = 0;  // its Content-Length
    std::string start;       // what has come of the body with the head
  };
  // The head of the next answer, read once it has all come (nothing when the
  // server closed first, or nothing came for ever: support::kForEverSeconds).
  // Reads no further than the socket has already taken.
  std::optional<Head> head();
  // The rest of the answer whose head() was read: its whole body, once it
  // has all come (nothing when the server closed first, or for ever). Read
  // through the small buffer, a body of megabytes takes a while on a busy
  // machine.
  std::optional<std::string> body();
  // Closes the connection now.
  void close() { connection_.close(); }

 private:
  RawConnection connection_;
  std::optional<std::size_t> length_;  // of the body whose head was read
};

}  // namespace support
