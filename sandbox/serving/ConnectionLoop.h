#pragma once
// How the sandbox serves its connections. One thread waits on every socket at
// once (epoll) and reads what comes into a buffer per connection; only a
// request whose bytes are all there goes to a worker, which runs the HTTP
// library's parser and routes on those bytes and hands the answer back for
// the loop to write. An idle socket, or one that sends half a request and
// stops, costs a descriptor and a buffer, never a worker, so a member's
// command is answered as soon as a worker is free whatever other sockets do.
//
// Time limits (each connection, checked at every tick of the loop; the
// figures are ConnectionLimits'):
//   - in the middle of a request, nothing for `requestSilence`: answered 400,
//     closed;
//   - a request still arriving `wholeRequest` after its first byte: answered
//     400, closed;
//   - idle between requests (or never sending): closed after `keepAlive`;
//   - an answer the peer does not read for `unreadAnswer`: closed at once,
//     what the system holds unsent of it dropped (the peer sees a reset).
//
// A request may be answered later (a long poll): a route's handler calls
// holdAnswer() and returns; the connection then waits without a worker until
// HeldAnswer::send() (from any thread), or until the peer goes. The thread
// that answers writes the answer to the socket itself, so that it reaches the
// peer without waiting for the loop to wake; the loop writes whatever the
// socket would not take at once, and reads the peer's next request.
//
// An answer is held whole until its peer has read it: the answers in flight
// are counted, and past their room (AnswerRoom.h) an answer is replaced by a
// short busy one, so that slow readers of large
// answers cost the process a bounded number of bytes whatever they ask.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Bounds.h"
#include "serving/AnswerRoom.h"
#include "serving/RequestHead.h"
#include "serving/WorkLanes.h"

namespace sandbox {

class ConnectionLoop;
class HeldAnswer;
HeldAnswer holdAnswer();

// The answer of a held request, sent once from any thread. Copies share the
// one answer; a send after the first, or after the peer went, does nothing.
class HeldAnswer {
 public:
  HeldAnswer() = default;
  void send(int status, const std::string& contentType, const std::string& body) const;
  // False once answered, or when the loop has ended.
  bool pending() const;

  struct State;  // shared by the copies; defined by the loop

 private:
  friend HeldAnswer holdAnswer();
  std::shared_ptr<State> state_;
};

// Inside a route's handler run by the loop: the request is answered later,
// through the HeldAnswer returned; what the handler writes into its response
// is dropped. Outside one: an answer whose send() does nothing.
HeldAnswer holdAnswer();

struct ConnectionLimits {
  // Seconds without a byte in the middle of a request.
  double requestSilence = bounds::kRequestSilenceSeconds;
  // Seconds from a request's first byte to its last.
  double wholeRequest = bounds::kWholeRequestSeconds;
  double keepAlive = bounds::kKeepAliveSeconds;  // seconds a connection may idle between requests
  // Seconds an answer may wait for the peer to read it.
  double unreadAnswer = bounds::kUnreadAnswerSeconds;
  // A request's body as it comes (a chunked one's framing aside): one
  // declared longer is answered 413 unread.
  std::size_t mostBody = bounds::kMostRequestBodyBytes;
  // Of that, what a request to a path can carry (given the path; quick):
  // one declared longer, or a chunked one that comes longer, is answered
  // 413 unread too.
  std::function<std::size_t(std::string_view path)> mostBodyFor;
  // The bytes of the requests waiting for the lanes askers share (all but
  // the commands'), from a request's head until a thread takes it: each
  // session's (an address's requests that name none are one), each
  // address's, free names' together (sessions not known as members') and
  // all together. A request whose head would take its asker past one is
  // answered busy before its body is read, and its connection closed.
  std::size_t mostWaitingBytesEachSession = static_cast<std::size_t>(-1);
  std::size_t mostWaitingBytesEachAddress = static_cast<std::size_t>(-1);
  std::size_t mostWaitingBytesForFreeNames = static_cast<std::size_t>(-1);
  std::size_t mostWaitingBytes = static_cast<std::size_t>(-1);
  std::size_t mostHead = bounds::kMostRequestHeadBytes;
  std::size_t workers = bounds::kCommandWorkers;
  // Requests whose path starts with one of these may take long inside their
  // handler (heavy media, a long poll that blocks): they run on a lane of
  // their own that grows to `mostWaiting` threads, so they never take a
  // command's worker. The path is the one the handler sees (routedPath()):
  // no spelling of a request line reaches a route on another lane.
  std::vector<std::string> waitingPaths;
  // A body under a Content-Encoding is inflated by the HTTP library before
  // the handler sees it, with no bound on what it inflates to (200 KB of
  // gzip make 200 MB): such a request is answered 415 unread, unless it is
  // a POST to one of these paths, whose handlers read the body themselves
  // and bound what they read. Any other method on them reaches no such
  // handler: the library would read the whole body first.
  std::vector<std::string> codedBodyPaths;
  std::size_t mostWaiting = 256;
  // Of those, a request that carries media runs on a lane of its own of at
  // most `mostHeavy` threads, `heavyNice` steps lower in priority: on a busy
  // machine its decoding and copying yield the cores to the commands and to
  // small requests (a text). Media is a body over `heavyBody` bytes, a
  // chunked body, or one that `carriesMedia` (given the path and the body,
  // read in the loop's thread: it must be quick) says is: a few kilobytes
  // of picture may cost seconds to decode.
  std::size_t heavyBody = static_cast<std::size_t>(-1);
  std::function<bool(std::string_view path, std::string_view body)> carriesMedia;
  std::size_t mostHeavy = 4;
  int heavyNice = 0;
  // Requests on none of the lanes above whose path starts with one of these
  // build answers that may be large, or wait for a lock of their own (the IM
  // server's calls and event polls): they run on a lane of their own of at
  // most `mostReading` threads, so that a member's command never waits for
  // them, nor a text for them.
  std::vector<std::string> readingPaths;
  std::size_t mostReading = 4;
  // That lane is shared fairly between its askers: the peer address the
  // socket sees, and the session the request's Authorization names
  // (FairQueue.h has the rule whole). A waiting job goes to the address that
  // runs the fewest of its threads, within it to the session that runs the
  // fewest (first come first served between equals); no address holds more
  // than `mostReadingEachAddress` of them at once and no session more than
  // `mostReadingEachSession`, and past `mostReadsWaitingEachAddress` (or
  // `...EachSession`) jobs waiting, an asker's next one is answered busy
  // unbuilt. A job whose connection has closed is dropped before it runs.
  std::size_t mostReadingEachAddress = static_cast<std::size_t>(-1);
  std::size_t mostReadingEachSession = static_cast<std::size_t>(-1);
  // Who a session is, as far as the sandbox knows it: the name it is of and
  // whether that name is a platform member's (bound to his platform
  // session); nothing for a session it does not know. Given the request's
  // Authorization, from the loop's thread: it must be quick and never wait.
  // Members' jobs go before free names' (a session not known is one), which
  // run at most `mostReadingFreeNames` of the threads together and
  // `mostReadingEachAddressFreeNames` of one address.
  struct SessionKind {
    std::string name;
    bool member = false;
  };
  std::function<std::optional<SessionKind>(std::string_view authorization)> sessionKind;
  std::size_t mostReadingFreeNames = static_cast<std::size_t>(-1);
  std::size_t mostReadingEachAddressFreeNames = static_cast<std::size_t>(-1);
  std::size_t mostReadsWaitingEachAddress = static_cast<std::size_t>(-1);
  std::size_t mostReadsWaitingEachSession = static_cast<std::size_t>(-1);
  // Of the reading lane's answers in flight (`mostReadAnswerBytes`), what
  // free names' may hold together, and what one address's may hold while
  // the asker holds some already (AnswerRoom.h has the rule whole): past it
  // his answer is answered busy, and until one of his answers is read (or
  // goes) his next job is answered busy before it is built. An asker who
  // holds none is answered whatever his address's others hold.
  std::size_t mostFreeReadAnswerBytes = static_cast<std::size_t>(-1);
  std::size_t mostReadAnswerBytesEachAddress = static_cast<std::size_t>(-1);
  // The bytes of the answers built and not yet written to their peers (a
  // slow reader's answer is held until he has read it), all together: an
  // answer that would take them past `mostAnswerBytes` is answered busy
  // instead, and so is one of the reading lane (or held there) that would
  // take that lane's answers past `mostReadAnswerBytes`: what readers of
  // large answers hold leaves the rest to the commands. An answer larger than
  // its room is written only when no other answer is in flight. A busy
  // answer (`busyAnswer`, given the path; 503 without one) is a few hundred
  // bytes, one a connection, and is always written.
  std::size_t mostAnswerBytes = static_cast<std::size_t>(-1);
  std::size_t mostReadAnswerBytes = static_cast<std::size_t>(-1);
  struct Refusal {
    int status = 503;
    std::string contentType;
    std::string body;
  };
  std::function<Refusal(std::string_view path)> busyAnswer;
};

// A connection's socket as the thread that answers a held request may write
// to it: the loop never closes it while that lock is held, and says here
// whether it is listening for the peer's next request meanwhile.
struct Line {
  std::mutex mutex;
  int socket = -1;           // -1 once the loop has closed the connection
  bool loopListens = false;  // the loop wakes for the peer's next bytes
  // A written answer the socket did not take whole, and how much of it the
  // socket took; what it holds is charged to the answers in flight
  // (`charged`) until the loop has written the rest.
  std::string rest;
  std::size_t restSent = 0;
  AnswerRoom::Charge charged;
};

class ConnectionLoop {
 public:
  struct Inbox;  // answers handed back to the loop, shared with held answers

  ConnectionLoop(HttpServer& http, ConnectionLimits limits);
  ~ConnectionLoop();
  ConnectionLoop(const ConnectionLoop&) = delete;
  ConnectionLoop& operator=(const ConnectionLoop&) = delete;

  // Accepts on `listenSocket` and serves until stop(); false when it could
  // not start.
  bool run(int listenSocket);
  // From any thread (a signal's thread included): run() returns soon.
  void stop();

  // What it keeps to (the library answering its requests keeps to the same).
  const ConnectionLimits& limits() const { return limits_; }
  // Connections open now (for the figures of the load benchmark and tests).
  std::size_t openConnections() const { return open_.load(); }
  // What the answers in flight hold.
  AnswerFigures answerFigures() const;

 private:
  struct Connection;
  using Charge = AnswerRoom::Charge;
  struct Finished {
    std::uint64_t id;
    std::uint64_t request;  // which request of the connection
    std::string bytes;
    bool keepOpen;
    bool held;  // no answer yet: the handler holds the request
    // The buffer a large request came in, emptied: given back for the next
    // one (see spares_).
    std::string spare{};
    // A held answer its sender wrote to the socket itself: what is left of
    // it is in the line, once its lock is free.
    std::shared_ptr<Line> written{};
    Charge charge{};  // what `bytes` hold of the room
  };
  void onReadable(Connection& connection);
  void onWritable(Connection& connection);
  // Hands a complete request in the buffer to a worker, if there is one.
  void dispatchIfComplete(Connection& connection);
  // Writes `bytes` (of which the socket took `sent` already), whose
  // `charge` is given back once they are written or the connection goes.
  void startAnswer(Connection& connection, std::string bytes, bool keepOpen, Charge charge,
                   std::size_t sent);
  // The loop's own answer (a refusal), charged to nothing.
  void startAnswer(Connection& connection, std::string bytes, bool keepOpen);
  void refuse(Connection& connection, int status);
  // The busy answer of `path` to a request refused unread (its asker's share
  // of the waiting bytes is full); the connection closes after it.
  void refuseBusy(Connection& connection, const std::string& path);
  // Whether requests to `path` go to a lane askers share (all but the
  // commands').
  bool sharedLane(const std::string& path) const;
  // The most a request to `path` may carry.
  std::size_t mostBodyOf(const std::string& path) const;
  Asker askerOf(const Connection& connection, const std::string& authorization) const;
  // Admits `bytes` more of the request `connection` reads as waiting.
  bool admit(Connection& connection, std::size_t bytes);
  // `reset`: what the socket still holds unsent goes at once, and the peer
  // is told so (a connection closed for lack of progress).
  void close(std::uint64_t id, bool reset = false);
  void watch(Connection& connection, std::uint32_t events);
  void takeFinished();
  void checkTimes();
  // Gives `connection`'s buffer room for the `length` bytes of the request
  // being read, from a spare when one is large enough.
  void makeRoom(Connection& connection, std::size_t length);
  // Runs a request a lane's thread took (WorkLanes::Runner).
  void runJob(LaneJob& job, WorkLanes::Kind kind);

  HttpServer& http_;
  const ConnectionLimits limits_;
  int epoll_ = -1;
  int wake_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> open_{0};
  std::uint64_t nextId_ = 1;
  std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
  std::shared_ptr<Inbox> inbox_;
  // Buffers that held large requests (a picture, a voice), given back by the
  // workers. Fresh memory for a body of megabytes costs the loop a page fault
  // every 4 KB while it fills it, and every connection waits meanwhile; a
  // buffer used before has its pages already. A few are kept, the largest.
  std::vector<std::string> spares_;

  std::atomic<std::size_t> readsRefusedWaiting_{0};
  std::atomic<std::size_t> readsDropped_{0};
  std::atomic<std::size_t> readsRefusedFull_{0};
  std::atomic<std::size_t> requestsRefusedWaiting_{0};
  // Last: its threads end before what they use.
  WorkLanes lanes_;
};

}  // namespace sandbox
