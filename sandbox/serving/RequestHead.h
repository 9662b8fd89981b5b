#pragma once
// A request's head and chunked body as the connection loop reads them, and
// the HTTP library's server whose reading they must match: the loop decides a
// request's lane, where it ends and whether it is refused before the library
// reads a byte of it, so the two readings are kept side by side.
#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sandbox {

// The HTTP library's server used for its parser and routes only: requests
// reach it as complete byte strings from the connection loop, never from a
// socket of its own.
class HttpServer : public httplib::Server {
 public:
  HttpServer();
  void widenListenQueue(int length);
  int listeningSocket() const { return svr_sock_; }
  // The answer to one complete request (`request`: its head and body) that
  // came from `peer` (the address the socket sees: the handler's
  // `remote_addr`). With `keepOpen` false the connection is to be closed once
  // it is written: so it is after a head the library refuses before any of
  // its routes (a method or version it does not know, a header line past its
  // length), whose end the loop and the library could place apart.
  std::string answer(const std::string& request, bool& keepOpen,
                     const std::string& peer = "127.0.0.1");
};

// The path the HTTP library routes `request` (its head at least) on: the
// request line's target without its fragment and query, %xx and %uXXXX
// decoded, read as leniently as the library reads it (blanks around and
// between the parts). Empty for a request line it refuses.
std::string routedPath(std::string_view request);

// What the connection loop decides a request by (its lane, whether its body
// may be coded, where it ends), read from its head as the HTTP library will
// read that head: the library ends a line at a bare LF and skips a line that
// does not end in CRLF, takes a header's name up to its colon as it stands,
// decodes %xx in values, and reads the first of two headers of one name. A
// head on which the two readings could part is refused instead: a NUL, a CR
// or LF that is not part of a CRLF, a folded line (one that starts with a
// blank), a blank before a header's colon, a Content-Length that is not
// digits or two that differ, a Transfer-Encoding other than chunked, or a
// chunked one beside a length.
struct RequestHead {
  std::size_t length = 0;  // through the blank line
  std::string method;      // as the library reads the request line
  std::string path;        // as the handler will see it (routedPath())
  std::optional<std::size_t> contentLength;
  bool chunked = false;
  bool coded = false;  // a Content-Encoding is named
  // The first Authorization header's value as the library reads it (empty
  // without one): whose session asks, for the lanes' shares.
  std::string authorization;
  // The first Expect header asks for "100-continue": the loop answers it
  // itself, once, and hands the head on without its Expect lines.
  bool expectContinue = false;
  // Where each Expect line starts and how long it is (with its CRLF).
  std::vector<std::pair<std::size_t, std::size_t>> expectLines;
};

// The head at the start of `bytes`. Absent while its blank line has not come,
// or when the head is refused: then `refused` is set (the loop answers 400),
// as early as the bytes that refuse it have come.
std::optional<RequestHead> readRequestHead(std::string_view bytes, bool& refused);

// Takes `head`'s Expect lines out of `bytes` (the request at their start)
// and out of its length: the loop answers an Expect itself, and hands the
// library none.
void takeOutExpectLines(std::string& bytes, RequestHead& head);

// Where a chunked body that starts at `from` ends (past its last CRLF).
// Absent while incomplete, or when refused (`refused` set): a chunk size that
// is not hexadecimal digits, or whose digits go on with anything but blanks,
// an extension (`;...`) and CRLF; a chunk's data not followed by CRLF; a NUL,
// CR or LF that is not part of a CRLF in a size line; a trailer (the HTTP
// library refuses every one).
std::optional<std::size_t> chunkedBodyEnd(std::string_view bytes, std::size_t from, bool& refused);

}  // namespace sandbox
