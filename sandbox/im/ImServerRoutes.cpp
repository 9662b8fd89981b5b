#include "im/ImServerRoutes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Bounds.h"
#include "im/ImCallParts.h"
#include "im/ImTables.h"
#include "platform/foundation/JsonText.h"
#include "shared/im/ImWire.h"

namespace sandbox {

using Reply = ImServerRoutes::Reply;
using services::ImWire;

namespace {

// Sent ids past their age removed in one write.
constexpr std::size_t kAgedRowsAtOnce = 512;

std::string bearer(const httplib::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  return header.compare(0, prefix.size(), prefix) == 0 ? header.substr(prefix.size()) : "";
}

void sendReply(httplib::Response& response, Reply reply) {
  response.status = reply.status;
  // The answer's text moved in, not copied (set_content copies): a poll's
  // answer may carry megabytes of pictures. The same head as set_content's.
  response.body = reply.text.empty() ? ImWire::text(reply.body) : std::move(reply.text);
  response.headers.erase("Content-Type");
  response.set_header("Content-Type", "application/json");
}

// Set while a call's worker runs the call: what the call queues makes polls
// due that this worker answers itself once the call is done (one thread hop
// less for a message on its way), so the poll thread is not woken for them.
thread_local bool answeringOwnPolls = false;

}  // namespace

ImServerRoutes::ImServerRoutes(SandboxStore& store, std::size_t groupLimit, std::int64_t mediaLimit)
    : db_(store.database().file()),
      service_(db_, services::ImService::TablesKept{}),
      sessions_(store, db_, service_),
      views_(store.database().file()),
      polls_(
          lock_, db_, service_, sessions_,
          [this](std::unique_lock<std::mutex>& guard) { removeDroppedMedia(guard); },
          [this] { return removeAgedRows(); },
          [this](std::string& out, const services::ImService::Waiting& item) {
            views_.appendChangeText(out, item);
          }),
      mediaLimit_(mediaLimit) {
  // The store's file is already in write-ahead mode; the syncing level is
  // the connection's own.
  db_.exec("PRAGMA synchronous = NORMAL");
  {
    store::Transaction settling(db_, true);
    imtables::settleCounts(db_);
    settling.commit();
  }
  // A picture's or a voice's bytes are written as a file of their own, on
  // the media lane before the message is routed: the routing, under the
  // lock every text and poll needs, writes only their names, and an
  // acknowledged voice is removed with a file's unlinking outside the lock,
  // not megabytes of the store's pages freed inside it.
  service_.setMediaFolder(mediaFolderOf(store.database().file()));
  service_.setGroupLimit(groupLimit);
  service_.setMostGroupMembers(bounds::kMostImGroupMembers);
  // Every device here reads what waits for it over the network: group
  // changes wait too, and a poll that waits is woken by what arrives.
  service_.setQueueGroupChanges(true);
  service_.setOnQueued([this](const std::string& userName) {
    if (countingFreeTexts_) {
      // The row just queued, and its group's record the first time: what
      // each keeps, in the same write.
      db_.run(
          "INSERT OR IGNORE INTO imFreeTexts (kept, id, bytes) SELECT 'waiting', seq, "
          "length(CAST(body AS BLOB)) + ?2 FROM imWaiting WHERE seq = ?1 UNION ALL "
          "SELECT 'record', r.id, length(CAST(r.body AS BLOB)) FROM imWaiting w JOIN imRecords r "
          "ON r.id = w.record WHERE w.seq = ?1",
          {db_.lastInsertId(), bounds::kWaitingRowBytes});
    }
    ++arrivals_[userName];
    queued_.notify_all();
    polls_.markDue(userName, !answeringOwnPolls);
  });
  addAccountRoutes();
  addGroupRoutes();
  addMessageRoutes();
  errno = 0;
  const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  ownNice_ = errno == 0 ? own : 0;
  polls_.start();
  routingThread_ = std::thread([this] { runRoutingJobs(); });
}

ImServerRoutes::~ImServerRoutes() {
  stop();
  polls_.join();
  {
    std::lock_guard guard(routingMutex_);
    routingStops_ = true;
  }
  routingReady_.notify_all();
  if (routingThread_.joinable()) routingThread_.join();
  std::unique_lock guard(lock_);
  removeDroppedMedia(guard);
}

void ImServerRoutes::removeDroppedMedia(std::unique_lock<std::mutex>& guard) {
  auto files = service_.takeDroppedMediaFiles();
  if (files.empty()) return;
  guard.unlock();
  std::error_code error;
  for (const auto& file : files) std::filesystem::remove(file, error);
  guard.lock();
}

bool ImServerRoutes::removeAgedRows() {
  sessions_.removeEnded();
  return service_.forgetSentIds(bounds::kSentIdSeconds, kAgedRowsAtOnce);
}

bool ImServerRoutes::runsLowered() const {
  errno = 0;
  const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  return errno == 0 && own > ownNice_;
}

ImServerRoutes::Reply ImServerRoutes::atOwnPriority(const std::function<Reply()>& work) {
  if (!runsLowered()) return work();
  std::promise<Reply> done;
  auto reply = done.get_future();
  {
    std::lock_guard guard(routingMutex_);
    routingJobs_.emplace_back([&] {
      try {
        done.set_value(work());
      } catch (...) {
        done.set_exception(std::current_exception());
      }
    });
  }
  routingReady_.notify_one();
  return reply.get();
}

void ImServerRoutes::runRoutingJobs() {
  std::unique_lock guard(routingMutex_);
  for (;;) {
    routingReady_.wait(guard, [&] { return routingStops_ || !routingJobs_.empty(); });
    if (routingJobs_.empty()) return;
    auto job = std::move(routingJobs_.front());
    routingJobs_.pop_front();
    guard.unlock();
    job();
    guard.lock();
  }
}

void ImServerRoutes::install(httplib::Server& http) {
  http.Post("/im/([A-Za-z]+)", [this](const httplib::Request& request,
                                      httplib::Response& response) {
    // Whatever happens to the call, the polls it made due are
    // answered: here, or (should answering fail) by the poll thread.
    // A thread of lowered priority (the media lane's) leaves them
    // to the poll thread: it holds the store's lock while it
    // answers.
    struct OwnPolls {
      ImServerRoutes& routes;
      const bool answers;
      explicit OwnPolls(ImServerRoutes& routes) : routes(routes), answers(!routes.runsLowered()) {
        answeringOwnPolls = answers;
      }
      ~OwnPolls() {
        answeringOwnPolls = false;
        if (!answers) return;
        try {
          routes.polls_.answerDue();
        } catch (...) {
          std::lock_guard guard(routes.lock_);
          routes.polls_.changed();
        }
      }
      OwnPolls(const OwnPolls&) = delete;
      OwnPolls& operator=(const OwnPolls&) = delete;
    } ownPolls(*this);
    sendReply(response, call(request.matches[1].str(), bearer(request), request.body));
  });
  http.Get("/im/events", [this](const httplib::Request& request, httplib::Response& response) {
    bool held = false;
    Reply reply = events(bearer(request), request.get_param_value("after"),
                         request.get_param_value("wait"), &held);
    if (!held) sendReply(response, std::move(reply));
  });
}

void ImServerRoutes::stop() {
  {
    std::lock_guard guard(lock_);
    polls_.stop();
  }
  queued_.notify_all();
}

void ImServerRoutes::platformSessionsEnded(const std::vector<std::int64_t>& members) {
  if (members.empty()) return;
  std::lock_guard guard(lock_);
  // A member's IM name is "HDQ" and his id as the platform writes it: only a
  // session of that name is tied to his platform sessions.
  for (const std::int64_t member : members) polls_.markDue("HDQ" + std::to_string(member));
}

Reply ImServerRoutes::call(const std::string& name, const std::string& token,
                           const std::string& body) {
  auto route = routes_.find(name);
  if (route == routes_.end()) return {404, {{"error", "no such call"}}};
  Reply reply = route->second(token, body);
  if (reply.writeLater) reply.text = std::exchange(reply.writeLater, nullptr)();
  return reply;
}

ImServerRoutes::Route ImServerRoutes::locked(std::string name, bool needsSession, Handler handler) {
  return [this, name = std::move(name), needsSession, handler = std::move(handler)](
             const std::string& token, const std::string& body) {
    const auto parameters = sys::JsonText::read(body);
    return atOwnPriority([&] { return underLock(name, token, needsSession, handler, parameters); });
  };
}

Reply ImServerRoutes::underLock(const std::string& name, const std::string& token,
                                bool needsSession, const Handler& handler,
                                const std::optional<sys::Value>& parameters) {
  std::lock_guard guard(lock_);
  std::optional<Session> caller;
  if (needsSession) {
    caller = session(token);
    if (!caller) {
      imcalls::imLog(name + " refused: no session");
      return imcalls::noSessionReply();
    }
  }
  if (!parameters || !parameters->is_object()) return imcalls::invalid("not a JSON object");
  Reply reply = handler(caller ? &*caller : nullptr, *parameters);
  imcalls::imLog(name + (caller ? " by " + caller->userName : std::string()) + " answered " +
                 imcalls::answeredCode(reply));
  return reply;
}

std::string ImServerRoutes::busyAnswerText() {
  return ImWire::text(
      imcalls::refused(services::kImErrorServerTimeout, "busy: too many answers wait to be read")
          .body);
}

Reply ImServerRoutes::events(const std::string& token, const std::string& afterText,
                             const std::string& waitText, bool* held) {
  std::int64_t after = 0;
  int wait = 0;
  try {
    std::size_t used = 0;
    after = afterText.empty() ? 0 : std::stoll(afterText, &used);
    if (used != afterText.size() || after < 0) throw std::invalid_argument("after");
    wait = waitText.empty() ? 0 : std::stoi(waitText, &used);
    if (used != waitText.size() || wait < 0) throw std::invalid_argument("wait");
  } catch (const std::exception&) {
    return imcalls::invalid("after and wait must be whole numbers of 0 or more");
  }
  wait = std::min(wait, kMostPollSeconds);
  std::unique_lock guard(lock_);
  auto caller = session(token);
  if (!caller) return imcalls::noSessionReply();
  // What the device confirms is written by the poll thread a moment later,
  // with what others confirmed meanwhile: a poll writes nothing (many notes
  // are written at once rather than kept long).
  const auto now = std::chrono::steady_clock::now();
  service_.acknowledgeLater(caller->userName, after);
  polls_.acknowledgementsNoted(service_.notedAcknowledgements(), now);
  const auto deadline = now + std::chrono::seconds(wait);
  std::vector<services::ImService::Waiting> items =
      service_.waitingRecordsAfter(caller->userName, after, ImHeldPolls::kMostEvents);
  if (items.empty() && wait > 0 && !polls_.stopping()) {
    // Nothing yet: the poll waits without a worker, and the poll thread
    // answers it.
    HeldAnswer answer = holdAnswer();
    if (answer.pending()) {
      // It ends with its platform session, at the token's expiry at the latest.
      auto heldUntil = deadline;
      const std::int64_t expiresAt = sessions_.platformExpiresAt(caller->tokenHash);
      if (expiresAt > 0) {
        const std::int64_t left = expiresAt - SandboxStore::now();
        heldUntil =
            std::min(heldUntil, now + std::chrono::seconds(std::max<std::int64_t>(left, 0)));
      }
      polls_.hold(caller->userName, token, after, heldUntil, answer);
      if (held) *held = true;
      return {};
    }
  }
  for (;;) {
    const std::uint64_t seen = arrivals_[caller->userName];
    items = service_.waitingRecordsAfter(caller->userName, after, ImHeldPolls::kMostEvents);
    if (!items.empty() || polls_.stopping()) break;
    const bool arrived = queued_.wait_until(
        guard, deadline, [&] { return polls_.stopping() || arrivals_[caller->userName] != seen; });
    if (!arrived) break;
    // The session may have ended meanwhile (logout on another connection).
    if (!session(token)) break;
  }
  guard.unlock();
  return Reply::written(200, polls_.answerText(items));
}

}  // namespace sandbox
