#include "ImServerRoutes.h"

#include "PhoneInbox.h"

#include <openssl/rand.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/crypto/Hex.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/services/im/ImWire.h"
#include "platform/store/Database.h"
#include "platform/ui/Image.h"

namespace sandbox {

namespace {

using services::ImError;
using services::ImWire;
using Reply = ImServerRoutes::Reply;

constexpr std::size_t kMostName = 64;  // user names, group ids, targets
constexpr std::size_t kMostPassword = 128;
constexpr std::size_t kMostText = 16 * 1024;  // a text or custom message
constexpr std::size_t kMostTitle = 256;       // a group's name, a profile text
constexpr std::size_t kMostDescription = 1024;
constexpr std::size_t kMostAvatar = 2 * 1024 * 1024;
// A picture as a phone sends it (scaled down before it goes), and a voice of
// 60 s with room to spare.
constexpr std::size_t kMostPicture = 5 * 1024 * 1024;
constexpr std::size_t kMostVoice = 2 * 1024 * 1024;
constexpr std::size_t kMostMembers = 500;
// Held polls' answers read before they are written, at most about this much.
constexpr std::size_t kAnswerBatchBytes = 256 * 1024;
constexpr int kMostVoiceSeconds = 60;
// The media (pictures and voices) that may wait for one receiver, in bytes:
// some thirty phone pictures or voices of a minute. Past it a sender is
// answered busy and nothing is stored, until the receiver's device takes
// what waits: a member who never reads costs the store this much, not what
// strangers care to send him.
constexpr std::int64_t kMostWaitingMediaBytes = 64 << 20;
constexpr std::size_t kMostEvents = 100;  // items in one poll answer
// What devices acknowledged is written by the poll thread, many members at
// once, at most this long after the first of them (at once when this many
// members are noted): a text's call and its poll write nothing of it. It is
// written a short write at a time, a moment apart, so that no call waits
// long for the store: a message arriving meanwhile waits for one at most.
constexpr auto kAcknowledgementDelay = std::chrono::milliseconds(100);
constexpr std::size_t kMostNotedAcknowledgements = 256;
constexpr std::size_t kAcknowledgedRowsAtOnce = 32;
constexpr auto kBetweenAcknowledgementWrites = std::chrono::milliseconds(1);
// Sessions kept known between checks (each a few hundred bytes).
constexpr std::size_t kMostKnownSessions = 4096;

void imLog(const std::string& line) {
  sys::Log::write("sandbox: im " + line);
}

Reply refused(int code, const std::string& description) {
  return {200, {{"error", ImWire::error(ImError{code, description})}}};
}

Reply refused(const ImError& error) {
  return {200, {{"error", ImWire::error(error)}}};
}

Reply invalid(const std::string& what) {
  return refused(services::kImErrorInvalidParameter, "invalid parameter: " + what);
}

// A text parameter of at most `most` bytes (`required`: not empty).
std::optional<std::string> boundedText(const sys::Value& parameters, const char* key,
                                       std::size_t most, bool required = true) {
  const sys::Value* found = sys::find(parameters, key);
  if (!found) return required ? std::nullopt : std::optional<std::string>(std::string());
  if (!found->is_string()) return std::nullopt;
  std::string value = found->get<std::string>();
  if (value.size() > most || (required && value.empty())) return std::nullopt;
  return value;
}

std::optional<std::vector<std::string>> nameList(const sys::Value& parameters, const char* key) {
  const sys::Value* found = sys::find(parameters, key);
  if (!found) return std::vector<std::string>();
  if (!found->is_array() || found->size() > kMostMembers) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& entry : *found) {
    if (!entry.is_string()) return std::nullopt;
    std::string name = entry.get<std::string>();
    if (name.empty() || name.size() > kMostName) return std::nullopt;
    out.push_back(std::move(name));
  }
  return out;
}

bool isPicture(const std::string& bytes) {
  static const std::string png("\x89PNG\r\n\x1a\n", 8);
  static const std::string jpeg("\xff\xd8\xff", 3);
  return bytes.compare(0, png.size(), png) == 0 || bytes.compare(0, jpeg.size(), jpeg) == 0;
}

// True when a JSON text names one of `keys` anywhere, or a key written with
// an escape (one that might read as any). A quick scan of the bytes, no
// parse.
bool namesKey(std::string_view json, std::initializer_list<std::string_view> keys) {
  std::size_t at = 0;
  while (at < json.size()) {
    if (json[at] != '"') {
      ++at;
      continue;
    }
    const std::size_t start = ++at;
    bool escaped = false;
    while (at < json.size() && json[at] != '"') {
      if (json[at] == '\\') {
        escaped = true;
        ++at;
      }
      ++at;
    }
    if (at >= json.size()) return false;
    const std::string_view text = json.substr(start, at - start);
    ++at;
    std::size_t next = at;
    while (next < json.size() &&
           (json[next] == ' ' || json[next] == '\t' || json[next] == '\r' || json[next] == '\n'))
      ++next;
    if (next < json.size() && json[next] == ':' &&
        (escaped || std::find(keys.begin(), keys.end(), text) != keys.end()))
      return true;
  }
  return false;
}

// The serial of a message id a device gives ("m<serial>.<number>"), absent
// for any other form.
std::optional<std::int64_t> messageIdSerial(const std::string& id) {
  if (id.size() < 4 || id.size() > 40 || id[0] != 'm') return std::nullopt;
  const std::size_t dot = id.find('.');
  if (dot == std::string::npos || dot == 1 || dot + 1 == id.size() || dot > 19) return std::nullopt;
  for (std::size_t i = 1; i < id.size(); ++i) {
    if (i != dot && (id[i] < '0' || id[i] > '9')) return std::nullopt;
  }
  return std::stoll(id.substr(1, dot - 1));
}

// A picture a receiver can decode: its header's size is read before any
// pixel, and the decoder is never asked for more than a phone camera makes
// (the decoding that makes its thumbnail holds it to tighter bounds).
bool isDecodablePicture(const std::string& bytes) {
  if (!isPicture(bytes) || bytes.size() > kMostPicture) return false;
  const auto size = ui::Image::declaredPixelSize(bytes);
  return size && size->first > 0 && size->second > 0 &&
         size->first * size->second <= ui::Image::kMostDecodedPixels;
}

// The member id a platform member's IM name carries ("HDQ" and digits): such
// a name opens only with that member's platform session. Every name of that
// form is his, written with leading zeros or not, so none is left for anyone
// else to take.
std::optional<std::string> platformMemberOf(const std::string& userName) {
  const std::string prefix = "HDQ";
  if (userName.size() <= prefix.size() || userName.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  for (std::size_t i = prefix.size(); i < userName.size(); ++i) {
    if (userName[i] < '0' || userName[i] > '9') return std::nullopt;
  }
  return userName.substr(prefix.size());
}

// What a device may send: its content checked, and nothing of what the
// service itself writes (sender, event, group view, state, a picture's
// thumbnail and size) taken from it. The id's owner is checked under the
// store's lock.
std::optional<Reply> checkMessage(services::ChatMessage& message) {
  using services::ChatContentKind;
  if (!messageIdSerial(message.messageId)) return invalid("message id");
  if (message.targetId.empty() || message.targetId.size() > kMostName) return invalid("target");
  switch (message.contentKind) {
    case ChatContentKind::Text:
      if (message.text.empty()) return refused(services::kImErrorEmptyMessage, "empty message");
      if (message.text.size() > kMostText)
        return refused(services::kImErrorInvalidMessage, "text too long");
      break;
    case ChatContentKind::Image:
      if (!isDecodablePicture(message.imageData))
        return refused(services::kImErrorInvalidMessage, "not a picture of a phone's size");
      break;
    case ChatContentKind::Voice:
      if (message.voiceData.empty() || message.voiceData.size() > kMostVoice ||
          message.voiceDuration < 1 || message.voiceDuration > kMostVoiceSeconds)
        return refused(services::kImErrorInvalidMessage, "not a voice of 1 to 60 seconds");
      break;
    case ChatContentKind::Custom:
      if (message.customData.size() > kMostText)
        return refused(services::kImErrorInvalidMessage, "custom data too long");
      break;
    default:
      return refused(services::kImErrorInvalidMessage, "a device sends no such message");
  }
  message.sender.reset();
  message.targetGroup.reset();
  message.eventType = 0;
  message.eventDescription.clear();
  message.received = false;
  message.played = 0;
  // Media travel only with the kind that carries them.
  message.thumbnailData.clear();
  message.imageWidth = message.imageHeight = 0;
  if (message.contentKind != ChatContentKind::Image) message.imageData.clear();
  if (message.contentKind != ChatContentKind::Voice) message.voiceData.clear();
  return std::nullopt;
}

// A poll's answer, {"events":[...]}. A record that waits whole is put in as
// it was written when it was queued: a message's JSON is built once, however
// many members' polls carry it.
std::string eventsText(const std::vector<services::ImService::Waiting>& items) {
  std::string text = "{\"events\":[";
  for (const auto& item : items) {
    if (text.back() != '[') text += ',';
    text +=
        "{\"seq\":" + std::to_string(item.seq) + (item.isMessage ? ",\"message\":" : ",\"group\":");
    if (!item.stored.empty()) {
      text += item.stored;
    } else {
      text +=
          ImWire::text(item.message ? ImWire::message(*item.message) : ImWire::group(*item.group));
    }
    text += '}';
  }
  return text + "]}";
}

Reply noSessionReply() {
  return {401, {{"error", ImWire::error(ImError{services::kImErrorNotLoggedIn, "not logged in"})}}};
}

std::string randomToken() {
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  return crypto::lowerHex(bytes, sizeof bytes);
}

std::string bearer(const httplib::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  return header.compare(0, prefix.size(), prefix) == 0 ? header.substr(prefix.size()) : "";
}

void sendReply(httplib::Response& response, const Reply& reply) {
  response.status = reply.status;
  response.set_content(reply.text.empty() ? ImWire::text(reply.body) : reply.text,
                       "application/json");
}

// Set while a call's worker runs the call: what the call queues makes polls
// due that this worker answers itself once the call is done (one thread hop
// less for a message on its way), so the poll thread is not woken for them.
thread_local bool answeringOwnPolls = false;

}  // namespace

ImServerRoutes::ImServerRoutes(SandboxStore& store, std::size_t groupLimit)
    : store_(store), db_(store.database().file()), service_(db_) {
  // The store's file is already in write-ahead mode; the syncing level is
  // the connection's own.
  db_.exec("PRAGMA synchronous = NORMAL");
  // Sessions of a store made before they were tied to a platform session were
  // opened without one: they end here, and their members log in again.
  bool kept = false;
  bool tiedToPlatform = false;
  for (auto row = db_.query("PRAGMA table_info(imSessions)"); row.step();) {
    kept = true;
    tiedToPlatform = tiedToPlatform || row.text(1) == "platformTokenHash";
  }
  if (kept && !tiedToPlatform) db_.exec("DROP TABLE imSessions;");
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS imSessions (
      tokenHash TEXT PRIMARY KEY,
      userName TEXT NOT NULL,
      serial INTEGER NOT NULL,
      issuedAt INTEGER NOT NULL,
      platformTokenHash TEXT NOT NULL DEFAULT ''
    );
    CREATE TABLE IF NOT EXISTS imSerials (
      serial INTEGER PRIMARY KEY,
      userName TEXT NOT NULL
    );
    CREATE TABLE IF NOT EXISTS imMediaBytes (
      media INTEGER PRIMARY KEY,
      bytes INTEGER NOT NULL
    );
  )sql");
  // The weights of media no longer kept.
  db_.exec("DELETE FROM imMediaBytes WHERE media NOT IN (SELECT id FROM imMedia)");
  // The serials of sessions kept from before serials were remembered.
  db_.run(
      "INSERT OR IGNORE INTO imSerials (serial, userName) SELECT serial, userName FROM imSessions");
  // A picture's or a voice's bytes are written as a file of their own, on
  // the media lane before the message is routed: the routing, under the
  // lock every text and poll needs, writes only their names, and an
  // acknowledged voice is removed with a file's unlinking outside the lock,
  // not megabytes of the store's pages freed inside it.
  std::filesystem::path mediaFolder = store.database().file();
  mediaFolder += "-media";
  service_.setMediaFolder(mediaFolder);
  service_.setGroupLimit(groupLimit);
  // Every device here reads what waits for it over the network: group
  // changes wait too, and a poll that waits is woken by what arrives.
  service_.setQueueGroupChanges(true);
  service_.setOnQueued([this](const std::string& userName) {
    ++arrivals_[userName];
    queued_.notify_all();
    auto [first, last] = held_.equal_range(userName);
    if (first == last) return;
    for (auto it = first; it != last; ++it) it->second.due = true;
    rescanHeld_ = true;
    if (!answeringOwnPolls) pollsDue_.notify_all();
  });
  addHandlers();
  errno = 0;
  const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  ownNice_ = errno == 0 ? own : 0;
  pollThread_ = std::thread([this] { answerHeldPolls(); });
  routingThread_ = std::thread([this] { runRoutingJobs(); });
}

ImServerRoutes::~ImServerRoutes() {
  stop();
  if (pollThread_.joinable()) pollThread_.join();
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
          routes.answerDuePolls();
        } catch (...) {
          std::lock_guard guard(routes.lock_);
          routes.heldPollsChanged();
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
    if (!held) sendReply(response, reply);
  });
}

void ImServerRoutes::stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    writeAcknowledgements(true);
  }
  queued_.notify_all();
  pollsDue_.notify_all();
}

void ImServerRoutes::platformSessionsEnded() {
  std::lock_guard guard(lock_);
  // Each is answered as if something had come: one whose session lives and
  // has nothing yet is held again.
  for (auto& [userName, poll] : held_) poll.due = true;
  if (!held_.empty()) heldPollsChanged();
}

void ImServerRoutes::answerHeldPolls() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock guard(lock_);
  // The held polls are looked through when they changed or one's time is
  // up, not when only the acknowledgements are due (with thousands held,
  // looking through them all holds the lock a while).
  auto pollsDue = Clock::time_point::min();
  while (!stopping_) {
    auto now = Clock::now();
    if (acknowledgementsDue_ && *acknowledgementsDue_ <= now) {
      writeAcknowledgements();
      now = Clock::now();
    }
    // What the acknowledgements (or a logout's) left unnamed goes, the lock
    // let go meanwhile.
    removeDroppedMedia(guard);
    std::vector<std::pair<std::string, HeldPoll>> ready;
    if (rescanHeld_ || pollsDue <= now) {
      rescanHeld_ = false;
      pollsDue = Clock::time_point::max();
      for (auto it = held_.begin(); it != held_.end();) {
        if (it->second.due || it->second.deadline <= now || !it->second.answer.pending()) {
          ready.emplace_back(it->first, std::move(it->second));
          it = held_.erase(it);
        } else {
          pollsDue = std::min(pollsDue, it->second.deadline);
          ++it;
        }
      }
    }
    if (ready.empty()) {
      const auto wakeAt =
          std::min(pollsDue, acknowledgementsDue_.value_or(Clock::time_point::max()));
      if (wakeAt == Clock::time_point::max()) {
        pollsDue_.wait(guard);
      } else {
        pollsDue_.wait_until(guard, wakeAt);
      }
      continue;
    }
    answerPolls(guard, ready);
  }
  // Stopping: every held poll ends now, empty.
  for (auto& [userName, poll] : held_) {
    poll.answer.send(200, "application/json", eventsText({}));
  }
  held_.clear();
}

void ImServerRoutes::answerPolls(std::unique_lock<std::mutex>& guard, ReadyPolls& ready) {
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::pair<HeldAnswer*, std::string>> answers;
  std::size_t bytes = 0;
  // The answers are read a batch at a time under the lock, in one read of
  // the store, and the batch is written outside it: a group's text reaches
  // its members one write after another, not one store's read and lock
  // apart. A batch is cut at a few hundred kilobytes, so a picture to a
  // large group is never held in memory for all of them at once.
  auto writeBatch = [&] {
    guard.unlock();
    for (auto& [answer, text] : answers) answer->send(200, "application/json", text);
    guard.lock();
    answers.clear();
    bytes = 0;
  };
  std::optional<store::Transaction> reading;
  for (auto& [userName, poll] : ready) {
    if (!poll.answer.pending()) continue;
    std::vector<services::ImService::Waiting> items;
    try {
      if (!stopping_ && session(poll.token)) {
        if (!reading) reading.emplace(db_, false);
        items = service_.waitingRecordsAfter(userName, poll.after, kMostEvents);
        // Taken meanwhile by another poll of his: this one waits on.
        if (items.empty() && poll.deadline > now) {
          poll.due = false;
          held_.emplace(userName, std::move(poll));
          heldPollsChanged();
          continue;
        }
      }
    } catch (const store::DatabaseError& error) {
      // Answered empty: the device asks again, and what waits stays.
      imLog(std::string("poll answered empty: ") + error.what());
      items.clear();
    }
    answers.emplace_back(&poll.answer, eventsText(items));
    bytes += answers.back().second.size();
    if (bytes >= kAnswerBatchBytes) {
      reading.reset();  // the read ends before the lock is let go
      writeBatch();
    }
  }
  reading.reset();
  if (!answers.empty()) writeBatch();
}

void ImServerRoutes::answerDuePolls() {
  std::unique_lock guard(lock_);
  ReadyPolls ready;
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->second.due) {
      ready.emplace_back(it->first, std::move(it->second));
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
  answerPolls(guard, ready);
}

void ImServerRoutes::writeAcknowledgements(bool all) {
  acknowledgementsDue_.reset();
  const auto now = std::chrono::steady_clock::now();
  try {
    if (service_.applyAcknowledgements(all ? std::numeric_limits<std::size_t>::max()
                                           : kAcknowledgedRowsAtOnce))
      return;
    acknowledgementsDue_ = now + kBetweenAcknowledgementWrites;
  } catch (const store::DatabaseError& error) {
    // Left in the store, behind each device's cursor: a device that asks
    // from an earlier point is answered them again, and knows them. The
    // notes are kept and tried again.
    imLog(std::string("acknowledgements not written: ") + error.what());
    acknowledgementsDue_ = now + kAcknowledgementDelay;
  }
  if (stopping_) acknowledgementsDue_.reset();
}

std::optional<ImServerRoutes::Session> ImServerRoutes::session(const std::string& token) {
  if (token.empty()) return std::nullopt;
  const std::string hash = SandboxStore::tokenHash(token);
  // A member's session lives as long as the platform session it was opened
  // with: the platform's logout or the token's expiry ends it too. The count
  // is read before the store: a logout after it shows at the next check.
  const std::uint64_t ended = store_.endedSessions();
  const std::int64_t now = SandboxStore::now();
  if (auto known = knownSessions_.find(hash); known != knownSessions_.end()) {
    const KnownSession& kept = known->second;
    if (kept.endedSessions == ended &&
        (kept.platformExpiresAt == 0 || now < kept.platformExpiresAt))
      return kept.session;
    knownSessions_.erase(known);
  }
  std::optional<Session> found;
  std::int64_t platformExpiresAt = 0;
  bool live = false;
  {
    // The read ends before the write below: a read still open could not turn
    // into a write once a command has written on the commands' connection.
    auto row = db_.query(
        "SELECT s.userName, s.serial, s.platformTokenHash = '', t.expiresAt FROM imSessions s "
        "LEFT JOIN tokens t ON t.tokenHash = s.platformTokenHash AND s.platformTokenHash <> '' "
        "WHERE s.tokenHash = ?",
        {hash});
    if (!row.step()) return std::nullopt;
    found = Session{hash, row.text(0), row.integer(1)};
    const bool withoutPlatform = row.integer(2) != 0;
    if (!withoutPlatform && !row.isNull(3)) platformExpiresAt = row.integer(3);
    live = withoutPlatform || platformExpiresAt > now;
  }
  if (!live) {
    db_.run("DELETE FROM imSessions WHERE tokenHash = ?", {hash});
    return std::nullopt;
  }
  // Bounded: a store of many sessions is read again rather than held whole.
  if (knownSessions_.size() >= kMostKnownSessions) knownSessions_.clear();
  knownSessions_[hash] = KnownSession{*found, platformExpiresAt, ended};
  return found;
}

std::string ImServerRoutes::openSession(const std::string& userName, std::int64_t serial,
                                        const std::string& platformToken) {
  const std::string token = randomToken();
  db_.run(
      "INSERT INTO imSessions (tokenHash, userName, serial, issuedAt, platformTokenHash) "
      "VALUES (?, ?, ?, ?, ?)",
      {SandboxStore::tokenHash(token), userName, serial, SandboxStore::now(),
       platformToken.empty() ? std::string() : SandboxStore::tokenHash(platformToken)});
  return token;
}

std::optional<std::string> ImServerRoutes::platformSessionFor(const std::string& userName,
                                                              const sys::Value& parameters) {
  const auto memberId = platformMemberOf(userName);
  if (!memberId) return std::string();
  const auto backstage = boundedText(parameters, "backstageSecret", kMostPassword);
  if (backstage && phone::sameSecret(*backstage, backstageSecret_)) return std::string();
  const auto token = boundedText(parameters, "platformToken", kMostPassword);
  if (!token) return std::nullopt;
  // The platform's live sessions, read on this connection (the commands'
  // own is theirs, under their lock).
  const auto member = SandboxStore::memberForToken(db_, *token);
  if (!member || std::to_string(*member) != *memberId) return std::nullopt;
  return token;
}

Reply ImServerRoutes::loggedIn(const std::string& userName, const std::string& token,
                               std::int64_t serial) {
  sys::Value body = {{"user", ImWire::user(*service_.user(userName))}, {"serial", serial}};
  if (!token.empty()) body["token"] = token;
  return {200, std::move(body)};
}

Reply ImServerRoutes::call(const std::string& name, const std::string& token,
                           const std::string& body) {
  auto handler = handlers_.find(name);
  if (handler == handlers_.end()) return {404, {{"error", "no such call"}}};
  if (name == "send") return send(token, body);
  auto parameters = sys::JsonText::read(body);
  if (name == "profile" && parameters && parameters->is_object()) {
    // An avatar is shown by every member's list: it must be a picture they
    // can decode within the bounds, judged (a bounded decoding) before the
    // lock is taken, and one of a member's at a time.
    const sys::Value* value = sys::find(*parameters, "change");
    auto change = value ? ImWire::readChange(*value) : std::nullopt;
    if (change && change->field == services::ImProfileField::Avatar) {
      std::string userName;
      {
        std::lock_guard guard(lock_);
        auto caller = session(token);
        if (!caller) return noSessionReply();
        userName = caller->userName;
      }
      auto turn = takeDecodingTurn(userName);
      if (!turn) return refused(services::kImErrorServerTimeout, "busy reading your other picture");
      switch (judgePicture(change->data)) {
        case PictureVerdict::Taken:
          break;
        case PictureVerdict::Refused:
          return invalid("avatar");
        case PictureVerdict::Busy:
          return refused(services::kImErrorServerTimeout, "busy reading other pictures");
      }
    }
  }
  return atOwnPriority([&] { return callLocked(name, token, handler->second, parameters); });
}

Reply ImServerRoutes::callLocked(const std::string& name, const std::string& token,
                                 const std::pair<bool, Handler>& handler,
                                 const std::optional<sys::Value>& parameters) {
  std::lock_guard guard(lock_);
  std::optional<Session> caller;
  if (handler.first) {
    caller = session(token);
    if (!caller) {
      imLog(name + " refused: no session");
      return {401,
              {{"error", ImWire::error(ImError{services::kImErrorNotLoggedIn, "not logged in"})}}};
    }
  }
  if (!parameters || !parameters->is_object()) return invalid("not a JSON object");
  Reply reply = handler.second(caller ? &*caller : nullptr, *parameters);
  const sys::Value* error = sys::find(reply.body, "error");
  const sys::Value* code = error && error->is_object() ? sys::find(*error, "code") : nullptr;
  imLog(name + (caller ? " by " + caller->userName : std::string()) + " answered " +
        (code ? sys::describe(*code) : std::string("0")));
  return reply;
}

std::int64_t ImServerRoutes::newSerialFor(const std::string& userName) {
  const std::int64_t serial = service_.newSerial();
  db_.run("INSERT OR REPLACE INTO imSerials (serial, userName) VALUES (?, ?)", {serial, userName});
  return serial;
}

bool ImServerRoutes::isOwnMessageId(const std::string& id, const Session& caller) {
  const auto serial = messageIdSerial(id);
  if (!serial) return false;
  // The session's own serial was remembered as his when it was made.
  if (caller.serial > 0 && *serial == caller.serial) return true;
  auto row = db_.query("SELECT userName FROM imSerials WHERE serial = ?", {*serial});
  return row.step() && row.text(0) == caller.userName;
}

bool ImServerRoutes::carriesMedia(std::string_view path, std::string_view body) {
  // A text's send names neither key; a picture's or a voice's must name its
  // key to carry anything, and a profile change its "data" to set an avatar.
  if (path.rfind("/im/send", 0) == 0) return namesKey(body, {"image", "voice"});
  if (path.rfind("/im/profile", 0) == 0) return namesKey(body, {"data"});
  return false;
}

ImServerRoutes::PictureVerdict ImServerRoutes::judgePicture(const std::string& bytes) {
  if (!isDecodablePicture(bytes)) return PictureVerdict::Refused;
  const auto fitted = ui::Image::fittedFromData(bytes, services::kThumbnailSide);
  if (fitted.picture) return PictureVerdict::Taken;
  return fitted.busy ? PictureVerdict::Busy : PictureVerdict::Refused;
}

ImServerRoutes::DecodingTurn::~DecodingTurn() {
  if (!routes_) return;
  std::lock_guard guard(routes_->decodingMutex_);
  routes_->decoding_.erase(userName_);
}

std::optional<ImServerRoutes::DecodingTurn> ImServerRoutes::takeDecodingTurn(
    const std::string& userName) {
  std::lock_guard guard(decodingMutex_);
  if (!decoding_.insert(userName).second) return std::nullopt;
  return std::optional<DecodingTurn>(std::in_place, this, userName);
}

bool ImServerRoutes::mediaWouldOverfill(const std::string& sender,
                                        const services::ChatMessage& message, std::int64_t bytes) {
  if (bytes == 0) return false;
  // A resend of what went already (its answer lost) stores nothing.
  if (db_.query("SELECT 1 FROM imSent WHERE userName = ? AND messageId = ?",
                {sender, message.messageId})
          .step())
    return false;
  // The receivers: the partner, or the group's members but the sender. What
  // waits for each is summed over the rows that name media, by his index.
  auto row = db_.query(
      "SELECT 1 FROM (SELECT ?1 AS name WHERE ?2 = 0 UNION "
      "SELECT j.value FROM imGroups g, json_each(g.record, '$.members') j "
      "WHERE ?2 = 1 AND g.groupId = ?1) r "
      "WHERE r.name <> ?3 AND ?4 + (SELECT coalesce(sum(b.bytes), 0) FROM imWaiting w "
      "JOIN imMediaBytes b ON b.media = w.media WHERE w.userName = r.name AND w.media IS NOT "
      "NULL) > ?5 LIMIT 1",
      {message.targetId,
       std::int64_t{message.conversationKind == services::kConversationGroup ? 1 : 0}, sender,
       bytes, kMostWaitingMediaBytes});
  return row.step();
}

Reply ImServerRoutes::send(const std::string& token, const std::string& body) {
  std::string sender;
  {
    std::lock_guard guard(lock_);
    auto caller = session(token);
    if (!caller) {
      imLog("send refused: no session");
      return noSessionReply();
    }
    sender = caller->userName;
  }
  // The message is read, checked and its picture measured outside the lock:
  // a large or hostile picture holds up no one's command.
  auto parameters = sys::JsonText::read(body);
  const sys::Value* value =
      parameters && parameters->is_object() ? sys::find(*parameters, "message") : nullptr;
  auto message = value ? ImWire::readMessage(*value) : std::nullopt;
  parameters.reset();
  if (!message) return invalid("message");
  // A member's pictures are read one at a time, whatever his connections: he
  // holds at most one decoding's share of the memory the decodings share,
  // and the others' pictures find the rest. His next picture meanwhile is
  // answered busy at once (his device may send it again), holding no
  // worker while it waits.
  const bool picture = message->contentKind == services::ChatContentKind::Image;
  std::optional<DecodingTurn> turn =
      picture ? takeDecodingTurn(sender) : std::optional<DecodingTurn>();
  if (picture && !turn) {
    imLog("send by " + sender + " refused: his other picture is being read");
    return refused(services::kImErrorServerTimeout, "busy reading your other picture");
  }
  if (auto refusal = checkMessage(*message)) return *refusal;
  if (picture) {
    // Its thumbnail and size come from a bounded decoding: a picture that
    // ends early, is corrupt or costs more than a phone's picture does is
    // refused, and one that finds the decodings under way holding their
    // memory for too long may be sent again.
    const services::PictureFacts facts = services::fillPictureFacts(*message);
    if (facts == services::PictureFacts::NotFilledYet) {
      imLog("send refused: the pictures being read hold their memory");
      return refused(services::kImErrorServerTimeout, "busy reading other pictures");
    }
    if (facts != services::PictureFacts::Filled || message->thumbnailData.empty())
      return refused(services::kImErrorInvalidMessage, "not a picture of a phone's size");
  }
  turn.reset();
  // The picture's and the voice's bytes are written here, at the media
  // lane's priority; the routing names them. What no row came to name (a
  // refusal, a resend) is removed at once.
  services::ImService::MediaFiles files;
  auto removeUnkept = [&] {
    if (files.media) return;
    std::error_code error;
    for (const auto* name : {&files.image, &files.voice}) {
      if (!name->empty()) std::filesystem::remove(service_.mediaFolder() / *name, error);
    }
  };
  for (const auto& [bytes, name] : {std::pair{&message->imageData, &files.image},
                                    std::pair{&message->voiceData, &files.voice}}) {
    if (bytes->empty()) continue;
    auto written = services::ImService::writeMediaFile(service_.mediaFolder(), *bytes);
    if (!written) {
      removeUnkept();
      imLog("send by " + sender + " refused: its media could not be written");
      return refused(services::kImErrorServerTimeout, "cannot keep the media now");
    }
    *name = std::move(*written);
  }
  // The bytes are the files' now: the routing copies none of them under
  // the lock (a copy of 2 MB into fresh memory cost it milliseconds).
  const std::int64_t mediaBytes =
      static_cast<std::int64_t>(message->imageData.size() + message->voiceData.size());
  if (!files.image.empty()) std::string().swap(message->imageData);
  if (!files.voice.empty()) std::string().swap(message->voiceData);
  try {
    Reply reply = atOwnPriority([&] { return route(token, *message, files, mediaBytes); });
    removeUnkept();
    return reply;
  } catch (...) {
    removeUnkept();
    throw;
  }
}

Reply ImServerRoutes::route(const std::string& token, services::ChatMessage& message,
                            services::ImService::MediaFiles& files, std::int64_t mediaBytes) {
  std::lock_guard guard(lock_);
  auto caller = session(token);
  if (!caller) return noSessionReply();
  // An id of any of the sender's sessions, this one or an earlier run's (a
  // resend after a restart), never another member's.
  Reply reply = {200, sys::Value::object()};
  const bool media = mediaBytes > 0;
  if (!isOwnMessageId(message.messageId, *caller)) {
    reply = invalid("message id");
  } else if (media && mediaWouldOverfill(caller->userName, message, mediaBytes)) {
    reply = refused(services::kImErrorServerTimeout, "the receiver holds too much unread media");
  } else {
    // The sender is the session's member, whatever the message says.
    if (auto error = service_.route(caller->userName, message, &files)) {
      reply = refused(*error);
    } else if (files.media) {
      // What the media stored weighs, kept beside it: summing the media's
      // own lengths would read them whole.
      db_.run("INSERT OR REPLACE INTO imMediaBytes (media, bytes) VALUES (?, ?)",
              {*files.media, mediaBytes + static_cast<std::int64_t>(message.thumbnailData.size())});
    }
  }
  const sys::Value* error = sys::find(reply.body, "error");
  const sys::Value* code = error && error->is_object() ? sys::find(*error, "code") : nullptr;
  imLog("send by " + caller->userName + " answered " +
        (code ? sys::describe(*code) : std::string("0")));
  return reply;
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
    return invalid("after and wait must be whole numbers of 0 or more");
  }
  wait = std::min(wait, kMostPollSeconds);
  std::unique_lock guard(lock_);
  auto caller = session(token);
  if (!caller) {
    return {401,
            {{"error", ImWire::error(ImError{services::kImErrorNotLoggedIn, "not logged in"})}}};
  }
  // What the device confirms is written by the poll thread a moment later,
  // with what others confirmed meanwhile: a poll writes nothing (many notes
  // are written at once rather than kept long).
  const auto now = std::chrono::steady_clock::now();
  service_.acknowledgeLater(caller->userName, after);
  const std::size_t noted = service_.notedAcknowledgements();
  if (noted > 0 && (!acknowledgementsDue_ || noted >= kMostNotedAcknowledgements)) {
    const auto due = noted >= kMostNotedAcknowledgements ? now : now + kAcknowledgementDelay;
    if (!acknowledgementsDue_ || due < *acknowledgementsDue_) {
      acknowledgementsDue_ = due;
      pollsDue_.notify_all();
    }
  }
  const auto deadline = now + std::chrono::seconds(wait);
  std::vector<services::ImService::Waiting> items =
      service_.waitingRecordsAfter(caller->userName, after, kMostEvents);
  if (items.empty() && wait > 0 && !stopping_) {
    // Nothing yet: the poll waits without a worker, and the poll thread
    // answers it.
    HeldAnswer answer = holdAnswer();
    if (answer.pending()) {
      // It ends with its platform session, at the token's expiry at the latest.
      auto heldUntil = deadline;
      const auto known = knownSessions_.find(caller->tokenHash);
      if (known != knownSessions_.end() && known->second.platformExpiresAt > 0) {
        const std::int64_t left = known->second.platformExpiresAt - SandboxStore::now();
        heldUntil =
            std::min(heldUntil, now + std::chrono::seconds(std::max<std::int64_t>(left, 0)));
      }
      held_.emplace(caller->userName, HeldPoll{token, after, heldUntil, answer, false});
      heldPollsChanged();
      if (held) *held = true;
      return {};
    }
  }
  for (;;) {
    const std::uint64_t seen = arrivals_[caller->userName];
    items = service_.waitingRecordsAfter(caller->userName, after, kMostEvents);
    if (!items.empty() || stopping_) break;
    const bool arrived = queued_.wait_until(
        guard, deadline, [&] { return stopping_ || arrivals_[caller->userName] != seen; });
    if (!arrived) break;
    // The session may have ended meanwhile (logout on another connection).
    if (!session(token)) break;
  }
  guard.unlock();
  return Reply::written(200, eventsText(items));
}

void ImServerRoutes::addHandlers() {
  handlers_["register"] = {false, [this](const Session*, const sys::Value& p) -> Reply {
                             auto userName = boundedText(p, "userName", kMostName);
                             auto password = boundedText(p, "password", kMostPassword);
                             if (!userName || !password) return invalid("userName and password");
                             // A member's name is his alone: taken only with his platform
                             // session, refused as a password the service does not take.
                             if (!platformSessionFor(*userName, p))
                               return refused(services::kImErrorInvalidPassword,
                                              "invalid password");
                             if (auto error = service_.registerAccount(*userName, *password))
                               return refused(*error);
                             return {200, {{"user", ImWire::user(*service_.user(*userName))}}};
                           }};
  handlers_["login"] = {false, [this](const Session*, const sys::Value& p) -> Reply {
                          auto userName = boundedText(p, "userName", kMostName);
                          auto password = boundedText(p, "password", kMostPassword);
                          if (!userName || !password) return invalid("userName and password");
                          // The password of a member's name is no secret: his platform
                          // session is what opens it, and the IM session ends with it.
                          auto platformToken = platformSessionFor(*userName, p);
                          if (!platformToken)
                            return refused(services::kImErrorWrongPassword, "wrong password");
                          if (auto error = service_.authenticate(*userName, *password))
                            return refused(*error);
                          const std::int64_t serial = newSerialFor(*userName);
                          return loggedIn(*userName, openSession(*userName, serial, *platformToken),
                                          serial);
                        }};
  handlers_["resume"] = {true, [this](const Session* caller, const sys::Value& p) -> Reply {
                           auto userName = boundedText(p, "userName", kMostName);
                           if (!userName) return invalid("userName");
                           // A kept session serves only its own member.
                           if (*userName != caller->userName || !service_.hasAccount(*userName)) {
                             return refused(services::kImErrorNotLoggedIn, "not logged in");
                           }
                           // A fresh serial for every run of the device: its message ids start anew
                           // without meeting those of its runs before.
                           const std::int64_t serial = newSerialFor(*userName);
                           db_.run("UPDATE imSessions SET serial = ? WHERE tokenHash = ?",
                                   {serial, caller->tokenHash});
                           forgetSession(caller->tokenHash);
                           return loggedIn(*userName, {}, serial);
                         }};
  handlers_["logout"] = {true, [this](const Session* caller, const sys::Value& p) -> Reply {
                           const sys::Value* ack = sys::find(p, "ack");
                           if (ack && (!ack->is_number_integer() || ack->get<std::int64_t>() < 0))
                             return invalid("ack");
                           if (ack)
                             service_.acknowledge(caller->userName, ack->get<std::int64_t>());
                           db_.run("DELETE FROM imSessions WHERE tokenHash = ?",
                                   {caller->tokenHash});
                           forgetSession(caller->tokenHash);
                           queued_.notify_all();
                           // Its held polls end, empty.
                           auto [first, last] = held_.equal_range(caller->userName);
                           for (auto it = first; it != last; ++it) it->second.due = true;
                           heldPollsChanged();
                           return {200, sys::Value::object()};
                         }};
  handlers_["profile"] = {
      true, [this](const Session* caller, const sys::Value& p) -> Reply {
        const sys::Value* value = sys::find(p, "change");
        auto change = value ? ImWire::readChange(*value) : std::nullopt;
        if (!change || change->text.size() > kMostTitle) return invalid("change");
        // An avatar is a picture every member's list can show, of a sensible
        // size.
        if (change->field == services::ImProfileField::Avatar &&
            (!isPicture(change->data) || change->data.size() > kMostAvatar)) {
          return invalid("avatar");
        }
        if (auto error = service_.updateProfile(caller->userName, *change)) return refused(*error);
        return {200, {{"user", ImWire::user(*service_.user(caller->userName))}}};
      }};
  handlers_["user"] = {true, [this](const Session*, const sys::Value& p) -> Reply {
                         auto userName = boundedText(p, "userName", kMostName);
                         if (!userName) return invalid("userName");
                         auto user = service_.user(*userName);
                         if (!user)
                           return refused(services::kImErrorUnknownUser, "user not registered");
                         return {200, {{"user", ImWire::user(*user)}}};
                       }};
  auto groupReply = [this](const std::string& groupId, const std::string& viewer,
                           const std::optional<ImError>& error) -> Reply {
    if (error) return refused(*error);
    auto group = service_.group(groupId, viewer);
    if (!group) return refused(services::kImErrorNoSuchGroup, "no such group");
    return {200, {{"group", ImWire::group(*group)}}};
  };
  handlers_["group"] = {
      true, [this, groupReply](const Session* caller, const sys::Value& p) -> Reply {
        auto groupId = boundedText(p, "groupId", kMostName);
        if (!groupId) return invalid("groupId");
        // A group, its members and their profiles are its members' to read.
        auto group = service_.group(*groupId, caller->userName);
        if (group && !group->isMember)
          return refused(services::kImErrorNotGroupMember, "not a member of the group");
        return groupReply(*groupId, caller->userName, std::nullopt);
      }};
  handlers_["send"] = {true, nullptr};  // send(): its heavy part runs outside the lock
  handlers_["createGroup"] = {
      true, [this, groupReply](const Session* caller, const sys::Value& p) -> Reply {
        auto name = boundedText(p, "name", kMostTitle, false);
        auto description = boundedText(p, "description", kMostDescription, false);
        auto members = nameList(p, "members");
        if (!name || !description || !members) return invalid("name, description and members");
        services::ChatGroup created;
        auto error = service_.createGroup(caller->userName, *name, *description, *members, created);
        return groupReply(created.groupId, caller->userName, error);
      }};
  handlers_["updateGroup"] = {
      true, [this, groupReply](const Session* caller, const sys::Value& p) -> Reply {
        auto groupId = boundedText(p, "groupId", kMostName);
        auto name = boundedText(p, "name", kMostTitle, false);
        auto description = boundedText(p, "description", kMostDescription, false);
        if (!groupId || !name || !description) return invalid("groupId, name and description");
        return groupReply(*groupId, caller->userName,
                          service_.updateGroup(caller->userName, *groupId, *name, *description));
      }};
  auto membersCall = [this, groupReply](bool add) {
    return [this, groupReply, add](const Session* caller, const sys::Value& p) -> Reply {
      auto groupId = boundedText(p, "groupId", kMostName);
      auto members = nameList(p, "members");
      if (!groupId || !members || members->empty()) return invalid("groupId and members");
      auto error = add ? service_.addMembers(caller->userName, *groupId, *members)
                       : service_.removeMembers(caller->userName, *groupId, *members);
      return groupReply(*groupId, caller->userName, error);
    };
  };
  handlers_["addMembers"] = {true, membersCall(true)};
  handlers_["removeMembers"] = {true, membersCall(false)};
  handlers_["leaveGroup"] = {true, [this](const Session* caller, const sys::Value& p) -> Reply {
                               auto groupId = boundedText(p, "groupId", kMostName);
                               if (!groupId) return invalid("groupId");
                               if (auto error = service_.leaveGroup(caller->userName, *groupId))
                                 return refused(*error);
                               return {200, sys::Value::object()};
                             }};
}

}  // namespace sandbox
