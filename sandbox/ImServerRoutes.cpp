#include "ImServerRoutes.h"

#include "Bounds.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/crypto/Base64.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/services/im/ImWire.h"
#include "platform/store/Database.h"
#include "platform/ui/images/Image.h"

namespace sandbox {

namespace {

using services::ImError;
using services::ImWire;
using Reply = ImServerRoutes::Reply;

constexpr std::size_t kMostName = 64;  // user names, group ids, targets
constexpr std::size_t kMostPassword = 128;
constexpr std::size_t kMostTitle = 256;  // a group's name, a profile text
constexpr std::size_t kMostDescription = 1024;
constexpr std::size_t kMostMembers = 500;
// Sent ids past their age removed in one write.
constexpr std::size_t kAgedRowsAtOnce = 512;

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

// A picture a receiver can decode: its header's size is read before any
// pixel, and the decoder is never asked for more than a phone camera makes
// (the decoding that makes its thumbnail holds it to tighter bounds).
bool isDecodablePicture(const std::string& bytes) {
  if (!isPicture(bytes) || bytes.size() > bounds::kMostImPictureBytes) return false;
  const auto size = ui::Image::declaredPixelSize(bytes);
  return size && size->first > 0 && size->second > 0 &&
         size->first * size->second <= ui::Image::kMostDecodedPixels;
}

// What a device may send: its content checked, and nothing of what the
// service itself writes (sender, event, group view, state, a picture's
// thumbnail and size) taken from it. The id's owner is checked under the
// store's lock.
std::optional<Reply> checkMessage(services::ChatMessage& message) {
  using services::ChatContentKind;
  if (!ImSessions::messageIdSerial(message.messageId)) return invalid("message id");
  if (message.targetId.empty() || message.targetId.size() > kMostName) return invalid("target");
  switch (message.contentKind) {
    case ChatContentKind::Text:
      if (message.text.empty()) return refused(services::kImErrorEmptyMessage, "empty message");
      if (message.text.size() > bounds::kMostImTextBytes)
        return refused(services::kImErrorInvalidMessage, "text too long");
      break;
    case ChatContentKind::Image:
      if (!isDecodablePicture(message.imageData))
        return refused(services::kImErrorInvalidMessage, "not a picture of a phone's size");
      break;
    case ChatContentKind::Voice:
      if (message.voiceData.empty() || message.voiceData.size() > bounds::kMostImVoiceBytes ||
          message.voiceDuration < 1 || message.voiceDuration > bounds::kMostImVoiceSeconds)
        return refused(services::kImErrorInvalidMessage, "not a voice of 1 to 60 seconds");
      break;
    case ChatContentKind::Custom:
      if (message.customData.size() > bounds::kMostImTextBytes)
        return refused(services::kImErrorInvalidMessage, "custom data too long");
      break;
    default:
      return refused(services::kImErrorInvalidMessage, "a device sends no such message");
  }
  // Both are kept and delivered whatever the kind reads, so each is bounded
  // in every kind.
  if (message.text.size() > bounds::kMostImTextBytes ||
      message.customData.size() > bounds::kMostImTextBytes)
    return refused(services::kImErrorInvalidMessage, "text or custom data too long");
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

Reply noSessionReply() {
  return {401, {{"error", ImWire::error(ImError{services::kImErrorNotLoggedIn, "not logged in"})}}};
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

// Sets `counting` (what is queued meanwhile counts with the free names'
// waiting texts) while it lives.
class CountingFreeTexts {
 public:
  CountingFreeTexts(bool& counting, bool on) : counting_(counting) { counting_ = on; }
  ~CountingFreeTexts() { counting_ = false; }
  CountingFreeTexts(const CountingFreeTexts&) = delete;
  CountingFreeTexts& operator=(const CountingFreeTexts&) = delete;

 private:
  bool& counting_;
};

// Set while a call's worker runs the call: what the call queues makes polls
// due that this worker answers itself once the call is done (one thread hop
// less for a message on its way), so the poll thread is not woken for them.
thread_local bool answeringOwnPolls = false;

}  // namespace

ImServerRoutes::ImServerRoutes(SandboxStore& store, std::size_t groupLimit, std::int64_t mediaLimit)
    : db_(store.database().file()),
      service_(db_),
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
  // What each kept media weighs and whose it is, beside it (summing the
  // media's own lengths would read them whole), and what each sender's
  // waiting media weigh together: a media's row goes with it, in the same
  // write, and the sums follow the rows.
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS imMediaBytes (
      media INTEGER PRIMARY KEY,
      bytes INTEGER NOT NULL,
      sender TEXT NOT NULL DEFAULT ''
    );
    CREATE TABLE IF NOT EXISTS imMediaSenders (
      sender TEXT PRIMARY KEY,
      bytes INTEGER NOT NULL
    ) WITHOUT ROWID;
  )sql");
  if (!store::hasColumn(db_, "imMediaBytes", "sender"))
    db_.exec("ALTER TABLE imMediaBytes ADD COLUMN sender TEXT NOT NULL DEFAULT ''");
  db_.exec(R"sql(
    CREATE TRIGGER IF NOT EXISTS imMediaBytesGoWithMedia AFTER DELETE ON imMedia BEGIN
      DELETE FROM imMediaBytes WHERE media = old.id;
    END;
    CREATE TRIGGER IF NOT EXISTS imMediaSendersAdd AFTER INSERT ON imMediaBytes BEGIN
      INSERT INTO imMediaSenders (sender, bytes) VALUES (new.sender, new.bytes)
        ON CONFLICT (sender) DO UPDATE SET bytes = bytes + excluded.bytes;
    END;
    CREATE TRIGGER IF NOT EXISTS imMediaSendersTake AFTER DELETE ON imMediaBytes BEGIN
      UPDATE imMediaSenders SET bytes = bytes - old.bytes WHERE sender = old.sender;
      DELETE FROM imMediaSenders WHERE sender = old.sender AND bytes <= 0;
    END;
  )sql");
  {
    // The weights of media no longer kept (a store of an earlier run), and
    // the sums made again from the rows.
    store::Transaction transaction(db_, true);
    db_.exec("DELETE FROM imMediaBytes WHERE media NOT IN (SELECT id FROM imMedia)");
    db_.exec(
        "DELETE FROM imMediaSenders; INSERT INTO imMediaSenders (sender, bytes) SELECT sender, "
        "sum(bytes) FROM imMediaBytes GROUP BY sender;");
    transaction.commit();
  }
  // Each count below is made from what the store keeps when its table is
  // new (a store of an earlier run), and kept from then on.
  const auto counted = [this](const char* table) {
    return db_
        .query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
               {std::string(table)})
        .step();
  };
  const bool textsCounted = counted("imFreeTexts");
  // What the messages of free names' senders keep waiting, beside them: a
  // row for each waiting row such a message or group change puts in a
  // member's queue (its text if it holds one, and what the row itself
  // costs, which a group's text or change puts in every member's queue)
  // and for each group's record holding such a text or change (written as
  // the message is routed or the change made; a member's writes none),
  // going with it, and their sum in one row.
  db_.exec(R"sql(
    CREATE TABLE IF NOT EXISTS imFreeTexts (
      kept TEXT NOT NULL,
      id INTEGER NOT NULL,
      bytes INTEGER NOT NULL,
      PRIMARY KEY (kept, id)
    ) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS imFreeTextBytes (
      id INTEGER PRIMARY KEY CHECK (id = 0),
      bytes INTEGER NOT NULL
    );
    DROP TRIGGER IF EXISTS imFreeTextsGoWithWaiting;
    CREATE TRIGGER imFreeTextsGoWithWaiting AFTER DELETE ON imWaiting BEGIN
      DELETE FROM imFreeTexts WHERE kept = 'waiting' AND id = old.seq;
    END;
    CREATE TRIGGER IF NOT EXISTS imFreeTextsGoWithRecord AFTER DELETE ON imRecords BEGIN
      DELETE FROM imFreeTexts WHERE kept = 'record' AND id = old.id;
    END;
    CREATE TRIGGER IF NOT EXISTS imFreeTextsAdd AFTER INSERT ON imFreeTexts BEGIN
      UPDATE imFreeTextBytes SET bytes = bytes + new.bytes;
    END;
    CREATE TRIGGER IF NOT EXISTS imFreeTextsTake AFTER DELETE ON imFreeTexts BEGIN
      UPDATE imFreeTextBytes SET bytes = bytes - old.bytes;
    END;
  )sql");
  // The avatars of free names, as many bytes as each picture has: filled
  // from the accounts when the table is new, kept as each avatar changes.
  const bool avatarsCounted = counted("imFreeAvatars");
  db_.exec(
      "CREATE TABLE IF NOT EXISTS imFreeAvatars (userName TEXT PRIMARY KEY, bytes INTEGER NOT "
      "NULL) WITHOUT ROWID");
  {
    store::Transaction transaction(db_, true);
    if (!textsCounted) {
      // A row that holds no text is its record's: its sender is the
      // record's.
      db_.run(
          "INSERT INTO imFreeTexts (kept, id, bytes) SELECT kept, id, bytes FROM (SELECT kept, "
          "id, bytes, CASE WHEN json_valid(body) THEN coalesce(json_extract(body, "
          "'$.sender.userName'), json_extract(body, '$.by')) END AS sender FROM (SELECT "
          "'waiting' AS kept, w.seq AS id, length(CAST(w.body AS BLOB)) + ? AS bytes, CASE WHEN "
          "w.body <> '' THEN w.body ELSE r.body END AS body FROM imWaiting w LEFT JOIN imRecords "
          "r ON r.id = w.record WHERE w.kind = 'message' OR w.body = '' UNION ALL SELECT "
          "'record', id, length(CAST(body AS BLOB)), body FROM imRecords)) WHERE " +
              ImSessions::freeNameSql("sender"),
          {bounds::kWaitingRowBytes});
    }
    if (!avatarsCounted) {
      db_.exec(
          "INSERT INTO imFreeAvatars (userName, bytes) SELECT userName, length(CAST(avatar AS "
          "BLOB)) FROM imAccounts WHERE avatar IS NOT NULL AND length(CAST(avatar AS BLOB)) > 0 "
          "AND " +
          ImSessions::freeNameSql("userName"));
    }
    db_.exec(
        "DELETE FROM imFreeTexts WHERE NOT (kept = 'waiting' AND id IN (SELECT seq FROM "
        "imWaiting) OR kept = 'record' AND id IN (SELECT id FROM imRecords)); "
        "DELETE FROM imFreeTextBytes; INSERT INTO imFreeTextBytes (id, bytes) SELECT 0, "
        "coalesce(sum(bytes), 0) FROM imFreeTexts;");
    transaction.commit();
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
  addHandlers();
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
    if (!held) sendReply(response, reply);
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
      // Past its bound it is refused unread: no decoding is spent on it.
      if (change->data.size() > bounds::kMostImAvatarBytes) return invalid("avatar");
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
  Reply reply = atOwnPriority([&] { return callLocked(name, token, handler->second, parameters); });
  if (reply.writeLater) reply.text = std::exchange(reply.writeLater, nullptr)();
  return reply;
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

std::filesystem::path ImServerRoutes::mediaFolderOf(const std::filesystem::path& storeFile) {
  std::filesystem::path folder = storeFile;
  folder += "-media";
  return folder;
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

std::optional<Reply> ImServerRoutes::boundsRefusal(const std::string& sender,
                                                   const services::ChatMessage& message,
                                                   std::int64_t weight, bool freeSender) {
  if (weight == 0 && !freeSender) return std::nullopt;
  // A resend of what went already (its answer lost) stores nothing.
  if (db_.query("SELECT 1 FROM imSent WHERE userName = ? AND messageId = ?",
                {sender, message.messageId})
          .step())
    return std::nullopt;
  if (weight > 0) {
    if (auto refusal = mediaRefusal(sender, message, weight)) return refusal;
  }
  if (freeSender) return freeTextRefusal(message);
  return std::nullopt;
}

std::optional<Reply> ImServerRoutes::mediaRefusal(const std::string& sender,
                                                  const services::ChatMessage& message,
                                                  std::int64_t weight) {
  // The receivers: the partner, or the group's members but the sender. What
  // waits for each is summed over the rows that name media, by his index.
  auto receiver = db_.query(
      "SELECT 1 FROM (SELECT ?1 AS name WHERE ?2 = 0 UNION "
      "SELECT j.value FROM imGroups g, json_each(g.record, '$.members') j "
      "WHERE ?2 = 1 AND g.groupId = ?1) r "
      "WHERE r.name <> ?3 AND ?4 + (SELECT coalesce(sum(b.bytes), 0) FROM imWaiting w "
      "JOIN imMediaBytes b ON b.media = w.media WHERE w.userName = r.name AND w.media IS NOT "
      "NULL) > ?5 LIMIT 1",
      {message.targetId,
       std::int64_t{message.conversationKind == services::kConversationGroup ? 1 : 0}, sender,
       weight, bounds::kMostMediaWaitingForReceiver});
  if (receiver.step())
    return refused(services::kImErrorServerTimeout, "the receiver holds too much unread media");
  auto kept = db_.query(
      "SELECT coalesce((SELECT bytes FROM imMediaSenders WHERE sender = ?), 0), "
      "(SELECT coalesce(sum(bytes), 0) FROM imMediaSenders)",
      {sender});
  if (!kept.step()) return std::nullopt;
  if (kept.integer(0) + weight > bounds::kMostMediaWaitingFromSender)
    return refused(services::kImErrorServerTimeout, "too much of your media waits unread");
  if (kept.integer(1) + weight > mediaLimit_)
    return refused(services::kImErrorServerTimeout, "the server holds too much unread media");
  if (!ImSessions::platformMemberOf(sender)) {
    static const std::string freeMedia =
        "SELECT coalesce(sum(bytes), 0) FROM imMediaSenders WHERE " +
        ImSessions::freeNameSql("sender");
    auto free = db_.query(freeMedia);
    if (free.step() &&
        free.integer(0) + weight > mediaLimit_ / 100 * bounds::kFreeNamesMediaPercent)
      return refused(services::kImErrorServerTimeout,
                     "the server holds too much unread media of names of no member");
  }
  return std::nullopt;
}

std::optional<Reply> ImServerRoutes::freeTextRefusal(const services::ChatMessage& message) {
  // What it keeps: its texts; its other fields (the sender's profile, which
  // names his avatar) are what it may pass by.
  const std::int64_t own =
      static_cast<std::int64_t>(message.text.size() + message.customData.size());
  if (freeTextsKept() + own > bounds::kMostFreeNamesTextBytes)
    return refused(services::kImErrorServerTimeout,
                   "the server holds too many unread messages of names of no member");
  return std::nullopt;
}

std::int64_t ImServerRoutes::freeTextsKept() {
  auto kept = db_.query("SELECT bytes FROM imFreeTextBytes");
  return kept.step() ? kept.integer(0) : 0;
}

std::optional<ImError> ImServerRoutes::changeGroup(
    const Session& caller, const std::function<std::optional<ImError>()>& change, bool mayRefuse) {
  const bool freeName = !ImSessions::platformMemberOf(caller.userName);
  store::Transaction changing(db_, true);
  const std::int64_t before = freeName ? freeTextsKept() : 0;
  std::optional<ImError> refusal;
  {
    CountingFreeTexts counting(countingFreeTexts_, freeName);
    refusal = change();
  }
  if (refusal) return refusal;
  // Counted as it was written: a change that takes the count past the bound
  // is undone.
  if (freeName && mayRefuse) {
    const std::int64_t after = freeTextsKept();
    if (after > before && after > bounds::kMostFreeNamesTextBytes)
      return ImError{services::kImErrorServerTimeout,
                     "the server holds too many unread changes of names of no member"};
  }
  changing.commit();
  return std::nullopt;
}

bool ImServerRoutes::freeNameLeft() {
  static const std::string freeNames =
      "SELECT count(*) FROM imAccounts WHERE " + ImSessions::freeNameSql("userName");
  auto row = db_.query(freeNames);
  return row.step() && row.integer(0) < bounds::kMostFreeImNames;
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
  Reply reply = {200, sys::Value::object()};
  // What the media stored weigh, the server's thumbnail included.
  const std::int64_t weight =
      mediaBytes > 0 ? mediaBytes + static_cast<std::int64_t>(message.thumbnailData.size()) : 0;
  std::optional<Reply> refusal;
  const bool freeSender = !ImSessions::platformMemberOf(caller->userName);
  // An id of any of the sender's sessions, this one or an earlier run's (a
  // resend after a restart), never another member's.
  if (!sessions_.isOwnMessageId(message.messageId, *caller)) {
    reply = invalid("message id");
  } else if ((refusal = boundsRefusal(caller->userName, message, weight, freeSender))) {
    reply = *refusal;
  } else {
    // The sender is the session's member, whatever the message says.
    std::optional<ImError> refusedBy;
    {
      CountingFreeTexts counting(countingFreeTexts_, freeSender);
      refusedBy = service_.route(caller->userName, message, &files);
    }
    if (refusedBy) {
      reply = refused(*refusedBy);
    } else if (files.media) {
      // Its weight and sender, in one write (a row left of an earlier media
      // of that id goes first, through the triggers that keep the senders'
      // sums).
      store::Transaction weighing(db_, true);
      db_.run("DELETE FROM imMediaBytes WHERE media = ?", {*files.media});
      db_.run("INSERT INTO imMediaBytes (media, bytes, sender) VALUES (?, ?, ?)",
              {*files.media, weight, caller->userName});
      weighing.commit();
    }
  }
  const sys::Value* error = sys::find(reply.body, "error");
  const sys::Value* code = error && error->is_object() ? sys::find(*error, "code") : nullptr;
  imLog("send by " + caller->userName + " answered " +
        (code ? sys::describe(*code) : std::string("0")));
  return reply;
}

std::string ImServerRoutes::busyAnswerText() {
  return ImWire::text(
      refused(services::kImErrorServerTimeout, "busy: too many answers wait to be read").body);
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

void ImServerRoutes::addHandlers() {
  handlers_["register"] = {
      false, [this](const Session*, const sys::Value& p) -> Reply {
        auto userName = boundedText(p, "userName", kMostName);
        auto password = boundedText(p, "password", kMostPassword);
        if (!userName || !password) return invalid("userName and password");
        // A member's name is his alone: taken only with his platform
        // session, refused as a password the service does not take.
        if (!sessions_.platformSessionFor(*userName, p))
          return refused(services::kImErrorInvalidPassword, "invalid password");
        // Free names are bounded in number; the run's own
        // stand-ins (with its secret) and members never meet it.
        if (!ImSessions::platformMemberOf(*userName) && !sessions_.carriesBackstage(p) &&
            !service_.hasAccount(*userName) && !freeNameLeft())
          return refused(services::kImErrorServerTimeout, "no more names are kept");
        if (auto error = service_.registerAccount(*userName, *password)) return refused(*error);
        return {200, {{"user", ImWire::user(*service_.user(*userName))}}};
      }};
  handlers_["login"] = {false, [this](const Session*, const sys::Value& p) -> Reply {
                          auto userName = boundedText(p, "userName", kMostName);
                          auto password = boundedText(p, "password", kMostPassword);
                          if (!userName || !password) return invalid("userName and password");
                          // The password of a member's name is no secret: his platform
                          // session is what opens it, and the IM session ends with it.
                          auto platformToken = sessions_.platformSessionFor(*userName, p);
                          if (!platformToken)
                            return refused(services::kImErrorWrongPassword, "wrong password");
                          if (auto error = service_.authenticate(*userName, *password))
                            return refused(*error);
                          const std::int64_t serial = sessions_.newSerialFor(*userName);
                          const std::string token =
                              sessions_.open(*userName, serial, *platformToken);
                          // A poll of a session the login ended is answered.
                          polls_.markDue(*userName);
                          return loggedIn(*userName, token, serial);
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
                           const std::int64_t serial = sessions_.newSerialFor(*userName);
                           sessions_.setSerial(*caller, serial);
                           return loggedIn(*userName, {}, serial);
                         }};
  handlers_["logout"] = {true, [this](const Session* caller, const sys::Value& p) -> Reply {
                           const sys::Value* ack = sys::find(p, "ack");
                           if (ack && (!ack->is_number_integer() || ack->get<std::int64_t>() < 0))
                             return invalid("ack");
                           if (ack)
                             service_.acknowledge(caller->userName, ack->get<std::int64_t>());
                           sessions_.end(*caller);
                           queued_.notify_all();
                           // Its held polls end, empty.
                           polls_.markDue(caller->userName);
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
            (!isPicture(change->data) || change->data.size() > bounds::kMostImAvatarBytes)) {
          return invalid("avatar");
        }
        // Free names' avatars together are bounded: such names cost nothing
        // to make. A member's never meets the bound.
        const bool freeAvatar = change->field == services::ImProfileField::Avatar &&
                                !ImSessions::platformMemberOf(caller->userName);
        const auto bytes = static_cast<std::int64_t>(change->data.size());
        if (freeAvatar) {
          auto others =
              db_.query("SELECT coalesce(sum(bytes), 0) FROM imFreeAvatars WHERE userName <> ?",
                        {caller->userName});
          if (others.step() && others.integer(0) + bytes > bounds::kMostFreeNamesAvatarBytes)
            return refused(services::kImErrorServerTimeout,
                           "no more avatars of names of no member are kept");
        }
        // The avatar and its weight in one write.
        store::Transaction changing(db_, true);
        if (auto error = service_.updateProfile(caller->userName, *change)) return refused(*error);
        if (freeAvatar)
          db_.run(
              "INSERT INTO imFreeAvatars (userName, bytes) VALUES (?, ?) ON CONFLICT (userName) DO "
              "UPDATE SET bytes = excluded.bytes",
              {caller->userName, bytes});
        changing.commit();
        return {200, {{"user", ImWire::user(*service_.user(caller->userName))}}};
      }};
  // Any session's member may read any member's profile (`user` above), so
  // his avatar too; but only by his name and the digest of the avatar he
  // has now: no digest fetches a picture that is not some member's current
  // avatar, and the caller must know whose it is.
  handlers_["avatar"] = {
      true, [this](const Session*, const sys::Value& p) -> Reply {
        auto userName = boundedText(p, "userName", kMostName);
        auto digest = boundedText(p, "avatarDigest", 64);
        if (!userName || !digest) return invalid("userName and avatarDigest");
        auto bytes = service_.avatar(*userName, *digest);
        if (!bytes) return refused(services::kImErrorDownloadFailed, "no such avatar");
        // Written out once the lock is let go.
        return Reply::writtenLater([bytes = std::make_shared<const std::string>(std::move(*bytes)),
                                    digest = *digest] {
          return ImWire::text({{"avatar", crypto::base64Encode(*bytes)}, {"avatarDigest", digest}});
        });
      }};
  handlers_["user"] = {true, [this](const Session*, const sys::Value& p) -> Reply {
                         auto userName = boundedText(p, "userName", kMostName);
                         if (!userName) return invalid("userName");
                         auto user = service_.user(*userName);
                         if (!user)
                           return refused(services::kImErrorUnknownUser, "user not registered");
                         return {200, {{"user", ImWire::user(*user)}}};
                       }};
  auto groupAnswer = [this](std::optional<services::ChatGroup> group) -> Reply {
    if (!group) return refused(services::kImErrorNoSuchGroup, "no such group");
    // Its members' profiles are read and written out once the lock is let go.
    return Reply::writtenLater([this, group = std::move(*group)] {
      const std::string written = views_.groupText(group);
      std::string text;
      text.reserve(written.size() + 10);
      text += "{\"group\":";
      text += written;
      text += '}';
      return text;
    });
  };
  auto groupReply = [this, groupAnswer](const std::string& groupId, const std::string& viewer,
                                        const std::optional<ImError>& error) -> Reply {
    if (error) return refused(*error);
    return groupAnswer(service_.groupByNames(groupId, viewer));
  };
  handlers_["group"] = {
      true, [this, groupAnswer](const Session* caller, const sys::Value& p) -> Reply {
        auto groupId = boundedText(p, "groupId", kMostName);
        if (!groupId) return invalid("groupId");
        // A group, its members and their profiles are its members' to read.
        auto group = service_.groupByNames(*groupId, caller->userName);
        if (group && !group->isMember)
          return refused(services::kImErrorNotGroupMember, "not a member of the group");
        return groupAnswer(std::move(group));
      }};
  handlers_["send"] = {true, nullptr};  // send(): its heavy part runs outside the lock
  handlers_["createGroup"] = {
      true, [this, groupReply](const Session* caller, const sys::Value& p) -> Reply {
        auto name = boundedText(p, "name", kMostTitle, false);
        auto description = boundedText(p, "description", kMostDescription, false);
        auto members = nameList(p, "members");
        if (!name || !description || !members) return invalid("name, description and members");
        std::string groupId;
        auto error = changeGroup(*caller, [&] {
          return service_.createGroup(caller->userName, *name, *description, *members, groupId);
        });
        return groupReply(groupId, caller->userName, error);
      }};
  handlers_["updateGroup"] = {
      true, [this, groupReply](const Session* caller, const sys::Value& p) -> Reply {
        auto groupId = boundedText(p, "groupId", kMostName);
        auto name = boundedText(p, "name", kMostTitle, false);
        auto description = boundedText(p, "description", kMostDescription, false);
        if (!groupId || !name || !description) return invalid("groupId, name and description");
        auto error = changeGroup(*caller, [&] {
          return service_.updateGroup(caller->userName, *groupId, *name, *description);
        });
        return groupReply(*groupId, caller->userName, error);
      }};
  auto membersCall = [this, groupReply](bool add) {
    return [this, groupReply, add](const Session* caller, const sys::Value& p) -> Reply {
      auto groupId = boundedText(p, "groupId", kMostName);
      auto members = nameList(p, "members");
      if (!groupId || !members || members->empty()) return invalid("groupId and members");
      auto error = changeGroup(*caller, [&] {
        return add ? service_.addMembers(caller->userName, *groupId, *members)
                   : service_.removeMembers(caller->userName, *groupId, *members);
      });
      return groupReply(*groupId, caller->userName, error);
    };
  };
  handlers_["addMembers"] = {true, membersCall(true)};
  handlers_["removeMembers"] = {true, membersCall(false)};
  handlers_["leaveGroup"] = {
      true, [this](const Session* caller, const sys::Value& p) -> Reply {
        auto groupId = boundedText(p, "groupId", kMostName);
        if (!groupId) return invalid("groupId");
        // Leaving takes from what the group keeps
        // sending: it is never refused for the bound.
        if (auto error = changeGroup(
                *caller, [&] { return service_.leaveGroup(caller->userName, *groupId); }, false))
          return refused(*error);
        return {200, sys::Value::object()};
      }};
}

}  // namespace sandbox
