// The connection loop's reading of a request's head against the HTTP
// library's own. Whatever head the loop does not refuse, the library, given
// the request as the loop frames and hands it on (and the bytes after it),
// must see what the loop decided on: the same method and path (the lane), the same framing (a
// length or chunks, and the body the loop framed), a Content-Encoding
// exactly when the loop saw one (what is refused unread), and no Expect (the
// loop answers it itself). A head the library refuses reaches no handler and
// is not compared.
#include <strings.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "serving/RequestHead.h"

namespace {

// What a route's handler saw of the last request.
struct Seen {
  bool called = false;
  std::string method;
  std::string path;
  bool hasLength = false;
  std::uint64_t length = 0;
  bool chunked = false;
  bool coded = false;
  std::string encoding;
  std::string body;
};
Seen seen;

sandbox::HttpServer& library() {
  static sandbox::HttpServer* http = [] {
    auto* server = new sandbox::HttpServer;
    auto record = [](const httplib::Request& request, httplib::Response& response) {
      seen.called = true;
      seen.method = request.method;
      seen.path = request.path;
      seen.hasLength = request.has_header("Content-Length");
      seen.length = request.get_header_value<std::uint64_t>("Content-Length");
      // As the library tells a chunked body: the first header, compared as a
      // C string.
      seen.chunked =
          ::strcasecmp(request.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
      seen.coded = request.has_header("Content-Encoding");
      seen.encoding = request.get_header_value("Content-Encoding");
      seen.body = request.body;
      response.status = 200;
    };
    server->Get(".*", record);
    server->Post(".*", record);
    server->Put(".*", record);
    server->Patch(".*", record);
    server->Delete(".*", record);
    server->Options(".*", record);
    return server;
  }();
  return *http;
}

// The data of a chunked body the loop accepted: each size is the hexadecimal
// digits its line starts with.
std::string dechunked(std::string_view body) {
  std::string data;
  std::size_t at = 0;
  for (;;) {
    std::size_t size = 0;
    for (std::size_t i = at; std::isxdigit(static_cast<unsigned char>(body[i])); ++i) {
      const int c = std::tolower(static_cast<unsigned char>(body[i]));
      size = size * 16 + static_cast<std::size_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (size == 0) return data;
    const std::size_t start = body.find("\r\n", at) + 2;
    data.append(body.substr(start, size));
    at = start + size + 2;
  }
}

// Whether the library reads the body at all: only of these methods, and of a
// DELETE only with a length (the loop frames it the same, and the library
// leaves what it does not read).
bool readsBody(const Seen& request) {
  return request.method == "POST" || request.method == "PUT" || request.method == "PATCH" ||
         (request.method == "DELETE" && request.hasLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bool refused = false;
  auto head = sandbox::readRequestHead(bytes, refused);
  if (!head) return 0;
  std::size_t total = head->length;
  if (head->chunked) {
    auto end = sandbox::chunkedBodyEnd(bytes, head->length, refused);
    if (!end) return 0;
    total = *end;
  } else {
    total += head->contentLength.value_or(0);
    if (total > bytes.size()) return 0;
  }
  // The request as the loop hands it on: without its Expect lines.
  std::string request(bytes.substr(0, total));
  sandbox::takeOutExpectLines(request, *head);
  const std::size_t headLength = head->length;

  // What follows on the connection comes after it: a library that frames
  // the body otherwise reads into it, or stops short of the loop's end.
  const std::string_view rest = bytes.substr(total);
  request.append(rest);

  seen = {};
  bool keepOpen = true;
  const std::string answer = library().answer(request, keepOpen);
  if (answer.rfind("HTTP/1.1 100", 0) == 0) std::abort();  // an Expect the loop let through
  if (!seen.called) return 0;
  if (seen.method != head->method || seen.path != head->path) std::abort();
  if (seen.chunked != head->chunked) std::abort();
  if (seen.hasLength != head->contentLength.has_value()) std::abort();
  if (seen.hasLength && seen.length != *head->contentLength) std::abort();
  if (seen.coded != head->coded) std::abort();
  // The body the library read is the one the loop framed (an inflated one
  // aside: that is the library's to inflate).
  const bool inflated = seen.encoding == "gzip" || seen.encoding == "deflate" ||
                        seen.encoding.find("br") != std::string::npos;
  if (readsBody(seen) && !inflated) {
    const std::string_view body =
        std::string_view(request).substr(headLength, request.size() - rest.size() - headLength);
    // Without a length or chunks the library reads to the end of what it is
    // given, which in the loop is the request alone.
    const std::string framed = head->chunked         ? dechunked(body)
                               : head->contentLength ? std::string(body)
                                                     : std::string(body) + std::string(rest);
    if (seen.body != framed) std::abort();
  }
  return 0;
}
