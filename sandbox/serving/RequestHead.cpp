#include "serving/RequestHead.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/foundation/AsciiCase.h"

namespace sandbox {

namespace {

// The digits a Content-Length or a chunk's size may have: either reading
// stays far from overflowing a size (15 hexadecimal digits are 60 bits), and
// no body the loop takes comes near; one of more digits is refused.
constexpr std::size_t kMostLengthDigits = 15;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The parts of `text` between `separator`s, each without the blanks around
// it, empty ones left out: how the HTTP library splits a request line and
// its target.
std::vector<std::string_view> blankTrimmedParts(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t end = text.find(separator);
    const std::string_view part = trimmed(text.substr(0, end));
    if (!part.empty()) parts.push_back(part);
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// The method, target and version of the request line that starts `request`,
// as the library splits it; fewer or more than three parts for a line it
// refuses.
std::vector<std::string_view> requestLineParts(std::string_view request) {
  const std::size_t lineEnd = request.find("\r\n");
  if (lineEnd == std::string_view::npos) return {};
  std::string_view line = request.substr(0, lineEnd);
  // The library reads the line as a C string.
  line = line.substr(0, line.find('\0'));
  return blankTrimmedParts(line, ' ');
}

// A header's value as the library keeps it: without the blanks around it,
// %xx and %uXXXX decoded.
std::string headerValue(std::string_view raw) {
  return httplib::detail::decode_url(std::string(trimmed(raw)), false);
}

// Where the line that starts at `at` ends (at its CR); npos while its CRLF
// has not come. `refused` for a NUL, or a CR or LF that is not a CRLF.
std::size_t strictLineEnd(std::string_view bytes, std::size_t at, bool& refused) {
  for (std::size_t i = at; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\0' || c == '\n') {
      refused = true;
      return std::string_view::npos;
    }
    if (c == '\r') {
      if (i + 1 == bytes.size()) return std::string_view::npos;  // its LF may be on its way
      if (bytes[i + 1] != '\n') {
        refused = true;
        return std::string_view::npos;
      }
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<RequestHead> readRequestHead(std::string_view bytes, bool& refused) {
  refused = false;
  // Every line of the head, each ended by its CRLF, up to the blank one: one
  // pass, which refuses as soon as a byte that could end a line another way
  // has come.
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = strictLineEnd(bytes, at, refused);
    if (end == std::string_view::npos) return std::nullopt;
    if (end == at && !lines.empty()) break;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  RequestHead head;
  head.length = at + 2;
  const auto parts = requestLineParts(bytes);
  if (parts.size() == 3) head.method = std::string(parts[0]);
  head.path = routedPath(bytes);
  bool expectSeen = false;
  std::size_t lineAt = lines.front().size() + 2;
  for (std::size_t i = 1; i < lines.size(); lineAt += lines[i].size() + 2, ++i) {
    const std::string_view line = lines[i];
    // A folded line: the library reads it as a header of its own whose name
    // starts with a blank, where others join it to the header before.
    if (isBlank(line.front())) {
      refused = true;
      return std::nullopt;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;  // no header to the library either
    const std::string_view name = line.substr(0, colon);
    // The library keeps the blank in the name ("Content-Length " frames
    // nothing to it), where others take the name without it.
    if (!name.empty() && isBlank(name.back())) {
      refused = true;
      return std::nullopt;
    }
    const std::string_view raw = trimmed(line.substr(colon + 1));
    if (raw.empty()) continue;  // the library keeps no header without a value
    if (sys::equalsIgnoringCase(name, "Content-Length")) {
      const std::string value = headerValue(raw);
      if (value.empty() || value.size() > kMostLengthDigits ||
          !std::all_of(value.begin(), value.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        refused = true;
        return std::nullopt;
      }
      std::size_t length = 0;
      for (char c : value) length = length * 10 + static_cast<std::size_t>(c - '0');
      if (head.contentLength && *head.contentLength != length) {
        refused = true;
        return std::nullopt;
      }
      head.contentLength = length;
    } else if (sys::equalsIgnoringCase(name, "Transfer-Encoding")) {
      if (!sys::equalsIgnoringCase(headerValue(raw), "chunked")) {
        refused = true;
        return std::nullopt;
      }
      head.chunked = true;
    } else if (sys::equalsIgnoringCase(name, "Content-Encoding")) {
      head.coded = true;
    } else if (sys::equalsIgnoringCase(name, "Authorization")) {
      // The library reads the first of two.
      if (head.authorization.empty()) head.authorization = headerValue(raw);
    } else if (sys::equalsIgnoringCase(name, "Expect")) {
      // The library answers the first one; none reaches it.
      if (!expectSeen)
        head.expectContinue = sys::equalsIgnoringCase(headerValue(raw), "100-continue");
      expectSeen = true;
      head.expectLines.emplace_back(lineAt, line.size() + 2);
    }
  }
  if (head.chunked && head.contentLength) {
    refused = true;
    return std::nullopt;
  }
  return head;
}

void takeOutExpectLines(std::string& bytes, RequestHead& head) {
  for (auto line = head.expectLines.rbegin(); line != head.expectLines.rend(); ++line) {
    bytes.erase(line->first, line->second);
    head.length -= line->second;
  }
}

std::optional<std::size_t> chunkedBodyEnd(std::string_view bytes, std::size_t from, bool& refused) {
  refused = false;
  std::size_t at = from;
  for (;;) {
    // The size line: digits, blanks, an extension, CRLF.
    std::size_t size = 0;
    std::size_t digits = 0;
    std::size_t i = at;
    for (; i < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[i])); ++i, ++digits) {
      if (digits == kMostLengthDigits) {
        refused = true;
        return std::nullopt;
      }
      const char c = sys::asciiLower(bytes[i]);
      size = size * 16 + static_cast<std::size_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (i == bytes.size()) return std::nullopt;
    while (i < bytes.size() && isBlank(bytes[i])) ++i;
    if (i == bytes.size()) return std::nullopt;
    // Past the digits only blanks and an extension: the library reads "0x5"
    // as five, and a size ends where its own reading of digits ends.
    if (digits == 0 || (bytes[i] != ';' && bytes[i] != '\r')) {
      refused = true;
      return std::nullopt;
    }
    const std::size_t lineEnd = strictLineEnd(bytes, i, refused);
    if (lineEnd == std::string_view::npos) return std::nullopt;
    if (size == 0) {
      // The blank line that ends the body. The library refuses a trailer
      // after its own reading of the body, past its routes' first look, and
      // would leave the connection open behind it: the loop refuses it.
      const std::size_t blank = lineEnd + 2;
      if (bytes.size() <= blank) return std::nullopt;
      if (bytes[blank] != '\r') {
        refused = true;
        return std::nullopt;
      }
      if (bytes.size() == blank + 1) return std::nullopt;
      if (bytes[blank + 1] != '\n') {
        refused = true;
        return std::nullopt;
      }
      return blank + 2;
    }
    const std::size_t dataEnd = lineEnd + 2 + size;
    if (bytes.size() < dataEnd + 2) return std::nullopt;
    // The library ends the body at a chunk whose data runs on.
    if (bytes[dataEnd] != '\r' || bytes[dataEnd + 1] != '\n') {
      refused = true;
      return std::nullopt;
    }
    at = dataEnd + 2;
  }
}

namespace {

// A request held in memory as the HTTP library reads a socket.
class BufferStream : public httplib::Stream {
 public:
  BufferStream(const std::string& in, std::string& out, const std::string& peer)
      : in_(in), out_(out), peer_(peer) {}
  bool is_readable() const override { return read_ < in_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, in_.size() - read_);
    std::memcpy(ptr, in_.data() + read_, n);
    read_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_;
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

 private:
  const std::string& in_;
  std::string& out_;
  const std::string& peer_;
  std::size_t read_ = 0;
};

}  // namespace

// --- the HTTP library's side -----------------------------------------------------

std::string routedPath(std::string_view request) {
  const auto parts = requestLineParts(request);
  if (parts.size() != 3) return {};
  std::string_view target = parts[1];
  target = target.substr(0, target.find('#'));
  const auto pieces = blankTrimmedParts(target, '?');
  if (pieces.empty() || pieces.size() > 2) return {};
  return httplib::detail::decode_url(std::string(pieces[0]), false);
}

namespace {
// Set on a worker's thread when the library has read the head of the request
// it answers and goes to its routes.
thread_local bool routesReached = false;
}  // namespace

HttpServer::HttpServer() {
  set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    routesReached = true;
    return HandlerResponse::Unhandled;
  });
}

void HttpServer::widenListenQueue(int length) {
  if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, length);
}

std::string HttpServer::answer(const std::string& request, bool& keepOpen,
                               const std::string& peer) {
  std::string out;
  BufferStream stream(request, out, peer);
  bool closed = false;
  routesReached = false;
  const bool written = process_request(stream, !keepOpen, closed, nullptr);
  if (written && keepOpen && !routesReached) {
    // A head the library refused: its answer said again, saying that the
    // connection closes (reading a refused head costs no more than its
    // lines).
    out.clear();
    BufferStream again(request, out, peer);
    process_request(again, true, closed, nullptr);
    keepOpen = false;
  }
  keepOpen = keepOpen && written && !closed;
  return out;
}

}  // namespace sandbox
