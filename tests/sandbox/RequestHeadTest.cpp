// How the sandbox reads a request's head: the connection loop decides a
// request's lane, whether its body may be coded, and where it ends on the
// head as the HTTP library reads it, or refuses the head (400); and a
// compressed command body is read only by the route that bounds what it
// inflates to, however the request is spelt.
#include <gtest/gtest.h>
#include <httplib.h>
#include <strings.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Gzip.h"
#include "LoopbackLoop.h"
#include "SandboxProcess.h"
#include "SandboxServer.h"
#include "serving/ConnectionLoop.h"
#include "support/net/RawAnswer.h"

namespace {

using sandboxtest::gzipped;

// What the HTTP library read of a request, through routes that take every
// path and method.
struct LibraryReading {
  bool routed = false;
  std::string method;
  std::string path;
  std::optional<std::uint64_t> length;
  bool chunked = false;
  bool coded = false;
  bool expect = false;
  std::string body;
};

LibraryReading readByLibrary(const std::string& request) {
  sandbox::HttpServer http;
  LibraryReading seen;
  auto record = [&seen](const httplib::Request& r, httplib::Response&) {
    seen.routed = true;
    seen.method = r.method;
    seen.path = r.path;
    if (r.has_header("Content-Length"))
      seen.length = r.get_header_value<std::uint64_t>("Content-Length");
    seen.chunked = ::strcasecmp(r.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
    seen.coded = r.has_header("Content-Encoding");
    seen.expect = r.has_header("Expect");
    seen.body = r.body;
  };
  http.Get(".*", record);
  http.Post(".*", record);
  http.Put(".*", record);
  http.Delete(".*", record);
  bool keepOpen = true;
  http.answer(request, keepOpen);
  return seen;
}

// The bytes as the loop hands the library the request at their start:
// framed by its head, its Expect lines taken out; and what follows it on
// the connection after it, for a library that would frame the body
// otherwise to read into.
std::string framedByLoop(const std::string& bytes, const sandbox::RequestHead& head) {
  std::size_t total = head.length + head.contentLength.value_or(0);
  if (head.chunked) {
    bool refused = false;
    total = sandbox::chunkedBodyEnd(bytes, head.length, refused).value_or(bytes.size());
  }
  std::string request = bytes.substr(0, total);
  sandbox::RequestHead framed = head;
  sandbox::takeOutExpectLines(request, framed);
  return request + bytes.substr(total);
}

TEST(RequestHeadTest, TheLoopReadsWhatTheLibraryReads) {
  struct Case {
    const char* what;
    std::string request;  // head, body and what follows on the connection
    const char* method;
    const char* path;
    std::optional<std::size_t> length;
    bool chunked;
    bool coded;
    bool expect;
    const char* body;
  };
  const std::string line = "POST /im/send HTTP/1.1\r\nHost: x\r\n";
  const std::string next = "GET /next HTTP/1.1\r\n\r\n";
  const std::vector<Case> cases = {
      {"a length", line + "Content-Length: 3\r\n\r\nabc" + next, "POST", "/im/send", 3, false,
       false, false, "abc"},
      {"a length named in lower case", line + "content-length: 3\r\n\r\nabc" + next, "POST",
       "/im/send", 3, false, false, false, "abc"},
      {"a length with blanks around it", line + "Content-Length: \t3 \t\r\n\r\nabc" + next, "POST",
       "/im/send", 3, false, false, false, "abc"},
      {"a length written with an escape", line + "Content-Length: %33\r\n\r\nabc" + next, "POST",
       "/im/send", 3, false, false, false, "abc"},
      {"a length given twice alike", line + "Content-Length: 3\r\nContent-length: 3\r\n\r\nabc",
       "POST", "/im/send", 3, false, false, false, "abc"},
      {"an empty length, which is no header to the library",
       line + "Content-Length:  \r\nContent-Length: 3\r\n\r\nabc" + next, "POST", "/im/send", 3,
       false, false, false, "abc"},
      {"no length", line + "\r\n", "POST", "/im/send", std::nullopt, false, false, false, ""},
      {"chunks", line + "Transfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\n0\r\n\r\n" + next,
       "POST", "/im/send", std::nullopt, true, false, false, "abc"},
      {"chunks named in capitals",
       line + "TRANSFER-ENCODING: CHUNKED\r\n\r\n3\r\nabc\r\n0\r\n\r\n" + next, "POST", "/im/send",
       std::nullopt, true, false, false, "abc"},
      {"chunks written with an escape",
       line + "Transfer-Encoding: %63hunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" + next, "POST",
       "/im/send", std::nullopt, true, false, false, "abc"},
      {"a coded body named in lower case",
       line + "content-encoding: identity\r\nContent-Length: 3\r\n\r\nabc", "POST", "/im/send", 3,
       false, true, false, "abc"},
      {"a coding written with an escape",
       line + "Content-Encoding: %69dentity\r\nContent-Length: 3\r\n\r\nabc", "POST", "/im/send", 3,
       false, true, false, "abc"},
      {"a coding with an empty value, no header to the library",
       line + "Content-Encoding:\r\nContent-Length: 3\r\n\r\nabc", "POST", "/im/send", 3, false,
       false, false, "abc"},
      {"an Expect the loop answers itself",
       line + "Expect: 100-continue\r\nContent-Length: 3\r\n\r\nabc", "POST", "/im/send", 3, false,
       false, true, "abc"},
      {"an Expect asked twice", line + "Expect: 100-continue\r\nExpect: 100-continue\r\n\r\n",
       "POST", "/im/send", std::nullopt, false, false, true, ""},
      {"an Expect of something else", line + "Expect: x\r\nContent-Length: 3\r\n\r\nabc", "POST",
       "/im/send", 3, false, false, false, "abc"},
      {"a line without a colon, no header to either",
       line + "Content-Length 9\r\nContent-Length: 3\r\n\r\nabc", "POST", "/im/send", 3, false,
       false, false, "abc"},
      {"an escaped path", "PUT /im/%73end HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "PUT",
       "/im/send", 3, false, false, false, "abc"},
      {"a length on a GET, framed though the library does not read it",
       "GET /im/events HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc" + next, "GET", "/im/events", 3,
       false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool refused = true;
    const auto head = sandbox::readRequestHead(c.request, refused);
    ASSERT_FALSE(refused);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->method, c.method);
    EXPECT_EQ(head->path, c.path);
    EXPECT_EQ(head->contentLength, c.length);
    EXPECT_EQ(head->chunked, c.chunked);
    EXPECT_EQ(head->coded, c.coded);
    EXPECT_EQ(head->expectContinue, c.expect);

    const LibraryReading seen = readByLibrary(framedByLoop(c.request, *head));
    ASSERT_TRUE(seen.routed);
    EXPECT_EQ(seen.method, head->method);
    EXPECT_EQ(seen.path, head->path);
    EXPECT_EQ(seen.length, head->contentLength);
    EXPECT_EQ(seen.chunked, head->chunked);
    EXPECT_EQ(seen.coded, head->coded);
    EXPECT_FALSE(seen.expect) << "an Expect reached the library";
    EXPECT_EQ(seen.body, c.body);
  }
}

// The loop answers an Expect itself, so it decides as the library would
// have: by the first Expect line, whatever lines of that name follow.
TEST(RequestHeadTest, AnExpectIsDecidedByItsFirstLineAsTheLibraryDecidesIt) {
  const std::vector<std::vector<std::string>> lines = {
      {"100-continue"},
      {"x"},
      {"100-continue", "x"},
      {"x", "100-continue"},
      {"100-continue", "100-continue"},
  };
  for (const auto& values : lines) {
    std::string request = "POST /im/send HTTP/1.1\r\nHost: x\r\n";
    std::string trace;
    for (const auto& value : values) {
      request += "Expect: " + value + "\r\n";
      trace += value + "; ";
    }
    SCOPED_TRACE(trace);
    request += "Content-Length: 3\r\n\r\nabc";
    bool refused = true;
    const auto head = sandbox::readRequestHead(request, refused);
    ASSERT_TRUE(head);
    sandbox::HttpServer http;
    http.Post(".*", [](const httplib::Request&, httplib::Response&) {});
    bool keepOpen = true;
    const bool libraryContinues =
        http.answer(request, keepOpen).rfind("HTTP/1.1 100 Continue\r\n", 0) == 0;
    EXPECT_EQ(head->expectContinue, libraryContinues);
    EXPECT_EQ(head->expectContinue, values.front() == "100-continue");
  }
}

TEST(RequestHeadTest, AHeadTheLibraryCouldReadAnotherWayIsRefused) {
  const std::string line = "POST /im/send HTTP/1.1\r\nHost: x\r\n";
  struct Case {
    const char* what;
    std::string head;
  };
  const std::vector<Case> cases = {
      {"a coding behind a bare LF", line + "X-Pad: 1\nContent-Encoding: gzip\r\n\r\n"},
      {"a length behind a bare LF", line + "X-Pad: 1\nContent-Length: 3\r\n\r\n"},
      {"chunks behind a bare LF", line + "X-Pad: 1\nTransfer-Encoding: chunked\r\n\r\n"},
      {"a head ended by bare LFs", "POST /im/send HTTP/1.1\nContent-Length: 3\n\n"},
      {"a request line ended by a bare LF", "POST /im/send HTTP/1.1\nHost: x\r\n\r\n"},
      {"a bare CR", line + "X-Pad: 1\rContent-Length: 3\r\n\r\n"},
      {"a NUL in a value", line + "Content-Length: 3" + std::string(1, '\0') + "9\r\n\r\n"},
      {"a NUL before a name", line + std::string(1, '\0') + "Content-Length: 3\r\n\r\n"},
      {"a NUL in the request line", "POST /im/send" + std::string(1, '\0') + " HTTP/1.1\r\n\r\n"},
      {"a folded line", line + "X-Pad: 1\r\n Content-Length: 3\r\n\r\n"},
      {"a line folded by a tab", line + "X-Pad: 1\r\n\tContent-Length: 3\r\n\r\n"},
      {"a blank before a colon", line + "Content-Length : 3\r\n\r\n"},
      {"a tab before a colon", line + "Content-Encoding\t: gzip\r\n\r\n"},
      {"two lengths that differ", line + "Content-Length: 3\r\nContent-Length: 4\r\n\r\n"},
      {"a length with a sign", line + "Content-Length: +3\r\n\r\n"},
      {"a negative length", line + "Content-Length: -1\r\n\r\n"},
      {"a length with digits after other text", line + "Content-Length: 3x\r\n\r\n"},
      {"a length that escapes to other text", line + "Content-Length: 3%20\r\n\r\n"},
      {"a length of sixteen digits", line + "Content-Length: 1000000000000000\r\n\r\n"},
      {"chunks beside a length", line + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"},
      {"a transfer coding other than chunks", line + "Transfer-Encoding: gzip\r\n\r\n"},
      {"chunks and another transfer coding",
       line + "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n"},
      {"a list of transfer codings", line + "Transfer-Encoding: gzip, chunked\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool refused = false;
    EXPECT_FALSE(sandbox::readRequestHead(c.head, refused));
    EXPECT_TRUE(refused);
  }
}

TEST(RequestHeadTest, AHeadIsRefusedAsSoonAsWhatRefusesItComes) {
  bool refused = false;
  EXPECT_FALSE(sandbox::readRequestHead("POST /im/send HTTP/1.1\r\nX-Pad: 1\n", refused));
  EXPECT_TRUE(refused) << "a bare LF before the head's end";
  // A CR last may be a CRLF half come, and a head without its blank line is
  // still on its way.
  for (const std::string partial : {"POST /im/send HTTP/1.1\r", "POST /im/send HTTP/1.1\r\nX: 1\r",
                                    "POST /im/send HTTP/1.1\r\nX: 1\r\n"}) {
    SCOPED_TRACE(partial);
    EXPECT_FALSE(sandbox::readRequestHead(partial, refused));
    EXPECT_FALSE(refused);
  }
}

TEST(RequestHeadTest, ChunkedBodiesAreFramedAsTheLibraryReadsThemOrRefused) {
  enum class Is { framed, incomplete, refused };
  struct Case {
    const char* what;
    std::string body;
    Is is;
  };
  const std::string nul(1, '\0');
  const std::vector<Case> cases = {
      {"chunks", "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", Is::framed},
      {"a chunk with an extension", "3;name=value\r\nabc\r\n0\r\n\r\n", Is::framed},
      {"blanks before an extension", "3 \t;x\r\nabc\r\n0 \r\n\r\n", Is::framed},
      {"capital digits", "A\r\n0123456789\r\n0\r\n\r\n", Is::framed},
      {"data of any bytes", "5\r\na\r\n" + nul + "b\r\n0\r\n\r\n", Is::framed},
      {"a trailer, which the library refuses", "3\r\nabc\r\n0\r\nX-Trailer: 1\r\n\r\n",
       Is::refused},
      {"a trailer half come", "3\r\nabc\r\n0\r\nX", Is::refused},
      {"the last blank line half come", "3\r\nabc\r\n0\r\n\r", Is::incomplete},
      {"nothing yet", "", Is::incomplete},
      {"a size half come", "3", Is::incomplete},
      {"a size line half ended", "3\r", Is::incomplete},
      {"data half come", "3\r\nab", Is::incomplete},
      {"data without its CRLF yet", "3\r\nabc\r", Is::incomplete},
      {"no blank line after the last chunk", "3\r\nabc\r\n0\r\n", Is::incomplete},
      {"a size the library reads as hexadecimal with its prefix", "0x3\r\nabc\r\n0\r\n\r\n",
       Is::refused},
      {"a size after blanks", " 3\r\nabc\r\n0\r\n\r\n", Is::refused},
      {"a size with a sign", "+3\r\nabc\r\n0\r\n\r\n", Is::refused},
      {"no size", ";x\r\nabc\r\n0\r\n\r\n", Is::refused},
      {"a size followed by other text", "3x\r\nabc\r\n0\r\n\r\n", Is::refused},
      {"a size of sixteen digits", "1000000000000000\r\n", Is::refused},
      {"a size line ended by a bare LF", "3\nabc\r\n0\r\n\r\n", Is::refused},
      {"an extension with a bare LF", "3;x\nab\r\nabc\r\n0\r\n\r\n", Is::refused},
      {"an extension with a NUL", "3;x" + nul + "\r\nabc\r\n0\r\n\r\n", Is::refused},
      {"data that runs past its size", "3\r\nabcd\r\n0\r\n\r\n", Is::refused},
      {"data ended by a CR alone", "3\r\nabc\rX0\r\n\r\n", Is::refused},
      {"data ended by a LF alone", "3\r\nabc\n0\r\n\r\n", Is::refused},
      {"a trailer ended by a bare LF", "3\r\nabc\r\n0\r\nX: 1\n\r\n", Is::refused},
  };
  const std::string head = "POST /im/send HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string next = "GET /next HTTP/1.1\r\n\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = head + c.body + (c.is == Is::framed ? next : "");
    bool refused = false;
    const auto end = sandbox::chunkedBodyEnd(bytes, head.size(), refused);
    EXPECT_EQ(refused, c.is == Is::refused);
    if (c.is != Is::framed) {
      EXPECT_FALSE(end);
      continue;
    }
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, head.size() + c.body.size());
  }
  // The library reads the same bytes as the loop: a trailer is refused by it
  // too, the body without one reaches its route.
  EXPECT_FALSE(readByLibrary(head + "3\r\nabc\r\n0\r\nX-Trailer: 1\r\n\r\n").routed);
  EXPECT_EQ(readByLibrary(head + "3\r\nabc\r\n0\r\n\r\n").body, "abc");
}

// A loop with the sandbox's own limits serving stand-in routes that note
// what reaches them.
class HeadServer {
 public:
  HeadServer() {
    auto note = [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      routed_.push_back(request.method + " " + request.path + " " + request.body +
                        (request.has_header("Expect") ? " (with an Expect)" : ""));
      response.set_content("{}", "application/json");
    };
    served_.http().Post("/im/register", note);
    served_.http().Get("/smuggled", note);
    // A route that refuses what it is given: its own 400.
    served_.http().Get("/refusing",
                       [this](const httplib::Request& request, httplib::Response& response) {
                         std::lock_guard lock(mutex_);
                         routed_.push_back(request.method + " " + request.path);
                         response.status = 400;
                       });
    served_.serve();
  }
  int port() const { return served_.port(); }
  std::vector<std::string> routed() {
    std::lock_guard lock(mutex_);
    return routed_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> routed_;
  sandboxtest::LoopbackLoop served_{sandbox::SandboxServer::connectionLimits()};
};

// Sends `pieces` one write each on a connection of its own and reads what
// comes back until the server closes it (20 s at most).
std::string everythingAnswered(int port, const std::vector<std::string>& pieces) {
  support::RawConnection connection(port);
  if (!connection.connected()) return "no connection";
  for (const auto& piece : pieces) {
    if (!connection.send(piece)) return connection.untilClosed(0);
  }
  return connection.untilClosed(20);
}

std::string everythingAnswered(int port, const std::string& request) {
  return everythingAnswered(port, std::vector<std::string>{request});
}

std::size_t answersIn(const std::string& bytes) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find("HTTP/1.1 "); at != std::string::npos;
       at = bytes.find("HTTP/1.1 ", at + 1))
    ++count;
  return count;
}

// A header behind a bare LF is one harmless line to a reader that splits at
// CRLF and a header of its own to the library: a gzip body the library would
// inflate without bound, or a length that leaves the body to be read as the
// next request. The head is refused and the connection closed, unread.
TEST(RequestHeadTest, AHeaderHiddenBehindABareLineFeedReachesNoRoute) {
  HeadServer server;
  const std::string registration = gzipped(R"({"userName":"stranger","password":"x"})");
  const std::string smuggled = "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
  struct Case {
    const char* what;
    std::string request;
  };
  const std::vector<Case> cases = {
      {"a hidden gzip",
       "POST /im/register HTTP/1.1\r\nHost: x\r\nX-Pad: 1\nContent-Encoding: "
       "gzip\r\nContent-Length: " +
           std::to_string(registration.size()) + "\r\n\r\n" + registration},
      {"a hidden length", "POST /im/register HTTP/1.1\r\nHost: x\r\nX-Pad: 1\nContent-Length: " +
                              std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answered = everythingAnswered(server.port(), c.request);
    EXPECT_EQ(answered.rfind("HTTP/1.1 400 ", 0), 0u) << answered;
    EXPECT_EQ(answersIn(answered), 1u) << answered;
    EXPECT_TRUE(server.routed().empty()) << server.routed().front();
  }
}

// A head (a request line and headers of up to 8 KB each, the library's own
// bound) of `size` bytes through its blank line, asking for the connection
// to close after its answer.
std::string headOfSize(std::size_t size) {
  std::string head = "POST /im/register HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
  const std::string end = "Content-Length: 2\r\n\r\n";
  for (int n = 0; head.size() + end.size() < size; ++n) {
    const std::string name = "X-Pad-" + std::to_string(n) + ": ";
    const std::size_t left = size - head.size() - end.size();
    // A line never shorter than its name, so the last one fits exactly.
    const std::size_t line = left <= 8000 ? left : std::min<std::size_t>(4000, left - 100);
    head += name + std::string(line - name.size() - 2, 'p') + "\r\n";
  }
  return head + end;
}

// The head bound (64 KiB through the blank line) holds for every head,
// whether it arrives whole in one write or in pieces: one past it is
// answered 431 and reaches no route.
TEST(RequestHeadTest, TheHeadBoundHoldsHoweverTheHeadArrives) {
  HeadServer server;
  struct Case {
    const char* what;
    std::size_t size;
    bool served;
  };
  const Case cases[] = {
      {"at the bound", 64 * 1024, true},
      {"a byte past it", 64 * 1024 + 1, false},
      {"98 KB", 98 * 1000, false},
      {"197 KB", 197 * 1000, false},
  };
  for (const Case& c : cases) {
    const std::string head = headOfSize(c.size);
    ASSERT_EQ(head.size(), c.size);
    const std::string request = head + "{}";
    for (const bool pieces : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (pieces ? ", in pieces" : ", in one write"));
      const std::size_t routedBefore = server.routed().size();
      const std::string answered =
          pieces ? everythingAnswered(server.port(),
                                      {request.substr(0, 1000), request.substr(1000, 40000),
                                       request.substr(41000)})
                 : everythingAnswered(server.port(), request);
      EXPECT_EQ(answered.rfind(c.served ? "HTTP/1.1 200 " : "HTTP/1.1 431 ", 0), 0u)
          << answered.substr(0, answered.find("\r\n"));
      EXPECT_EQ(server.routed().size(), routedBefore + (c.served ? 1 : 0));
    }
  }
}

// A head the library refuses before its routes (the loop frames it, the
// library reads it otherwise) is answered 400 by the library and the
// connection is closed after it: the request behind it on the connection
// is never read. A route's own 400 leaves the connection open for the next.
TEST(RequestHeadTest, AConnectionIsClosedAfterAHeadTheLibraryRefuses) {
  HeadServer server;
  const std::string next = "GET /smuggled HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  struct Case {
    const char* what;
    std::string request;
  };
  const std::vector<Case> cases = {
      {"a version the library does not speak", "GET /refusing HTTP/2.0\r\nHost: x\r\n\r\n"},
      {"a request line of two parts", "GET /refusing\r\n\r\n"},
      {"a method in lower case", "get /refusing HTTP/1.1\r\nHost: x\r\n\r\n"},
      {"a method the library does not know", "FETCH /refusing HTTP/1.1\r\nHost: x\r\n\r\n"},
      {"tabs in the request line", "GET\t/refusing\tHTTP/1.1\r\nHost: x\r\n\r\n"},
      {"a header line of 9 000 bytes",
       "GET /refusing HTTP/1.1\r\nX-Long: " + std::string(9000, 'l') + "\r\n\r\n"},
      {"a chunk trailer",
       "POST /im/register HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
       "2\r\n{}\r\n0\r\nX-Trailer: 1\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answered = everythingAnswered(server.port(), c.request + next);
    EXPECT_EQ(answered.rfind("HTTP/1.1 400 ", 0), 0u) << answered;
    EXPECT_EQ(answersIn(answered), 1u) << answered;
    EXPECT_TRUE(server.routed().empty()) << server.routed().back();
  }

  const std::string answered =
      everythingAnswered(server.port(), "GET /refusing HTTP/1.1\r\nHost: x\r\n\r\n" + next);
  EXPECT_EQ(answered.rfind("HTTP/1.1 400 ", 0), 0u) << answered;
  EXPECT_EQ(answersIn(answered), 2u) << answered;
  EXPECT_EQ(server.routed(), (std::vector<std::string>{"GET /refusing", "GET /smuggled "}));
}

// The loop answers an Expect itself, once, and hands the library a head
// without any Expect line: the library would answer the first one again
// inside its answer.
TEST(RequestHeadTest, AnExpectIsAnsweredByTheLoopAlone) {
  HeadServer server;
  support::RawConnection connection(server.port());
  ASSERT_TRUE(connection.connected());
  const std::string head =
      "POST /im/register HTTP/1.1\r\nHost: x\r\nConnection: close\r\nExpect: 100-continue\r\n"
      "Expect: 100-continue\r\nContent-Length: 3\r\n\r\n";
  ASSERT_TRUE(connection.send(head));
  // The body goes once the loop has asked for it.
  const auto asked = connection.answer();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->head, "HTTP/1.1 100 Continue");
  EXPECT_FALSE(connection.answered()) << "nothing more before the body";
  ASSERT_TRUE(connection.send("abc"));
  const std::string got = connection.untilClosed();
  EXPECT_EQ(got.rfind("HTTP/1.1 200 ", 0), 0u) << got;
  EXPECT_EQ(server.routed(), std::vector<std::string>{"POST /im/register abc"});
}

// The command route reads a compressed body itself and stops at the body
// bound of what it inflates to (8 MB), on every spelling of the request the
// library reads as that route: a small gzip of zeros that inflates past it
// is answered 413 however it is written. Any other method on the route would
// have the library inflate all of it first, and is refused unread. (Each
// spelling has the sandbox inflate its 8 MB: about a tenth of a second.)
TEST(RequestHeadTest, ACompressedCommandIsReadToTheBodyBoundHoweverSpelt) {
  sandboxtest::SandboxProcess sandbox;
  ASSERT_TRUE(sandbox.start()) << "build haldren-sandbox first";
  const std::string marker = "origin: " + sandbox.settings().clientMarker + "\r\n";
  const std::string bomb = gzipped(std::string(9 * 1024 * 1024, '\0'));
  ASSERT_LT(bomb.size(), 64u * 1024);
  auto sized = [](const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  char chunkSize[32];
  std::snprintf(chunkSize, sizeof chunkSize, "%zx\r\n", bomb.size());
  const std::string chunked =
      "Transfer-Encoding: chunked\r\n\r\n" + std::string(chunkSize) + bomb + "\r\n0\r\n\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  // Each closes its connection after its answer.
  const std::string line =
      "POST /center/command HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + marker;
  const std::vector<Case> cases = {
      {"gzip", line + "Content-Encoding: gzip\r\n" + sized(bomb), 413},
      {"the header named in lower case", line + "content-encoding: gzip\r\n" + sized(bomb), 413},
      {"deflate", line + "Content-Encoding: deflate\r\n" + sized(bomb), 413},
      {"a coding written with an escape", line + "Content-Encoding: %67zip\r\n" + sized(bomb), 413},
      {"chunks", line + "Content-Encoding: gzip\r\n" + chunked, 413},
      {"after an Expect", line + "Expect: 100-continue\r\nContent-Encoding: gzip\r\n" + sized(bomb),
       413},
      {"an escaped path",
       "POST /center/%63ommand HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + marker +
           "Content-Encoding: gzip\r\n" + sized(bomb),
       413},
      {"PUT", "PUT /center/command HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\n" + sized(bomb),
       415},
      {"PATCH",
       "PATCH /center/command HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\n" + sized(bomb),
       415},
      {"DELETE",
       "DELETE /center/command HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\n" + sized(bomb),
       415},
      {"a command within the bound",
       line + "Content-Encoding: gzip\r\n" +
           sized(gzipped(sandbox.commandBody({{"command", "controlLine"}, {"alias", 6190}},
                                             sys::Value::object()))),
       200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string answered = everythingAnswered(sandbox.port(), c.request);
    // The loop's own interim answer to an Expect comes first.
    if (answered.rfind("HTTP/1.1 100 ", 0) == 0) answered.erase(0, answered.find("\r\n\r\n") + 4);
    EXPECT_EQ(answered.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u)
        << answered.substr(0, answered.find("\r\n"));
  }
}

}  // namespace
