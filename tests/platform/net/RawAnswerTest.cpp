// The raw answer reader the server tests read HTTP with: each answer framed
// as its head says, whatever the letter case of its header names, and what
// comes after an answer kept for the next.
#include "support/net/RawAnswer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The two ends of a local stream: the test writes a server's bytes on one
// and reads them with an AnswerReader on the other.
class Line {
 public:
  // If socketpair fails, both ends stay -1. Every later send then fails, and each test's
  // ASSERT_TRUE on write stops it there.
  Line() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_) != 0) ends_[0] = ends_[1] = -1;
  }
  // Closes each end still open. An end already closed by closeWriting is -1 and is skipped, so no
  // descriptor is closed twice.
  ~Line() {
    for (int end : ends_)
      if (end >= 0) ::close(end);
  }
  // Copying is deleted because two copies would both close the same two descriptors.
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  int reading() const { return ends_[0]; }
  // True only when one send took every byte. With MSG_NOSIGNAL, a send to a closed peer returns an
  // error instead of raising SIGPIPE.
  bool write(const std::string& bytes) {
    return ::send(ends_[1], bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Closing the writing end gives the reader end-of-stream. Setting it to -1 keeps the destructor
  // from closing it again.
  void closeWriting() {
    ::close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
};

// Each case is followed by `next`, so the reader must stop exactly at the case's last byte. For
// example, a reader taking the 99 from "X-Note: Content-Length: 99" would swallow "ok" and all of
// `next`.
TEST(RawAnswerTest, EachAnswerIsFramedAsItsHeadSays) {
  const std::string next = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnext";
  struct Case {
    const char* what;
    std::string answer;
    int status;
    std::string body;
  };
  // The 100 and 204 answers carry no length and no chunks, yet each ends at its blank line. The
  // chunk sizes are hex: "A" is 10, so 3 + 10 gives the 13 bytes "abc0123456789".
  const std::vector<Case> cases = {
      {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello"},
      {"a length named in lower case", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello", 200,
       "hello"},
      {"a length in capitals without a blank", "HTTP/1.1 200 OK\r\nCONTENT-LENGTH:5\r\n\r\nhello",
       200, "hello"},
      {"a header whose value names a length",
       "HTTP/1.1 200 OK\r\nX-Note: Content-Length: 99\r\nContent-Length: 2\r\n\r\nok", 200, "ok"},
      {"a longer name that starts as the length's",
       "HTTP/1.1 200 OK\r\nContent-Length-Note: 99\r\nContent-Length: 2\r\n\r\nok", 200, "ok"},
      {"chunks with an extension and a trailer",
       "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n"
       "3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nX-Trailer: 1\r\n\r\n",
       200, "abc0123456789"},
      {"an empty body", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", 400, ""},
      {"an interim answer", "HTTP/1.1 100 Continue\r\n\r\n", 100, ""},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh Line per case, so bytes left over from one case never reach the next.
    Line line;
    // Both answers are written before the reader exists, so they sit buffered in the socket
    // together.
    ASSERT_TRUE(line.write(c.answer + next));
    support::AnswerReader reader(line.reading());
    const auto answer = reader.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->body, c.body);
    // A second answer only shows up if the first read stopped at the right byte.
    const auto after = reader.next();
    ASSERT_TRUE(after) << "the answer after it";
    EXPECT_EQ(after->body, "next");
  }
}

TEST(RawAnswerTest, AnAnswerInPiecesIsWholeOnceItsLastByteCame) {
  Line line;
  support::AnswerReader reader(line.reading());
  // The split falls inside the header name, and later inside the body. next(0) must come back
  // empty at each step without losing what it already read, since the final next() sees the whole
  // "halves".
  ASSERT_TRUE(line.write("HTTP/1.1 200 OK\r\nContent-Le"));
  EXPECT_FALSE(reader.next(0)) << "half a head";
  ASSERT_TRUE(line.write("ngth: 6\r\n\r\nhal"));
  EXPECT_FALSE(reader.next(0)) << "half a body";
  ASSERT_TRUE(line.write("ves"));
  const auto answer = reader.next();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "halves");
}

// An HTTP/1.0 answer with neither a length nor chunks has a body that runs until the peer closes.
TEST(RawAnswerTest, ABodyWithoutFramingEndsWithTheConnection) {
  Line line;
  support::AnswerReader reader(line.reading());
  ASSERT_TRUE(line.write("HTTP/1.0 200 OK\r\nConnection: close\r\n\r\nuntil the end"));
  EXPECT_FALSE(reader.next(0)) << "whole only once the connection ends";
  line.closeWriting();
  const auto answer = reader.next();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "until the end");
  // Reading end-of-stream is what marks the reader as closedByPeer.
  EXPECT_TRUE(reader.closedByPeer());
}

// The writing end is closed before the reader is made, so each malformed answer meets
// end-of-stream. In "a chunk longer than its size", the CRLF expected after 2 bytes finds 'c'
// instead.
TEST(RawAnswerTest, AnAnswerCutShortOrBadlyChunkedIsNoAnswer) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort"},
      {"a head cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n"},
      {"a chunk size that is no number",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"},
      {"a chunk longer than its size",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Line line;
    ASSERT_TRUE(line.write(c.bytes));
    line.closeWriting();
    support::AnswerReader reader(line.reading());
    EXPECT_FALSE(reader.next());
  }
}

TEST(RawAnswerTest, AHeadIsReadWithoutItsBodyAndEverythingUntilTheClose) {
  Line line;
  support::AnswerReader reader(line.reading());
  EXPECT_FALSE(reader.anyCome());
  ASSERT_TRUE(line.write("HTTP/1.1 431 Too Large\r\nContent-Length: 3\r\n\r\nabc"));
  // nextHead stops at the blank line and leaves the 3 body bytes unread.
  const auto head = reader.nextHead();
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 431);
  // The header is looked up by its lower-case name although it was sent as "Content-Length".
  EXPECT_EQ(head->header("content-length"), "3");
  EXPECT_EQ(head->body, "");
  EXPECT_FALSE(reader.closedByPeer());
  ASSERT_TRUE(line.write("HTTP/1.1 200 OK\r\n\r\n"));
  line.closeWriting();
  // untilClosed returns the unread body "abc" first, then everything written after it, up to the
  // close.
  EXPECT_EQ(reader.untilClosed(), "abcHTTP/1.1 200 OK\r\n\r\n");
  EXPECT_TRUE(reader.closedByPeer());
}

// A test that a connection was left unanswered asks anyCome(): a close
// without a byte is an answer too.
TEST(RawAnswerTest, APeerThatClosesWithoutAWordHasAnswered) {
  Line line;
  support::AnswerReader reader(line.reading());
  EXPECT_FALSE(reader.anyCome());
  line.closeWriting();
  // A close with no byte counts as come: anyCome turns true, yet next() then has no answer.
  EXPECT_TRUE(reader.anyCome());
  EXPECT_TRUE(reader.closedByPeer());
  EXPECT_FALSE(reader.next());
}

// headerValue works on raw text. It trims the blanks around "  text/plain ", so that header gives
// "text/plain". An empty value gives "" rather than nothing. A name that is only a prefix, a line
// after the blank line, and the status line all find nothing.
TEST(RawAnswerTest, AHeaderIsFoundInAnyLetterCaseAndOnlyInTheHead) {
  const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type:  text/plain \r\nX-Empty:\r\n\r\nX-Body: not a header";
  EXPECT_EQ(support::headerValue(head, "content-type"), "text/plain");
  EXPECT_EQ(support::headerValue(head, "CONTENT-TYPE"), "text/plain");
  EXPECT_EQ(support::headerValue(head, "x-empty"), "");
  EXPECT_FALSE(support::headerValue(head, "Content"));
  EXPECT_FALSE(support::headerValue(head, "X-Body"));
  EXPECT_FALSE(support::headerValue(head, "HTTP/1.1 200 OK"));
}

}  // namespace
