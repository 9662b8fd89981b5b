#include "im/ImServerRoutes.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Bounds.h"
#include "im/ImMedia.h"
#include "im/ImTables.h"
#include "platform/imwire/ImWire.h"

namespace sandbox {

using Reply = ImCallParts::Reply;
using services::ImWire;

namespace {

// Sent ids past their age removed in one write, and sessions that fell
// silent looked at.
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
      parts_(lock_, db_, sessions_, askers_),
      accounts_(parts_, service_, sessions_, polls_, queued_),
      groups_(parts_, service_, views_),
      messages_(parts_, service_, sessions_, mediaLimit) {
  // The store's file is already in write-ahead mode; the syncing level is
  // the connection's own.
  db_.exec("PRAGMA synchronous = NORMAL");
  {
    store::Transaction settling(db_, true);
    imtables::settleCounts(db_);
    imtables::settleReceivers(db_);
    settling.commit();
  }
  // A picture's or a voice's bytes are written as a file of their own, on
  // the media lane before the message is routed: the routing, under the
  // lock every text and poll needs, writes only their names, and an
  // acknowledged voice is removed with a file's unlinking outside the lock,
  // not megabytes of the store's pages freed inside it.
  service_.setMediaFolder(ImMedia::mediaFolderOf(store.database().file()));
  service_.setGroupLimit(groupLimit);
  service_.setMostGroupMembers(bounds::kMostImGroupMembers);
  // Each session of a name receives every message on its own
  // acknowledgement; one silent past its bound holds nothing for ever.
  service_.setMostSessionsPerName(static_cast<std::size_t>(bounds::kMostSessionsPerImName));
  service_.setSilentSessionSeconds(bounds::kSilentImSessionSeconds);
  // Every device here reads what waits for it over the network: group
  // changes wait too, and a poll that waits is woken by what arrives.
  service_.setQueueGroupChanges(true);
  service_.setOnQueued([this](const std::string& userName) {
    if (parts_.countingFreeTexts()) {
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
  addRoutes();
  polls_.start();
  parts_.startRouting();
}

ImServerRoutes::~ImServerRoutes() {
  stop();
  polls_.join();
  parts_.stopRouting();
  std::unique_lock guard(lock_);
  removeDroppedMedia(guard);
}

void ImServerRoutes::addRoutes() {
  // A call run by parts_.locked() has its body read, then its work run under
  // the lock (refused, 401, without a live session when it needs one).
  routes_["register"] = parts_.locked(
      "register", false,
      [this](const Session*, const sys::Value& p) { return accounts_.registerName(p); });
  routes_["login"] = parts_.locked(
      "login", false, [this](const Session*, const sys::Value& p) { return accounts_.login(p); });
  routes_["resume"] = parts_.locked(
      "resume", true,
      [this](const Session* caller, const sys::Value& p) { return accounts_.resume(*caller, p); });
  routes_["logout"] = parts_.locked(
      "logout", true,
      [this](const Session* caller, const sys::Value& p) { return accounts_.logout(*caller, p); });
  // Its avatar is judged before the lock is taken.
  routes_["profile"] = [this](const std::string& token, const std::string& body) {
    return accounts_.profile(token, body);
  };
  routes_["avatar"] = parts_.locked(
      "avatar", true, [this](const Session*, const sys::Value& p) { return accounts_.avatar(p); });
  routes_["user"] = parts_.locked(
      "user", true, [this](const Session*, const sys::Value& p) { return accounts_.user(p); });
  routes_["group"] = parts_.locked(
      "group", true,
      [this](const Session* caller, const sys::Value& p) { return groups_.group(*caller, p); });
  routes_["createGroup"] =
      parts_.locked("createGroup", true, [this](const Session* caller, const sys::Value& p) {
        return groups_.createGroup(*caller, p);
      });
  routes_["updateGroup"] =
      parts_.locked("updateGroup", true, [this](const Session* caller, const sys::Value& p) {
        return groups_.updateGroup(*caller, p);
      });
  routes_["addMembers"] =
      parts_.locked("addMembers", true, [this](const Session* caller, const sys::Value& p) {
        return groups_.changeMembers(*caller, p, true);
      });
  routes_["removeMembers"] =
      parts_.locked("removeMembers", true, [this](const Session* caller, const sys::Value& p) {
        return groups_.changeMembers(*caller, p, false);
      });
  routes_["leaveGroup"] =
      parts_.locked("leaveGroup", true, [this](const Session* caller, const sys::Value& p) {
        return groups_.leaveGroup(*caller, p);
      });
  // Its message is read and its media written before the lock is taken.
  routes_["send"] = [this](const std::string& token, const std::string& body) {
    return messages_.send(token, body);
  };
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
  const bool silentDone = service_.releaseSilentSessions(kAgedRowsAtOnce);
  return service_.forgetSentIds(bounds::kSentIdSeconds, kAgedRowsAtOnce) && silentDone;
}

void ImServerRoutes::install(httplib::Server& http) {
  http.Post("/im/([A-Za-z]+)",
            [this](const httplib::Request& request, httplib::Response& response) {
              // Whatever happens to the call, the polls it made due are
              // answered: here, or (should answering fail) by the poll thread.
              // A thread of lowered priority (the media lane's) leaves them
              // to the poll thread: it holds the store's lock while it
              // answers.
              struct OwnPolls {
                ImServerRoutes& routes;
                const bool answers;
                explicit OwnPolls(ImServerRoutes& routes)
                    : routes(routes), answers(!routes.parts_.runsLowered()) {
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

std::size_t ImServerRoutes::mostBodyBytes(std::string_view path) {
  constexpr std::string_view kCalls = "/im/";
  const std::string_view call =
      path.substr(0, kCalls.size()) == kCalls ? path.substr(kCalls.size()) : std::string_view();
  if (call == "send") return bounds::kMostRequestBodyBytes;
  if (call == "profile") return bounds::kMostImProfileCallBody;
  if (call == "createGroup" || call == "updateGroup" || call == "addMembers" ||
      call == "removeMembers")
    return bounds::kMostImGroupCallBody;
  return bounds::kMostImSmallCallBody;
}

std::string ImServerRoutes::busyAnswerText() {
  return ImWire::text(ImCallParts::refused(services::kImErrorServerTimeout,
                                           "busy: too many answers wait to be read")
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
    return ImCallParts::invalid("after and wait must be whole numbers of 0 or more");
  }
  wait = std::min(wait, bounds::kMostImPollSeconds);
  std::unique_lock guard(lock_);
  auto caller = parts_.session(token);
  if (!caller) return ImCallParts::noSessionReply();
  // What the device confirms is written by the poll thread a moment later,
  // with what others confirmed meanwhile: a poll writes nothing (many notes
  // are written at once rather than kept long). It confirms for its own
  // session alone: the name's other devices each take what waits on their
  // own.
  const auto now = std::chrono::steady_clock::now();
  service_.acknowledgeLater(caller->userName, caller->tokenHash, after);
  polls_.acknowledgementsNoted(service_.notedAcknowledgements(), now);
  const auto deadline = now + std::chrono::seconds(wait);
  std::vector<services::ImService::Waiting> items = service_.waitingRecordsAfter(
      caller->userName, caller->tokenHash, after, bounds::kMostImPollEvents);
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
  // What was read above is answered as it stands: the lock has been held
  // since, so a second read would find the same (and read a picture's file
  // again). Outside a loop's worker the poll waits here for more.
  while (items.empty() && !polls_.stopping()) {
    const std::uint64_t seen = arrivals_[caller->userName];
    const bool arrived = queued_.wait_until(
        guard, deadline, [&] { return polls_.stopping() || arrivals_[caller->userName] != seen; });
    if (!arrived) break;
    // The session may have ended meanwhile (logout on another connection).
    if (!parts_.session(token)) break;
    items = service_.waitingRecordsAfter(caller->userName, caller->tokenHash, after,
                                         bounds::kMostImPollEvents);
  }
  guard.unlock();
  return Reply::written(200, polls_.answerText(items));
}

}  // namespace sandbox
