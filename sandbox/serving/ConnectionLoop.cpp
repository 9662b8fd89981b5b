#include "serving/ConnectionLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>
#include <utility>

namespace sandbox {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kListenKey = 0;
constexpr std::uint64_t kWakeKey = 1;
constexpr std::uint64_t kFirstConnection = 2;
constexpr auto kTick = std::chrono::milliseconds(100);
// How long a connection closed after its answer keeps reading what the peer
// still sends, so that closing it does not reset the answer away.
constexpr double kLingerSeconds = 2.0;
// The most one connection's read takes of a turn of the loop.
constexpr std::size_t kMostReadPerTurn = 256 * 1024;
// What one recv() takes at most, into a buffer on the loop's stack: a body
// of megabytes comes in a few dozen calls.
constexpr std::size_t kMostOneRead = 64 * 1024;
// Sockets reported ready in one wait; the others are reported in the next.
constexpr int kMostReadyPerWait = 256;
// A request's buffer at least this large goes back to the loop for the next
// large request; at most this many are kept.
constexpr std::size_t kSpareAbove = 256 * 1024;
constexpr std::size_t kMostSpares = 4;

// The most bytes a chunked body may take as it comes, framing included.
std::size_t mostChunkedBody(const ConnectionLimits& limits) {
  return limits.mostBody + bounds::kChunkFramingBytes;
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

std::string httpAnswerText(int status, const std::string& contentType, const std::string& body,
                           bool keepOpen) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  if (!contentType.empty()) head += "Content-Type: " + contentType + "\r\n";
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  head += keepOpen ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
  return head + "\r\n" + body;
}

}  // namespace

// --- answers handed back to the loop ------------------------------------------------

struct ConnectionLoop::Inbox {
  std::mutex mutex;
  std::vector<Finished> finished;
  int wake = -1;
  bool open = true;

  // The bytes of the answers in flight (AnswerRoom.h): taken as an answer is
  // built, given back once the loop has written it or its connection went.
  AnswerRoom room;
  std::function<ConnectionLimits::Refusal(std::string_view path)> busyAnswer;

  explicit Inbox(const ConnectionLimits& limits)
      : room({limits.mostAnswerBytes, limits.mostReadAnswerBytes, limits.mostFreeReadAnswerBytes,
              limits.mostReadAnswerBytesEachAddress}),
        busyAnswer(limits.busyAnswer) {}

  // `bytes` (an answer to `asker`, `read` on the reading lane) charged to the
  // room; when there is no room for them, the busy answer of `path` in their
  // place.
  Charge charge(std::string& bytes, bool read, const Asker& asker, std::string_view path,
                bool keepOpen) {
    if (auto taken = room.take(bytes.size(), read, asker)) return std::move(*taken);
    const auto busy = busyAnswer ? busyAnswer(path) : ConnectionLimits::Refusal{};
    bytes = httpAnswerText(busy.status, busy.contentType, busy.body, keepOpen);
    return room.takeRefusal(bytes.size());
  }

  // `wakeLoop` false: the loop takes it when it next wakes (the peer's next
  // request wakes it).
  void post(Finished done, bool wakeLoop = true) {
    std::lock_guard lock(mutex);
    if (!open) return;
    finished.push_back(std::move(done));
    if (wakeLoop) this->wakeLoop();
  }
  void wakeLoop() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wake, &one, sizeof one);
  }
};

struct HeldAnswer::State {
  std::weak_ptr<ConnectionLoop::Inbox> inbox;
  std::uint64_t id = 0;
  std::uint64_t request = 0;
  std::shared_ptr<Line> line;
  bool read = false;  // held on the reading lane
  std::string path;
  Asker asker;
  std::atomic<bool> sent{false};
};

namespace {
// The request a worker is running, so that its handler may hold it.
struct Running {
  std::shared_ptr<HeldAnswer::State> held;
  std::weak_ptr<ConnectionLoop::Inbox> inbox;
  std::uint64_t id = 0;
  std::uint64_t request = 0;
  std::shared_ptr<Line> line;
  bool read = false;
  const std::string* path = nullptr;
  const Asker* asker = nullptr;
};
thread_local Running* running = nullptr;
}  // namespace

HeldAnswer holdAnswer() {
  HeldAnswer answer;
  if (!running) return answer;
  if (!running->held) {
    running->held = std::make_shared<HeldAnswer::State>();
    running->held->inbox = running->inbox;
    running->held->id = running->id;
    running->held->request = running->request;
    running->held->line = running->line;
    running->held->read = running->read;
    running->held->path = *running->path;
    running->held->asker = *running->asker;
  }
  answer.state_ = running->held;
  return answer;
}

void HeldAnswer::send(int status, const std::string& contentType, const std::string& body) const {
  if (!state_ || state_->sent.exchange(true)) return;
  auto inbox = state_->inbox.lock();
  if (!inbox) return;
  std::string bytes = httpAnswerText(status, contentType, body, true);
  auto charge = inbox->charge(bytes, state_->read, state_->asker, state_->path, true);
  Line& line = *state_->line;
  bool wake = false;
  {
    std::lock_guard lock(line.mutex);
    // Handed to the loop first: it takes what is left once this lock is free.
    inbox->post(
        {state_->id, state_->request, std::string(), true, false, std::string(), state_->line},
        false);
    std::size_t sent = 0;
    while (line.socket >= 0 && sent < bytes.size()) {
      const ssize_t n = ::send(line.socket, bytes.data() + sent, bytes.size() - sent,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // the socket is full, or the peer went: the loop sees to it
      }
    }
    if (line.socket >= 0 && sent < bytes.size()) {
      // The whole answer stays, and its charge, until the loop has written
      // the rest: what it holds is the whole.
      line.rest = std::move(bytes);
      line.restSent = sent;
      line.charged = std::move(charge);
    } else {
      inbox->room.give(charge);
    }
    wake = !line.rest.empty() || !line.loopListens;
  }
  if (wake) inbox->wakeLoop();
}

bool HeldAnswer::pending() const {
  if (!state_ || state_->sent.load() || state_->inbox.expired()) return false;
  // A peer that went is answered nothing: its answer is not built.
  std::lock_guard lock(state_->line->mutex);
  return state_->line->socket >= 0;
}

// --- connections ----------------------------------------------------------------

struct ConnectionLoop::Connection {
  enum class State { reading, busy, held, writing, lingering };
  std::uint64_t id = 0;
  int socket = -1;
  std::string peer;  // the address the socket sees, as the routes' `remote_addr`
  State state = State::reading;
  std::uint64_t request = 0;        // numbers the requests handed to workers
  std::shared_ptr<Line> line;       // of the request handed on last
  std::string in;                   // bytes read and not yet handed on
  std::optional<RequestHead> head;  // of the request being read, once complete
  bool peerDone = false;            // the peer sent its last byte
  std::string out;                  // the answer being written
  std::size_t sent = 0;
  Charge charge;  // what `out` holds of the answers in flight
  // The lane its request was handed to, while it is busy: a job of a lane
  // its askers share is taken out if the connection goes while it waits.
  std::optional<WorkLanes::Kind> lane;
  // Who asks the request being read, and its bytes admitted as waiting for
  // the lanes askers share (WorkLanes::admit), from its head on.
  Asker asker;
  std::size_t admitted = 0;
  bool closeAfter = false;
  Clock::time_point firstByte, lastByte, since;  // `since`: of the current state
  std::uint32_t events = 0;
  bool watched = false;
};

namespace {

WorkLanes::Sizes laneSizes(const ConnectionLimits& limits) {
  WorkLanes::Sizes sizes;
  sizes.commands = limits.workers;
  sizes.waiting = limits.mostWaiting;
  sizes.heavy = limits.mostHeavy;
  sizes.reading = limits.mostReading;
  sizes.heavyNice = limits.heavyNice;
  sizes.readingShares.threadsEachAddress = std::max<std::size_t>(limits.mostReadingEachAddress, 1);
  sizes.readingShares.threadsEachSession = std::max<std::size_t>(limits.mostReadingEachSession, 1);
  sizes.readingShares.freeThreads = std::max<std::size_t>(limits.mostReadingFreeNames, 1);
  sizes.readingShares.freeThreadsEachAddress =
      std::max<std::size_t>(limits.mostReadingEachAddressFreeNames, 1);
  sizes.readingShares.waitingEachAddress =
      std::max<std::size_t>(limits.mostReadsWaitingEachAddress, 1);
  sizes.readingShares.waitingEachSession =
      std::max<std::size_t>(limits.mostReadsWaitingEachSession, 1);
  sizes.waitingBytes.eachSession = limits.mostWaitingBytesEachSession;
  sizes.waitingBytes.eachAddress = limits.mostWaitingBytesEachAddress;
  sizes.waitingBytes.freeNames = limits.mostWaitingBytesForFreeNames;
  sizes.waitingBytes.all = limits.mostWaitingBytes;
  return sizes;
}

}  // namespace

ConnectionLoop::ConnectionLoop(HttpServer& http, ConnectionLimits limits)
    : http_(http),
      limits_(limits),
      inbox_(std::make_shared<Inbox>(limits_)),
      lanes_(laneSizes(limits_),
             [this](LaneJob& job, WorkLanes::Kind kind) { runJob(job, kind); }) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  inbox_->wake = wake_;
}

ConnectionLoop::~ConnectionLoop() {
  stop();
  lanes_.stop();
  {
    std::lock_guard lock(inbox_->mutex);
    inbox_->open = false;
  }
  for (auto& [id, connection] : connections_) {
    if (connection->line) {
      std::lock_guard lock(connection->line->mutex);
      connection->line->socket = -1;
    }
    ::close(connection->socket);
  }
  if (wake_ >= 0) ::close(wake_);
  if (epoll_ >= 0) ::close(epoll_);
}

void ConnectionLoop::stop() {
  stopping_ = true;
  const std::uint64_t one = 1;
  if (wake_ >= 0) [[maybe_unused]]
    auto n = ::write(wake_, &one, sizeof one);
}

bool ConnectionLoop::run(int listenSocket) {
  if (epoll_ < 0 || wake_ < 0 || listenSocket < 0) return false;
  ::fcntl(listenSocket, F_SETFL, ::fcntl(listenSocket, F_GETFL) | O_NONBLOCK);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kListenKey;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, listenSocket, &event) != 0) return false;
  event.data.u64 = kWakeKey;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) != 0) return false;

  bool accepting = true;
  Clock::time_point acceptAgain;
  auto lastCheck = Clock::now();
  std::vector<epoll_event> ready(kMostReadyPerWait);
  while (!stopping_) {
    const int n = ::epoll_wait(epoll_, ready.data(), static_cast<int>(ready.size()),
                               static_cast<int>(kTick.count()));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t key = ready[static_cast<std::size_t>(i)].data.u64;
      const std::uint32_t events = ready[static_cast<std::size_t>(i)].events;
      if (key == kListenKey) {
        for (;;) {
          sockaddr_in from{};
          socklen_t fromLength = sizeof from;
          const int socket = ::accept4(listenSocket, reinterpret_cast<sockaddr*>(&from),
                                       &fromLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (socket >= 0) {
            auto connection = std::make_unique<Connection>();
            connection->id = nextId_++ + kFirstConnection;
            connection->socket = socket;
            char peer[INET_ADDRSTRLEN] = "";
            if (from.sin_family == AF_INET) ::inet_ntop(AF_INET, &from.sin_addr, peer, sizeof peer);
            connection->peer = peer;
            connection->since = Clock::now();
            int yes = 1;
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            Connection& added = *connection;
            connections_.emplace(added.id, std::move(connection));
            ++open_;
            watch(added, EPOLLIN | EPOLLRDHUP);
            continue;
          }
          // Out of descriptors: wait a moment rather than spin on the queue.
          if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            epoll_event paused{};
            paused.data.u64 = kListenKey;
            ::epoll_ctl(epoll_, EPOLL_CTL_MOD, listenSocket, &paused);
            accepting = false;
            acceptAgain = Clock::now() + kTick;
          }
          break;
        }
        continue;
      }
      if (key == kWakeKey) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto r = ::read(wake_, &count, sizeof count);
        continue;
      }
      auto it = connections_.find(key);
      if (it == connections_.end()) continue;
      Connection& connection = *it->second;
      if (events & (EPOLLIN | EPOLLRDHUP)) onReadable(connection);
      if (!connections_.count(key)) continue;
      if (events & EPOLLOUT) onWritable(connection);
      if (!connections_.count(key)) continue;
      if (events & (EPOLLERR | EPOLLHUP)) close(key);
    }
    takeFinished();
    const auto now = Clock::now();
    if (!accepting && now >= acceptAgain) {
      epoll_event resumed{};
      resumed.events = EPOLLIN;
      resumed.data.u64 = kListenKey;
      ::epoll_ctl(epoll_, EPOLL_CTL_MOD, listenSocket, &resumed);
      accepting = true;
    }
    if (now - lastCheck >= kTick) {
      lastCheck = now;
      checkTimes();
    }
  }
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listenSocket, nullptr);
  return true;
}

void ConnectionLoop::watch(Connection& connection, std::uint32_t events) {
  if (connection.watched && connection.events == events) return;
  epoll_event event{};
  event.events = events;
  event.data.u64 = connection.id;
  ::epoll_ctl(epoll_, connection.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, connection.socket,
              &event);
  connection.watched = true;
  connection.events = events;
}

void ConnectionLoop::onReadable(Connection& connection) {
  using State = Connection::State;
  if (connection.state == State::busy || connection.state == State::held) {
    // Only the peer's leaving is watched now: a held request whose peer went
    // is answered to nobody.
    char probe;
    const ssize_t n = ::recv(connection.socket, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      close(connection.id);
    } else if (n > 0 && connection.state == State::busy) {
      // The peer's next bytes and then its end: read once this answer is
      // out (a hang-up level-triggered would wake the loop until then).
      watch(connection, 0);
    } else if (n > 0 && connection.state == State::held) {
      // The peer's next bytes: read once the held answer is out (its sender
      // wakes the loop from now on). Until then only a hang-up is watched.
      {
        std::lock_guard lock(connection.line->mutex);
        connection.line->loopListens = false;
      }
      if (!connection.peerDone) watch(connection, EPOLLRDHUP);
    }
    return;
  }
  char buffer[kMostOneRead];
  // A large body is read a bite per turn of the loop, so the sockets ready
  // beside it (a member's command) are read between its bites; what is left
  // is reported ready again on the next turn.
  std::size_t bitten = 0;
  while (bitten < kMostReadPerTurn) {
    const ssize_t n = ::recv(connection.socket, buffer, sizeof buffer, 0);
    if (n > 0) {
      bitten += static_cast<std::size_t>(n);
      if (connection.state == State::lingering) continue;  // dropped: the answer is out
      const auto now = Clock::now();
      if (connection.in.empty()) connection.firstByte = now;
      connection.lastByte = now;
      connection.in.append(buffer, static_cast<std::size_t>(n));
      // No request is longer: a head at its bound and a chunked body at its.
      if (connection.state == State::reading &&
          connection.in.size() > limits_.mostHead + mostChunkedBody(limits_)) {
        refuse(connection, 413);
        return;
      }
      continue;
    }
    if (n == 0) {
      connection.peerDone = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    close(connection.id);
    return;
  }
  if (connection.state == State::lingering) {
    if (connection.peerDone) close(connection.id);
    return;
  }
  // Dispatching may close the connection: its id is read before.
  const std::uint64_t id = connection.id;
  if (connection.state == State::reading) dispatchIfComplete(connection);
  if (!connections_.count(id)) return;
  if (connection.peerDone && connection.state == State::reading) close(id);
}

void ConnectionLoop::dispatchIfComplete(Connection& connection) {
  if (connection.state != Connection::State::reading) return;
  // Blank lines between requests are allowed.
  std::size_t blank = 0;
  while (blank + 1 < connection.in.size() && connection.in[blank] == '\r' &&
         connection.in[blank + 1] == '\n') {
    blank += 2;
  }
  if (blank) connection.in.erase(0, blank);
  if (connection.in.empty()) return;
  if (!connection.head) {
    bool refused = false;
    auto head = readRequestHead(connection.in, refused);
    if (refused) {
      refuse(connection, 400);
      return;
    }
    // The bound is the head's however it comes: whole in one write as well
    // as while it is still arriving.
    if (head ? head->length > limits_.mostHead : connection.in.size() > limits_.mostHead) {
      refuse(connection, 431);
      return;
    }
    if (!head) return;
    if (head->coded && (head->method != "POST" ||
                        std::find(limits_.codedBodyPaths.begin(), limits_.codedBodyPaths.end(),
                                  head->path) == limits_.codedBodyPaths.end())) {
      refuse(connection, 415);
      return;
    }
    const std::size_t body = head->contentLength.value_or(0);
    takeOutExpectLines(connection.in, *head);
    // What the call can carry: a body declared longer is refused unread (one
    // past the loop's own bound the library refuses, below).
    if (body <= limits_.mostBody && body > mostBodyOf(head->path)) {
      refuse(connection, 413);
      return;
    }
    // Who asks it (the handler's peer address is his), and his share of the
    // bytes waiting for the lanes askers share: past it he is answered busy
    // before the body is read.
    connection.asker = askerOf(connection, head->authorization);
    if (sharedLane(head->path)) {
      // (A body past the loop's own bound is not read: its head alone.)
      const std::size_t bytes =
          head->length + (head->chunked || body > limits_.mostBody ? 0 : body);
      if (!admit(connection, bytes)) {
        refuseBusy(connection, head->path);
        return;
      }
    }
    if (head->expectContinue) {
      if (connection.in.size() < head->length + body && body <= limits_.mostBody) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] const auto n =
            ::send(connection.socket, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
      }
    }
    if (!head->chunked && body <= limits_.mostBody) makeRoom(connection, head->length + body);
    connection.head = std::move(head);
  }
  const RequestHead& head = *connection.head;
  std::size_t total = head.length;
  bool closeAfter = false;
  if (head.chunked) {
    bool refused = false;
    auto end = chunkedBodyEnd(connection.in, head.length, refused);
    const std::size_t most = mostBodyOf(head.path) + bounds::kChunkFramingBytes;
    if (refused || (!end && connection.in.size() > head.length + most)) {
      refuse(connection, refused ? 400 : 413);
      return;
    }
    // A chunked body is admitted as it comes.
    const std::size_t come = std::min(end.value_or(connection.in.size()), head.length + most);
    if (sharedLane(head.path) && come > connection.admitted &&
        !admit(connection, come - connection.admitted)) {
      refuseBusy(connection, head.path);
      return;
    }
    if (!end) return;
    if (*end - head.length > most) {
      refuse(connection, 413);
      return;
    }
    total = *end;
  } else if (head.contentLength.value_or(0) > limits_.mostBody) {
    // The library answers 413 from the head alone; the body is not read.
    closeAfter = true;
  } else {
    total += head.contentLength.value_or(0);
    if (connection.in.size() < total) return;
  }

  std::string request;
  if (total >= connection.in.size()) {
    request = std::move(connection.in);
    connection.in = std::string();
  } else {
    request = connection.in.substr(0, total);
    connection.in.erase(0, total);
  }
  const std::size_t headLength = head.length;
  const bool chunked = head.chunked;
  const std::string path = std::move(connection.head->path);
  connection.head.reset();
  connection.state = Connection::State::busy;
  connection.since = Clock::now();
  ++connection.request;
  connection.line = std::make_shared<Line>();
  connection.line->socket = connection.socket;
  const bool waits =
      std::any_of(limits_.waitingPaths.begin(), limits_.waitingPaths.end(),
                  [&](const std::string& prefix) { return path.rfind(prefix, 0) == 0; });
  const bool heavy =
      waits && (request.size() > limits_.heavyBody || chunked ||
                (limits_.carriesMedia &&
                 limits_.carriesMedia(path, std::string_view(request).substr(headLength))));
  const bool reads =
      !waits && std::any_of(limits_.readingPaths.begin(), limits_.readingPaths.end(),
                            [&](const std::string& prefix) { return path.rfind(prefix, 0) == 0; });
  if (reads && connection.peerDone) {
    // Its peer went with the request (the end came in the same read): a job
    // nobody will read is dropped before it is built, as one whose peer goes
    // while it waits.
    ++readsDropped_;
    close(connection.id);
    return;
  }
  // Nothing is read while a worker has the request. A hang-up still shows;
  // on the reading lane it is watched for, so that a job whose peer went is
  // dropped before it is built (the peer's next bytes wake nobody).
  watch(connection, reads && !connection.peerDone ? std::uint32_t{EPOLLRDHUP} : 0u);
  const bool keepOpen = !(closeAfter || connection.peerDone);
  using Kind = WorkLanes::Kind;
  const Kind lane = heavy   ? Kind::heavy
                    : waits ? Kind::waiting
                    : reads ? Kind::reading
                            : Kind::commands;
  connection.lane = lane == Kind::commands ? std::nullopt : std::optional<Kind>(lane);
  if (!lanes_.enqueue(lane, {connection.id, connection.request, std::move(request), !keepOpen,
                             connection.line, path, std::exchange(connection.asker, Asker{}),
                             std::exchange(connection.admitted, 0)})) {
    // The asker has his share of the lane's waiting jobs: busy, unbuilt.
    connection.lane.reset();
    ++readsRefusedWaiting_;
    const auto busy = limits_.busyAnswer ? limits_.busyAnswer(path) : ConnectionLimits::Refusal{};
    std::string bytes = httpAnswerText(busy.status, busy.contentType, busy.body, keepOpen);
    Charge charge = inbox_->room.takeRefusal(bytes.size());
    startAnswer(connection, std::move(bytes), keepOpen, std::move(charge), 0);
  }
}

void ConnectionLoop::makeRoom(Connection& connection, std::size_t length) {
  if (length < kSpareAbove || connection.in.capacity() >= length) return;
  // The smallest spare that is large enough (a smaller one would be given
  // up for fresh memory at once).
  auto best = spares_.end();
  for (auto it = spares_.begin(); it != spares_.end(); ++it) {
    if (it->capacity() >= length && (best == spares_.end() || it->capacity() < best->capacity()))
      best = it;
  }
  if (best == spares_.end()) return;
  std::string buffer = std::move(*best);
  spares_.erase(best);
  // What has come of the request so far moves in; the spare's old bytes go.
  buffer.assign(connection.in);
  connection.in.swap(buffer);
}

void ConnectionLoop::refuse(Connection& connection, int status) {
  connection.in = std::string();
  connection.head.reset();
  lanes_.release(connection.asker, std::exchange(connection.admitted, 0));
  startAnswer(connection, httpAnswerText(status, "", "", false), false);
}

void ConnectionLoop::refuseBusy(Connection& connection, const std::string& path) {
  ++requestsRefusedWaiting_;
  connection.in = std::string();
  connection.head.reset();
  lanes_.release(connection.asker, std::exchange(connection.admitted, 0));
  const auto busy = limits_.busyAnswer ? limits_.busyAnswer(path) : ConnectionLimits::Refusal{};
  std::string bytes = httpAnswerText(busy.status, busy.contentType, busy.body, false);
  Charge charge = inbox_->room.takeRefusal(bytes.size());
  startAnswer(connection, std::move(bytes), false, std::move(charge), 0);
}

bool ConnectionLoop::sharedLane(const std::string& path) const {
  const auto under = [&](const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& prefix) { return path.rfind(prefix, 0) == 0; });
  };
  return under(limits_.waitingPaths) || under(limits_.readingPaths);
}

std::size_t ConnectionLoop::mostBodyOf(const std::string& path) const {
  return limits_.mostBodyFor ? std::min(limits_.mostBody, limits_.mostBodyFor(path))
                             : limits_.mostBody;
}

Asker ConnectionLoop::askerOf(const Connection& connection,
                              const std::string& authorization) const {
  Asker asker{connection.peer, authorization, std::string(), false};
  if (!authorization.empty() && limits_.sessionKind) {
    if (auto kind = limits_.sessionKind(authorization)) {
      asker.name = std::move(kind->name);
      asker.member = kind->member;
    }
  }
  return asker;
}

bool ConnectionLoop::admit(Connection& connection, std::size_t bytes) {
  if (!lanes_.admit(connection.asker, bytes)) return false;
  connection.admitted += bytes;
  return true;
}

void ConnectionLoop::startAnswer(Connection& connection, std::string bytes, bool keepOpen) {
  startAnswer(connection, std::move(bytes), keepOpen, Charge{}, 0);
}

void ConnectionLoop::startAnswer(Connection& connection, std::string bytes, bool keepOpen,
                                 Charge charge, std::size_t sent) {
  inbox_->room.give(std::exchange(connection.charge, charge));
  connection.out = std::move(bytes);
  connection.sent = std::min(sent, connection.out.size());
  connection.closeAfter = !keepOpen || connection.peerDone;
  connection.state = Connection::State::writing;
  connection.since = Clock::now();
  onWritable(connection);
}

void ConnectionLoop::onWritable(Connection& connection) {
  if (connection.state != Connection::State::writing) return;
  while (connection.sent < connection.out.size()) {
    const ssize_t n = ::send(connection.socket, connection.out.data() + connection.sent,
                             connection.out.size() - connection.sent, MSG_NOSIGNAL);
    if (n > 0) {
      connection.sent += static_cast<std::size_t>(n);
      connection.since = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      watch(connection, EPOLLOUT);
      return;
    }
    close(connection.id);
    return;
  }
  connection.out = std::string();
  connection.sent = 0;
  inbox_->room.give(std::exchange(connection.charge, {}));
  connection.since = Clock::now();
  if (connection.closeAfter) {
    if (connection.peerDone) {
      close(connection.id);
      return;
    }
    ::shutdown(connection.socket, SHUT_WR);
    connection.state = Connection::State::lingering;
    watch(connection, EPOLLIN | EPOLLRDHUP);
    return;
  }
  connection.state = Connection::State::reading;
  watch(connection, EPOLLIN | EPOLLRDHUP);
  // A request that came behind this one is served next.
  dispatchIfComplete(connection);
}

void ConnectionLoop::close(std::uint64_t id, bool reset) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  if (reset) {
    const linger now{1, 0};
    ::setsockopt(it->second->socket, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  }
  if (it->second->line) {
    // Never while a held answer is being written to it.
    std::lock_guard lock(it->second->line->mutex);
    it->second->line->socket = -1;
  }
  // A job still waiting for a lane's thread is not built for nobody, and
  // what a request still coming held of the waiting bytes is given back.
  if (it->second->state == Connection::State::busy && it->second->lane &&
      lanes_.cancel(*it->second->lane, id))
    ++readsDropped_;
  lanes_.release(it->second->asker, std::exchange(it->second->admitted, 0));
  inbox_->room.give(it->second->charge);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second->socket, nullptr);
  ::close(it->second->socket);
  connections_.erase(it);
  --open_;
}

void ConnectionLoop::takeFinished() {
  std::vector<Finished> finished;
  {
    std::lock_guard lock(inbox_->mutex);
    finished.swap(inbox_->finished);
  }
  for (auto& done : finished) {
    if (done.spare.capacity() >= kSpareAbove) {
      spares_.push_back(std::move(done.spare));
      if (spares_.size() > kMostSpares) {
        spares_.erase(std::min_element(spares_.begin(), spares_.end(),
                                       [](const std::string& a, const std::string& b) {
                                         return a.capacity() < b.capacity();
                                       }));
      }
    }
    std::size_t sent = 0;
    if (done.written) {
      // Written by its sender: what the socket did not take is written here.
      std::lock_guard lock(done.written->mutex);
      done.bytes = std::exchange(done.written->rest, std::string());
      sent = std::exchange(done.written->restSent, 0);
      done.charge = std::exchange(done.written->charged, Charge{});
    }
    using State = Connection::State;
    auto it = connections_.find(done.id);
    // The peer went meanwhile, or it is an answer of an earlier request, or
    // of one answered already: its bytes go.
    if (it == connections_.end() || it->second->request != done.request ||
        (it->second->state != State::busy && it->second->state != State::held)) {
      inbox_->room.give(done.charge);
      continue;
    }
    Connection& connection = *it->second;
    if (done.held) {
      if (connection.state == State::busy) {
        connection.state = State::held;
        connection.since = Clock::now();
        // A held request whose peer goes is dropped; the peer's next request
        // (after an answer written by its sender) wakes the loop.
        if (!connection.peerDone) {
          // Bytes of the next request read already wake nobody: its
          // sender wakes the loop then.
          std::lock_guard lock(connection.line->mutex);
          connection.line->loopListens = connection.in.empty();
          watch(connection, connection.in.empty() ? EPOLLIN | EPOLLRDHUP : EPOLLRDHUP);
        }
      }
      continue;
    }
    startAnswer(connection, std::move(done.bytes), done.keepOpen, done.charge, sent);
  }
}

void ConnectionLoop::checkTimes() {
  const auto now = Clock::now();
  std::vector<std::uint64_t> idle;
  std::vector<std::uint64_t> stalled;
  std::vector<std::uint64_t> stuck;  // answers their peers do not read
  for (auto& [id, connection] : connections_) {
    using State = Connection::State;
    switch (connection->state) {
      case State::reading:
        if (connection->in.empty()) {
          if (secondsBetween(connection->since, now) > limits_.keepAlive) idle.push_back(id);
        } else if (secondsBetween(connection->lastByte, now) > limits_.requestSilence ||
                   secondsBetween(connection->firstByte, now) > limits_.wholeRequest) {
          stalled.push_back(id);
        }
        break;
      case State::writing:
        if (secondsBetween(connection->since, now) > limits_.unreadAnswer) stuck.push_back(id);
        break;
      case State::lingering:
        if (secondsBetween(connection->since, now) > kLingerSeconds) idle.push_back(id);
        break;
      case State::busy:
      case State::held:
        break;
    }
  }
  for (auto id : idle) close(id);
  // What the system still holds of a stuck answer goes with the connection
  // (a reset, not an orderly end): otherwise every peer that stopped reading
  // would keep megabytes of the host's socket memory for minutes after.
  for (auto id : stuck) close(id, true);
  for (auto id : stalled) {
    auto it = connections_.find(id);
    if (it != connections_.end()) refuse(*it->second, 400);
  }
}

AnswerFigures ConnectionLoop::answerFigures() const {
  AnswerFigures figures = inbox_->room.figures();
  figures.readsRefusedWaiting = readsRefusedWaiting_.load();
  figures.readsDropped = readsDropped_.load();
  figures.readsRefusedFull = readsRefusedFull_.load();
  figures.requestsRefusedWaiting = requestsRefusedWaiting_.load();
  figures.waitingRequestBytes = lanes_.waitingBytes();
  return figures;
}

void ConnectionLoop::runJob(LaneJob& job, WorkLanes::Kind kind) {
  const bool reads = kind == WorkLanes::Kind::reading;
  Running current{nullptr, inbox_, job.id, job.request, job.line, reads, &job.path, &job.asker};
  running = &current;
  bool keepOpen = !job.close;
  std::string bytes;
  // While his answers hold all the room they may, a reader's next is
  // answered busy before it is built: what he has not read yet is enough.
  const bool full = reads && inbox_->room.fullFor(job.asker);
  try {
    if (!full) bytes = http_.answer(job.bytes, keepOpen, job.asker.address);
  } catch (const std::exception&) {
    bytes = httpAnswerText(500, "", "", false);
    keepOpen = false;
  }
  running = nullptr;
  // A large request's buffer goes back to the loop, its pages kept.
  std::string spare;
  if (job.bytes.capacity() >= kSpareAbove) spare = std::move(job.bytes);
  spare.clear();
  job.bytes = std::string();
  if (current.held) {
    inbox_->post({job.id, job.request, std::string(), true, true, std::move(spare)});
    return;
  }
  Charge charge;
  if (full) {
    ++readsRefusedFull_;
    const auto busy =
        limits_.busyAnswer ? limits_.busyAnswer(job.path) : ConnectionLimits::Refusal{};
    bytes = httpAnswerText(busy.status, busy.contentType, busy.body, keepOpen);
    charge = inbox_->room.takeRefusal(bytes.size());
  } else {
    charge = inbox_->charge(bytes, reads, job.asker, job.path, keepOpen);
  }
  inbox_->post({job.id, job.request, std::move(bytes), keepOpen, false, std::move(spare), nullptr,
                std::move(charge)});
}

}  // namespace sandbox
