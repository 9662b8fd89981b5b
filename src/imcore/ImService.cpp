#include "imcore/ImService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <set>

#include "platform/crypto/Base64.h"
#include "platform/crypto/PasswordDigest.h"
#include "platform/crypto/Sha256.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/store/Database.h"
#include "shared/im/ImWire.h"

namespace services {

namespace {
ImError error(int code, const char* description) {
  return ImError{code, description};
}

std::string textAt(const sys::Value& record, const char* key) {
  return sys::stringAt(record, key).value_or("");
}

std::int64_t integerAt(const sys::Value& record, const char* key) {
  const sys::Value* found = sys::find(record, key);
  return found ? sys::integerValue(*found) : 0;
}

// Renames a file that is not the service's database to "<file>.moved-N".
void moveAside(const std::filesystem::path& file) {
  std::filesystem::path target;
  for (int n = 1;; ++n) {
    target = file;
    target += ".moved-" + std::to_string(n);
    std::error_code ec;
    if (!std::filesystem::exists(target, ec)) break;
  }
  std::error_code ec;
  std::filesystem::rename(file, target, ec);
  sys::Log::write("IM service data unreadable, moved aside to " + target.string());
}

std::string joinedNames(const std::vector<std::string>& members) {
  std::string text;
  for (const auto& member : members) text += (text.empty() ? "" : "、") + member;
  return text;
}

// A group's members as the service writes them, each a user name; none when
// one of them is anything else (the record was not written by the service).
std::optional<std::vector<std::string>> memberNames(const sys::Value& group) {
  std::vector<std::string> names;
  const sys::Value* members = sys::find(group, "members");
  if (!members || !members->is_array()) return names;
  for (const auto& member : *members) {
    if (!member.is_string()) return std::nullopt;
    names.push_back(member.get<std::string>());
  }
  return names;
}

bool isMember(const std::vector<std::string>& members, const std::string& who) {
  return std::find(members.begin(), members.end(), who) != members.end();
}

bool isMember(const std::vector<ChatUser>& members, const std::string& who) {
  return std::any_of(members.begin(), members.end(),
                     [&](const ChatUser& member) { return member.userName == who; });
}

// What waits for a member of a group change: its event, or the group. The
// row names the change's record, kept once for everyone told of it.
constexpr const char* kChangeEventKind = "groupEvent";
constexpr const char* kChangeGroupKind = "groupChange";

// One write for a whole group change: the caller's transaction when one is
// open (he decides what becomes of it), otherwise one of the change's own.
class ChangeWrite {
 public:
  explicit ChangeWrite(store::Database& db) {
    if (sqlite3_get_autocommit(db.handle()) != 0) own_.emplace(db, true);
  }
  void commit() {
    if (own_) own_->commit();
  }

 private:
  std::optional<store::Transaction> own_;
};

// A user name names one account at sight: no blank (of any script), no
// control or format character (a NUL, a direction mark, a zero-width space)
// that would make a second name look like the first, and well-formed UTF-8.
bool isPlainUserName(const std::string& userName) {
  if (userName.empty()) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(userName.data());
  const auto length = static_cast<std::int32_t>(userName.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || u_isUWhiteSpace(c) || u_isspace(c)) return false;
    const auto category = static_cast<UCharCategory>(u_charType(c));
    if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || category == U_LINE_SEPARATOR ||
        category == U_PARAGRAPH_SEPARATOR || category == U_SPACE_SEPARATOR)
      return false;
  }
  return true;
}

// The profile kept of `userName` (its record's text) into `profile`, his
// avatar named by its digest (its bytes are kept beside the record); the
// version of his avatar.
int readProfile(const std::string& userName, const std::string& text, ChatUser& profile) {
  const sys::Value record = sys::JsonText::read(text).value_or(sys::Value::object());
  profile.userName = userName;
  profile.nickname = textAt(record, "nickname");
  profile.gender = static_cast<int>(integerAt(record, "gender"));
  profile.region = textAt(record, "region");
  profile.signature = textAt(record, "signature");
  profile.avatarDigest = textAt(record, "avatarDigest");
  if (!crypto::isSha256Hex(profile.avatarDigest)) profile.avatarDigest.clear();
  const int version = static_cast<int>(integerAt(record, "avatarVersion"));
  if (!profile.avatarDigest.empty()) profile.avatarURL = ImService::avatarURL(userName, version);
  return version;
}

// Profiles kept with their avatar's Base64 inside them (a store of an
// earlier run) get it moved beside them, named by its digest in the
// profile: one account at a time, so that no more than one avatar is held.
void moveAvatarsOut(store::Database& db) {
  std::vector<std::string> names;
  for (auto row = db.query("SELECT userName FROM imAccounts WHERE json_valid(profile) AND "
                           "json_extract(profile, '$.avatar') IS NOT NULL");
       row.step();)
    names.push_back(row.text(0));
  for (const auto& userName : names) {
    auto row = db.query("SELECT profile FROM imAccounts WHERE userName = ?", {userName});
    if (!row.step()) continue;
    sys::Value record = sys::JsonText::read(row.text(0)).value_or(sys::Value::object());
    const std::string avatar = crypto::base64Decode(textAt(record, "avatar")).value_or("");
    record.erase("avatar");
    if (!avatar.empty()) record["avatarDigest"] = crypto::sha256Hex(avatar);
    db.run("UPDATE imAccounts SET profile = ?, avatar = ? WHERE userName = ?",
           {ImWire::text(record),
            avatar.empty() ? store::SqlValue(nullptr) : store::SqlValue(avatar), userName});
  }
}
}  // namespace

struct ImService::Account {
  // Without `kept_` the password itself (in memory only); otherwise a
  // salted digest.
  std::string salt;
  std::string secret;
  ChatUser profile;
  int avatarVersion = 0;
};

void ImService::createTables(store::Database& db) {
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS imAccounts (
      userName TEXT PRIMARY KEY,
      salt TEXT NOT NULL,
      secret TEXT NOT NULL,
      profile TEXT NOT NULL
    );
    CREATE TABLE IF NOT EXISTS imGroups (
      groupId TEXT PRIMARY KEY,
      owner TEXT NOT NULL,
      record TEXT NOT NULL
    );
    CREATE INDEX IF NOT EXISTS imGroupsByOwner ON imGroups (owner);
    CREATE TABLE IF NOT EXISTS imCounters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
    CREATE TABLE IF NOT EXISTS imWaiting (
      seq INTEGER PRIMARY KEY AUTOINCREMENT,
      userName TEXT NOT NULL,
      kind TEXT NOT NULL,
      body TEXT NOT NULL
    );
    CREATE INDEX IF NOT EXISTS imWaitingByUser ON imWaiting (userName, seq);
    CREATE TABLE IF NOT EXISTS imMedia (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      image TEXT NOT NULL,
      thumbnail TEXT NOT NULL,
      voice TEXT NOT NULL
    );
    CREATE TABLE IF NOT EXISTS imSent (
      userName TEXT NOT NULL,
      messageId TEXT NOT NULL,
      PRIMARY KEY (userName, messageId)
    ) WITHOUT ROWID;
  )sql");
  // An avatar's bytes are kept beside the profile rather than in its text: a
  // view of many members reads their profiles, each naming his avatar by
  // its digest, without reading a picture.
  if (!store::hasColumn(db, "imAccounts", "avatar")) {
    // Within a caller's transaction (a store's tables made or brought up to
    // date in one) the move is part of it.
    std::optional<store::Transaction> moving;
    if (sqlite3_get_autocommit(db.handle())) moving.emplace(db, true);
    db.exec("ALTER TABLE imAccounts ADD COLUMN avatar BLOB");
    moveAvatarsOut(db);
    if (moving) moving->commit();
  }
  // A message's media is kept once however many members it waits for, and a
  // group's text too: a waiting row names them, its own body empty for a kept
  // text (rows of one member keep their text inline, and stores made before
  // their media too).
  if (!store::hasColumn(db, "imWaiting", "media"))
    db.exec("ALTER TABLE imWaiting ADD COLUMN media INTEGER");
  if (!store::hasColumn(db, "imWaiting", "record"))
    db.exec("ALTER TABLE imWaiting ADD COLUMN record INTEGER");
  // A server keeps a picture's and a voice's bytes as files, named here.
  if (!store::hasColumn(db, "imMedia", "voiceFile"))
    db.exec(
        "ALTER TABLE imMedia ADD COLUMN imageFile TEXT; ALTER TABLE imMedia ADD COLUMN voiceFile "
        "TEXT;");
  db.exec("CREATE TABLE IF NOT EXISTS imRecords (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
  // A sent id is remembered for a while, not for good: when it was sent is
  // kept beside it (ids kept from before count from now).
  if (!store::hasColumn(db, "imSent", "sentAt")) {
    db.exec("ALTER TABLE imSent ADD COLUMN sentAt INTEGER NOT NULL DEFAULT 0");
    db.run("UPDATE imSent SET sentAt = ?", {static_cast<std::int64_t>(sys::CalendarClock::now())});
  }
  db.exec("CREATE INDEX IF NOT EXISTS imSentByTime ON imSent (sentAt)");
  // Both indexes hold the rows that name something: a plain text's row
  // touches neither (an index of every row's empty column cost each text a
  // page of the store's log). One made before holds every row; it is made
  // again.
  bool everyRow = false;
  {
    auto media = db.query("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?",
                          {std::string("imWaitingByMedia")});
    everyRow = media.step() && media.text(0).find("WHERE") == std::string::npos;
  }
  if (everyRow) db.exec("DROP INDEX imWaitingByMedia");
  db.exec(
      "CREATE INDEX IF NOT EXISTS imWaitingByMedia ON imWaiting (media) WHERE media IS NOT NULL;"
      "CREATE INDEX IF NOT EXISTS imWaitingByRecord ON imWaiting (record) WHERE record IS NOT "
      "NULL;");
}

ImService::ImService() : owned_(std::make_unique<store::Database>(":memory:")) {
  db_ = owned_.get();
  createTables(*db_);
}

ImService::ImService(const std::filesystem::path& file) : kept_(true) {
  if (!file.parent_path().empty()) sys::makePrivateFolder(file.parent_path());
  auto openFile = [&] {
    owned_ = std::make_unique<store::Database>(file);
    owned_->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    createTables(*owned_);
  };
  try {
    openFile();
  } catch (const store::DatabaseError&) {
    owned_.reset();
    moveAside(file);
    openFile();
  }
  db_ = owned_.get();
}

ImService::ImService(store::Database& db) : db_(&db), kept_(true) {
  createTables(db);
}

ImService::~ImService() = default;

std::optional<ImService::Account> ImService::account(const std::string& userName,
                                                     bool withAvatar) const {
  // The picture is the row's last column: a read that leaves it out never
  // reads its pages.
  auto row = db_->query(
      withAvatar ? "SELECT salt, secret, profile, avatar FROM imAccounts WHERE userName = ?"
                 : "SELECT salt, secret, profile FROM imAccounts WHERE userName = ?",
      {userName});
  if (!row.step()) return std::nullopt;
  Account account;
  account.salt = row.text(0);
  account.secret = row.text(1);
  account.avatarVersion = readProfile(userName, row.text(2), account.profile);
  if (withAvatar && !account.profile.avatarDigest.empty() && !row.isNull(3))
    account.profile.avatarData = row.text(3);
  return account;
}

ChatUser ImService::keptUser(const std::string& userName, const std::string& record) {
  ChatUser user;
  readProfile(userName, record, user);
  return user;
}

void ImService::saveAccount(const std::string& userName, const Account& account) {
  const ChatUser& profile = account.profile;
  sys::Value record = {{"nickname", profile.nickname},
                       {"gender", profile.gender},
                       {"region", profile.region},
                       {"signature", profile.signature},
                       {"avatarVersion", account.avatarVersion}};
  if (!profile.avatarData.empty()) record["avatarDigest"] = crypto::sha256Hex(profile.avatarData);
  db_->run(
      "INSERT INTO imAccounts (userName, salt, secret, profile, avatar) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT(userName) DO UPDATE SET profile = excluded.profile, avatar = excluded.avatar",
      {userName, account.salt, account.secret, ImWire::text(record),
       profile.avatarData.empty() ? store::SqlValue(nullptr)
                                  : store::SqlValue(profile.avatarData)});
}

std::optional<ImError> ImService::registerAccount(const std::string& userName,
                                                  const std::string& password) {
  if (!isPlainUserName(userName)) return error(kImErrorInvalidUserName, "invalid user name");
  if (password.empty()) return error(kImErrorInvalidPassword, "invalid password");
  if (hasAccount(userName)) return error(kImErrorUserExists, "user exists");
  Account account;
  if (kept_) {
    auto digest = crypto::PasswordDigest::make(password);
    account.salt = digest.salt;
    account.secret = digest.digest;
  } else {
    account.secret = password;
  }
  account.profile.userName = userName;
  saveAccount(userName, account);
  return std::nullopt;
}

std::optional<ImError> ImService::authenticate(const std::string& userName,
                                               const std::string& password) const {
  auto found = account(userName);
  if (!found) return error(kImErrorUnknownUser, "user not registered");
  const bool right = found->salt.empty()
                         ? !kept_ && found->secret == password
                         : crypto::PasswordDigest{found->salt, found->secret}.matches(password);
  if (!right) return error(kImErrorWrongPassword, "wrong password");
  return std::nullopt;
}

std::optional<ImError> ImService::updateProfile(const std::string& userName,
                                                const ImProfileChange& change) {
  auto found = account(userName);
  if (!found) return error(kImErrorUnknownUser, "user not registered");
  Account& account = *found;
  ChatUser& profile = account.profile;
  switch (change.field) {
    case ImProfileField::Nickname:
      profile.nickname = change.text;
      break;
    case ImProfileField::Signature:
      profile.signature = change.text;
      break;
    case ImProfileField::Region:
      profile.region = change.text;
      break;
    case ImProfileField::Gender:
      if (change.number < 0 || change.number > 2) {
        return error(kImErrorInvalidParameter, "invalid gender");
      }
      profile.gender = change.number;
      break;
    case ImProfileField::Avatar:
      if (change.data.empty()) return error(kImErrorInvalidParameter, "empty avatar");
      profile.avatarData = change.data;
      ++account.avatarVersion;
      break;
    default:
      return error(kImErrorInvalidParameter, "unknown field");
  }
  saveAccount(userName, account);
  return std::nullopt;
}

std::optional<ChatUser> ImService::user(const std::string& userName) const {
  auto found = account(userName);
  if (!found) return std::nullopt;
  return found->profile;
}

std::optional<ChatUser> ImService::namedUser(const std::string& userName) const {
  auto found = account(userName, false);
  if (!found) return std::nullopt;
  return found->profile;
}

std::optional<std::string> ImService::avatar(const std::string& userName,
                                             const std::string& digest) const {
  auto found = account(userName);
  if (!found || found->profile.avatarDigest.empty() || found->profile.avatarDigest != digest)
    return std::nullopt;
  return std::move(found->profile.avatarData);
}

bool ImService::hasAccount(const std::string& userName) const {
  return db_->query("SELECT 1 FROM imAccounts WHERE userName = ?", {userName}).step();
}

void ImService::ensureAccount(const std::string& userName) {
  if (!hasAccount(userName)) registerAccount(userName, "local-" + userName);
}

std::vector<std::string> ImService::userNames() const {
  std::vector<std::string> names;
  for (auto row = db_->query("SELECT userName FROM imAccounts ORDER BY userName"); row.step();) {
    names.push_back(row.text(0));
  }
  return names;
}

std::string ImService::avatarURL(const std::string& userName, int version) {
  return "im-local://avatar/" + userName + "?v=" + std::to_string(version);
}

std::int64_t ImService::nextCount(const char* counter) {
  db_->run(
      "INSERT INTO imCounters (name, value) VALUES (?, 1) "
      "ON CONFLICT(name) DO UPDATE SET value = value + 1",
      {std::string(counter)});
  auto row = db_->query("SELECT value FROM imCounters WHERE name = ?", {std::string(counter)});
  row.step();
  return row.integer(0);
}

std::string ImService::newMessageId() {
  return "m" + std::to_string(nextCount("message"));
}

std::int64_t ImService::newSerial() {
  return nextCount("serial");
}

}  // namespace services

namespace services {

namespace {
// A name writeMediaFile() gives: 32 hexadecimal digits.
bool isMediaFileName(const std::string& name) {
  return name.size() == 32 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// How a kept media file read: whole; gone for good (no such file: removed,
// or a name no file of ours has); not now (the process is out of
// descriptors or memory for a moment); or failed otherwise (the disk, a
// folder in its place), which may or may not last.
enum class MediaRead { Whole, Gone, NotNow, Failed };

// `bytes`: the file whole, or empty when it did not read whole.
MediaRead readMediaFile(const std::filesystem::path& folder, const std::string& name,
                        std::string& bytes) {
  bytes.clear();
  if (!isMediaFileName(name)) return MediaRead::Gone;
  const int fd = ::open((folder / name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return MediaRead::Gone;
    return errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == EINTR
               ? MediaRead::NotNow
               : MediaRead::Failed;
  }
  MediaRead read = MediaRead::Whole;
  // Read into room made once: a picture of megabytes is not copied as the
  // string grows.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && status.st_size > 0)
    bytes.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      read = errno == ENOMEM ? MediaRead::NotNow : MediaRead::Failed;
      break;
    }
  }
  ::close(fd);
  if (read != MediaRead::Whole) bytes.clear();
  return read;
}

std::atomic<ImService::SyncFile> mediaSync{&::fsync};

int syncFile(int fd) {
  return mediaSync.load()(fd);
}

// The folder's entries on the disk (a file made in it, named).
bool syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = syncFile(fd) == 0;
  ::close(fd);
  return synced;
}
}  // namespace

void ImService::setMediaSyncForTesting(SyncFile sync) {
  mediaSync.store(sync ? sync : &::fsync);
}

void ImService::setMediaFolder(const std::filesystem::path& folder) {
  mediaFolder_ = folder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::set<std::string> named;
  for (auto row = db_->query("SELECT imageFile, voiceFile FROM imMedia WHERE imageFile IS NOT "
                             "NULL OR voiceFile IS NOT NULL");
       row.step();) {
    if (!row.isNull(0)) named.insert(row.text(0));
    if (!row.isNull(1)) named.insert(row.text(1));
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (named.count(name) == 0) std::filesystem::remove(entry.path(), error);
  }
}

std::optional<std::string> ImService::writeMediaFile(const std::filesystem::path& folder,
                                                     const std::string& bytes) {
  static thread_local std::mt19937_64 pick{std::random_device{}()};
  for (int attempt = 0; attempt < 4; ++attempt) {
    char name[33];
    std::snprintf(name, sizeof name, "%016llx%016llx", static_cast<unsigned long long>(pick()),
                  static_cast<unsigned long long>(pick()));
    const std::filesystem::path path = folder / name;
    // A new file, never one kept already.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    // On the disk before a row names it, and its name in the folder too:
    // the store may outlive a crash.
    const bool whole = sys::writeAll(fd, bytes) && syncFile(fd) == 0;
    ::close(fd);
    if (whole && syncFolder(folder)) return std::string(name);
    std::error_code error;
    std::filesystem::remove(path, error);
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> ImService::takeDroppedMediaFiles() {
  return std::exchange(droppedFiles_, {});
}

void ImService::connect(ImDevice* device) {
  if (device && std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
    devices_.push_back(device);
  }
}

void ImService::disconnect(ImDevice* device) {
  std::erase(devices_, device);
}

void ImService::queue(const std::string& userName, const std::optional<ChatMessage>& message,
                      const std::optional<ChatGroup>& group, std::optional<std::int64_t> media,
                      std::optional<std::int64_t>* shared) {
  std::string body;
  if (shared && message) {
    if (!*shared) {
      db_->run("INSERT INTO imRecords (body) VALUES (?)",
               {ImWire::text(ImWire::message(*message))});
      *shared = db_->lastInsertId();
    }
  } else {
    body = ImWire::text(message ? ImWire::message(*message) : ImWire::group(*group));
  }
  db_->run("INSERT INTO imWaiting (userName, kind, body, media, record) VALUES (?, ?, ?, ?, ?)",
           {userName, std::string(message ? "message" : "group"), std::move(body),
            media ? store::SqlValue(*media) : store::SqlValue(nullptr),
            shared && *shared ? store::SqlValue(**shared) : store::SqlValue(nullptr)});
  if (onQueued_) onQueued_(userName);
}

void ImService::queueChange(const std::string& userName, bool event, std::int64_t record) {
  db_->run("INSERT INTO imWaiting (userName, kind, body, record) VALUES (?, ?, '', ?)",
           {userName, std::string(event ? kChangeEventKind : kChangeGroupKind), record});
  if (onQueued_) onQueued_(userName);
}

std::vector<ImService::Waiting> ImService::waitingAfter(const std::string& userName,
                                                        std::int64_t after,
                                                        std::size_t limit) const {
  return waiting(userName, after, limit, true);
}

std::vector<ImService::Waiting> ImService::waitingRecordsAfter(const std::string& userName,
                                                               std::int64_t after,
                                                               std::size_t limit) const {
  return waiting(userName, after, limit, false);
}

std::vector<ImService::Waiting> ImService::waiting(const std::string& userName, std::int64_t after,
                                                   std::size_t limit, bool readBack,
                                                   bool* cut) const {
  std::vector<Waiting> out;
  if (cut) *cut = false;
  // What the member acknowledged waits no more, removed or not.
  after = std::max(after, notedUpTo(userName));
  auto row = db_->query(
      "SELECT w.seq, w.kind, coalesce(r.body, w.body), m.id, m.image, m.thumbnail, m.voice, "
      "m.imageFile, m.voiceFile, w.record FROM imWaiting w LEFT JOIN imRecords r ON r.id = "
      "w.record LEFT JOIN imMedia m ON m.id = w.media WHERE w.userName = ? AND w.seq > ? ORDER BY "
      "w.seq LIMIT ?",
      {userName, after, static_cast<std::int64_t>(limit)});
  // The group changes read, each once however many of its items wait.
  std::map<std::int64_t, std::shared_ptr<const GroupChange>> changes;
  while (row.step()) {
    Waiting item;
    item.seq = row.integer(0);
    const std::string kind = row.text(1);
    item.isMessage = kind == "message" || kind == kChangeEventKind;
    std::string text = row.text(2);
    if (kind == kChangeEventKind || kind == kChangeGroupKind) {
      auto& change = changes[row.isNull(9) ? 0 : row.integer(9)];
      if (!change) change = readChange(std::move(text));
      // What cannot be read back is skipped, and goes with the
      // acknowledgement.
      if (!change || (item.isMessage && !change->event)) continue;
      item.inGroup = isMember(change->group.members, userName);
      if (readBack) {
        ChatGroup shown = withProfiles(change->group);
        shown.isMember = item.inGroup;
        if (item.isMessage) {
          item.message = *change->event;
          item.message->targetGroup = std::move(shown);
        } else {
          item.group = std::move(shown);
        }
      } else {
        item.change = change;
      }
      out.push_back(std::move(item));
      continue;
    }
    if (!readBack && row.isNull(3)) {
      // Written whole by queue(); only a text cut short is left out.
      if (text.size() < 2 || text.front() != '{' || text.back() != '}') continue;
      item.stored = std::move(text);
      out.push_back(std::move(item));
      continue;
    }
    const sys::Value body = sys::JsonText::read(text).value_or(sys::Value());
    if (item.isMessage)
      item.message = ImWire::readMessage(body);
    else
      item.group = ImWire::readGroup(body);
    if (item.message && !row.isNull(3)) {
      // The media kept once for every member it waits for.
      item.message->imageData = row.text(4);
      item.message->thumbnailData = row.text(5);
      item.message->voiceData = row.text(6);
      if (!readKeptMedia(row.integer(3), row.isNull(7) ? std::string() : row.text(7),
                         row.isNull(8) ? std::string() : row.text(8), *item.message)) {
        // Not readable now: what is read ends before it, and the member's
        // device, which acknowledges only what it was given, asks for it
        // again (a message never goes unread past a moment's failure).
        if (cut) *cut = true;
        break;
      }
    } else {
      item.stored = std::move(text);
    }
    // What cannot be read back is skipped, and goes with the acknowledgement.
    if (item.message || item.group) out.push_back(std::move(item));
  }
  return out;
}

bool ImService::readKeptMedia(std::int64_t media, const std::string& imageFile,
                              const std::string& voiceFile, ChatMessage& message) const {
  bool gone = false;
  for (const auto& [name, into] :
       {std::pair{&imageFile, &message.imageData}, std::pair{&voiceFile, &message.voiceData}}) {
    if (name->empty()) continue;
    switch (readMediaFile(mediaFolder_, *name, *into)) {
      case MediaRead::Whole:
        break;
      case MediaRead::Gone:
        gone = true;
        break;
      case MediaRead::NotNow:
        return false;
      case MediaRead::Failed: {
        // A failure that outlasts the patience is the file's own: the
        // message goes without it rather than holding every later one.
        const auto now = std::chrono::steady_clock::now();
        const auto since = unreadableSince_.emplace(media, now).first->second;
        if (now - since < unreadableMediaPatience_) return false;
        gone = true;
        break;
      }
    }
  }
  unreadableSince_.erase(media);
  if (gone) {
    // Delivered without its bytes, marked as a download that failed: the
    // member's client shows the picture's failure mark, or says the voice
    // could not be fetched when he plays it.
    sys::Log::write("IM: a waiting message's media file is gone; delivered without it");
    message.status = kChatStatusDownloadFailed;
  }
  return true;
}

void ImService::acknowledge(const std::string& userName, std::int64_t upTo) {
  forgetWaiting(userName, upTo);
  if (auto it = noted_.find(userName); it != noted_.end() && it->second <= upTo) noted_.erase(it);
}

void ImService::acknowledgeLater(const std::string& userName, std::int64_t upTo) {
  if (upTo <= 0) return;
  auto [it, added] = noted_.emplace(userName, upTo);
  if (!added) it->second = std::max(it->second, upTo);
}

std::int64_t ImService::notedUpTo(const std::string& userName) const {
  const auto it = noted_.find(userName);
  return it == noted_.end() ? 0 : it->second;
}

bool ImService::applyAcknowledgements(std::size_t mostRows) {
  if (noted_.empty()) return true;
  // The files of media whose rows a failed write leaves in the store stay.
  const std::size_t droppedBefore = droppedFiles_.size();
  std::vector<std::string> done;
  try {
    store::Transaction transaction(*db_, true);
    std::size_t budget = mostRows;
    for (const auto& [userName, upTo] : noted_) {
      if (budget == 0) break;
      // Where the rows this write may take end for him: all of his, or the
      // last row within the budget.
      std::int64_t bound = upTo;
      if (budget != std::numeric_limits<std::size_t>::max()) {
        auto last = db_->query(
            "SELECT seq FROM imWaiting WHERE userName = ? AND seq <= ? ORDER BY seq LIMIT 1 "
            "OFFSET ?",
            {userName, upTo, static_cast<std::int64_t>(budget - 1)});
        if (last.step()) bound = last.integer(0);
      }
      budget -= std::min(budget, forgetWaiting(userName, bound));
      if (bound == upTo) done.push_back(userName);
    }
    transaction.commit();
  } catch (...) {
    droppedFiles_.resize(droppedBefore);
    throw;
  }
  for (const auto& userName : done) noted_.erase(userName);
  return noted_.empty();
}

std::size_t ImService::forgetWaiting(const std::string& userName, std::int64_t upTo) {
  std::vector<std::int64_t> media;
  std::vector<std::int64_t> records;
  for (auto row = db_->query(
           "SELECT DISTINCT media, record FROM imWaiting WHERE userName = ? AND seq <= ? AND "
           "(media IS NOT NULL OR record IS NOT NULL)",
           {userName, upTo});
       row.step();) {
    if (!row.isNull(0)) media.push_back(row.integer(0));
    if (!row.isNull(1)) records.push_back(row.integer(1));
  }
  const int removed =
      db_->run("DELETE FROM imWaiting WHERE userName = ? AND seq <= ?", {userName, upTo});
  dropUnused(media, records);
  return static_cast<std::size_t>(std::max(removed, 0));
}

void ImService::dropUnused(const std::vector<std::int64_t>& media,
                           const std::vector<std::int64_t>& records) {
  for (const std::int64_t id : media) {
    std::vector<std::string> files;
    for (auto row = db_->query("SELECT imageFile, voiceFile FROM imMedia WHERE id = ?", {id});
         row.step();) {
      if (!row.isNull(0)) files.push_back(row.text(0));
      if (!row.isNull(1)) files.push_back(row.text(1));
    }
    const int dropped = db_->run(
        "DELETE FROM imMedia WHERE id = ? AND NOT EXISTS (SELECT 1 FROM imWaiting WHERE media = ?)",
        {id, id});
    if (dropped <= 0 || mediaFolder_.empty()) continue;
    for (const auto& file : files) {
      if (isMediaFileName(file)) droppedFiles_.push_back(mediaFolder_ / file);
    }
  }
  for (const std::int64_t id : records) {
    db_->run(
        "DELETE FROM imRecords WHERE id = ? AND NOT EXISTS (SELECT 1 FROM imWaiting WHERE record "
        "= ?)",
        {id, id});
  }
}

void ImService::deviceLoggedIn(ImDevice* device) {
  if (!device || device->deviceUser().empty()) return;
  const std::string userName = device->deviceUser();
  for (;;) {
    bool cut = false;
    auto items = waiting(userName, 0, 64, true, &cut);
    if (items.empty()) {
      // Only what cannot be read back is left: it goes. A message whose
      // media cannot be read now waits for the next login.
      if (!cut) acknowledge(userName, std::numeric_limits<std::int64_t>::max());
      refused_.erase(userName);
      return;
    }
    // What the device took is acknowledged; a message it could not keep
    // waits, with everything after it, for the next time it asks.
    std::int64_t taken = 0;
    for (const auto& item : items) {
      if (item.message && !device->deliver(*item.message)) {
        if (taken > 0) acknowledge(userName, taken);
        refused_.insert(userName);
        return;
      }
      if (item.group) device->groupChanged(*item.group);
      taken = item.seq;
    }
    acknowledge(userName, taken);
  }
}

std::size_t ImService::waitingCount(const std::string& userName) const {
  auto row = db_->query(
      "SELECT count(*) FROM imWaiting WHERE userName = ? AND kind IN ('message', 'groupEvent') AND "
      "seq > ?",
      {userName, notedUpTo(userName)});
  row.step();
  return static_cast<std::size_t>(row.integer(0));
}

void ImService::deliverTo(const std::string& userName, const ChatMessage& message,
                          OutgoingMedia* media, std::optional<std::int64_t>* shared) {
  bool delivered = false;
  // A snapshot: a device may disconnect while a message is delivered. A
  // member whose device refused a message gets this one after it.
  const std::vector<ImDevice*> devices =
      refused_.contains(userName) ? std::vector<ImDevice*>() : devices_;
  bool present = false;
  for (ImDevice* device : devices) {
    if (device->deviceUser() != userName) continue;
    present = true;
    if (media) {
      ChatMessage whole = message;
      whole.imageData = media->imageData;
      whole.thumbnailData = media->thumbnailData;
      whole.voiceData = media->voiceData;
      // Bytes kept as files travel without the message.
      if (media->files) {
        for (const auto& [name, into] : {std::pair{&media->files->image, &whole.imageData},
                                         std::pair{&media->files->voice, &whole.voiceData}}) {
          // One that cannot be read is left empty.
          if (!name->empty()) readMediaFile(mediaFolder_, *name, *into);
        }
      }
      delivered = device->deliver(whole) || delivered;
    } else {
      delivered = device->deliver(message) || delivered;
    }
  }
  if (delivered) return;
  if (present) refused_.insert(userName);
  if (media && !media->id) {
    // The bytes as they are: nothing to encode while the store is held; a
    // picture or voice written as a file already is named, not copied.
    auto kept = [&](const std::string& file, const std::string& bytes) {
      return file.empty() ? store::SqlValue(bytes) : store::SqlValue(std::string());
    };
    auto name = [](const std::string& file) {
      return file.empty() ? store::SqlValue(nullptr) : store::SqlValue(file);
    };
    const MediaFiles none;
    const MediaFiles& files = media->files ? *media->files : none;
    db_->run(
        "INSERT INTO imMedia (image, thumbnail, voice, imageFile, voiceFile) VALUES (?, ?, ?, ?, "
        "?)",
        {kept(files.image, media->imageData), media->thumbnailData,
         kept(files.voice, media->voiceData), name(files.image), name(files.voice)});
    media->id = db_->lastInsertId();
  }
  queue(userName, message, std::nullopt, media ? media->id : std::nullopt, shared);
}

std::optional<ImError> ImService::route(const std::string& sender, const ChatMessage& message,
                                        MediaFiles* files) {
  ChatMessage copy = message;
  copy.received = true;
  copy.status = kChatStatusDone;
  // The service keeps a small copy of every picture it carries, so a
  // receiver shows the row before it fetches the picture itself (made before
  // the store is held).
  if (copy.contentKind == ChatContentKind::Image) fillPictureFacts(copy);
  // The media travel beside the message: held once, however many members
  // receive it.
  OutgoingMedia media;
  media.imageData = std::move(copy.imageData);
  media.thumbnailData = std::move(copy.thumbnailData);
  media.voiceData = std::move(copy.voiceData);
  copy.imageData.clear();
  copy.thumbnailData.clear();
  copy.voiceData.clear();
  if (files && !mediaFolder_.empty() && (!files->image.empty() || !files->voice.empty()))
    media.files = files;
  const bool hasMedia = !media.imageData.empty() || !media.thumbnailData.empty() ||
                        !media.voiceData.empty() || media.files;
  // Every recipient has it, or none: a send cut short leaves nothing behind.
  // The checks read in the same transaction: one lock of the store, not one
  // for each.
  store::Transaction transaction(*db_, true);
  if (!hasAccount(sender)) return error(kImErrorUnknownUser, "sender not registered");
  // An id the sender has sent before was delivered then: a resend after a
  // lost answer is taken as done and reaches nobody twice.
  if (!message.messageId.empty() &&
      db_->query("SELECT 1 FROM imSent WHERE userName = ? AND messageId = ?",
                 {sender, message.messageId})
          .step()) {
    return std::nullopt;
  }
  std::optional<Group> group;
  if (message.conversationKind == kConversationSingle) {
    if (!hasAccount(message.targetId)) return error(kImErrorUnknownUser, "partner not registered");
  } else {
    group = loadGroup(message.targetId);
    if (!group) return error(kImErrorNoSuchGroup, "no such group");
    if (!isMember(group->members, sender)) {
      return error(kImErrorNotGroupMember, "not a member of the group");
    }
  }
  // The sender's avatar is named, not carried: each receiver fetches a
  // picture he does not hold once, not with every message.
  copy.sender = namedUser(sender);
  if (!group) {
    // The receiver files it under the sender.
    copy.targetId = sender;
    deliverTo(message.targetId, copy, hasMedia ? &media : nullptr);
  } else {
    // Every member sees the same group; it is read once.
    ChatGroup shared = view(*group, std::string());
    shared.isMember = true;
    copy.targetGroup = std::move(shared);
    // ... and it waits for each of them as the same text, kept once.
    std::optional<std::int64_t> text;
    for (const auto& member : group->members) {
      if (member == sender) continue;
      deliverTo(member, copy, hasMedia ? &media : nullptr, &text);
    }
  }
  if (!message.messageId.empty()) {
    db_->run("INSERT OR IGNORE INTO imSent (userName, messageId, sentAt) VALUES (?, ?, ?)",
             {sender, message.messageId, static_cast<std::int64_t>(sys::CalendarClock::now())});
  }
  transaction.commit();
  if (media.files && media.id) files->media = media.id;
  return std::nullopt;
}

bool ImService::forgetSentIds(std::int64_t olderThanSeconds, std::size_t mostRows) {
  const auto before = static_cast<std::int64_t>(sys::CalendarClock::now()) - olderThanSeconds;
  const int removed = db_->run(
      "DELETE FROM imSent WHERE (userName, messageId) IN (SELECT userName, messageId FROM imSent "
      "WHERE sentAt < ? LIMIT ?)",
      {before, static_cast<std::int64_t>(mostRows)});
  return static_cast<std::size_t>(std::max(removed, 0)) < mostRows;
}

std::optional<ImService::Group> ImService::loadGroup(const std::string& groupId) const {
  auto row = db_->query("SELECT owner, record FROM imGroups WHERE groupId = ?", {groupId});
  if (!row.step()) return std::nullopt;
  Group group;
  group.groupId = groupId;
  group.owner = row.text(0);
  // A group is written again from what is read here: a record the service
  // did not write is a fault of the store, never read as a group with fewer
  // members (whom its next change would drop for good).
  const auto record = sys::JsonText::read(row.text(1));
  auto members = record && record->is_object() ? memberNames(*record) : std::nullopt;
  if (!members) throw store::DatabaseError("the record of group " + groupId + " is malformed");
  group.name = textAt(*record, "name");
  group.description = textAt(*record, "description");
  group.members = std::move(*members);
  return group;
}

void ImService::saveGroup(const Group& group) {
  const sys::Value record = {
      {"name", group.name}, {"description", group.description}, {"members", group.members}};
  db_->run(
      "INSERT INTO imGroups (groupId, owner, record) VALUES (?, ?, ?) "
      "ON CONFLICT(groupId) DO UPDATE SET owner = excluded.owner, record = excluded.record",
      {group.groupId, group.owner, ImWire::text(record)});
}

ChatGroup ImService::namesView(const Group& group, const std::string& viewer) {
  ChatGroup out;
  out.groupId = group.groupId;
  out.name = group.name;
  out.description = group.description;
  out.owner = group.owner;
  for (const auto& member : group.members) {
    ChatUser named;
    named.userName = member;
    out.members.push_back(std::move(named));
  }
  out.isMember = isMember(group.members, viewer);
  return out;
}

ChatGroup ImService::withProfiles(ChatGroup group) const {
  for (auto& member : group.members) {
    if (auto kept = namedUser(member.userName)) member = std::move(*kept);
  }
  return group;
}

ChatGroup ImService::view(const Group& group, const std::string& viewer) const {
  return withProfiles(namesView(group, viewer));
}

std::optional<ChatGroup> ImService::group(const std::string& groupId,
                                          const std::string& viewer) const {
  auto found = loadGroup(groupId);
  if (!found) return std::nullopt;
  return view(*found, viewer);
}

std::optional<ChatGroup> ImService::groupByNames(const std::string& groupId,
                                                 const std::string& viewer) const {
  auto found = loadGroup(groupId);
  if (!found) return std::nullopt;
  return namesView(*found, viewer);
}

std::shared_ptr<const ImService::GroupChange> ImService::readChange(std::string record) {
  const auto body = sys::JsonText::read(record);
  const sys::Value* group = body ? sys::find(*body, "group") : nullptr;
  if (!group || !group->is_object()) return nullptr;
  auto change = std::make_shared<GroupChange>();
  change->group.groupId = textAt(*group, "groupId");
  change->group.name = textAt(*group, "name");
  change->group.description = textAt(*group, "description");
  change->group.owner = textAt(*group, "owner");
  // What cannot be read is skipped by the reader, whole: a member's queue
  // never holds it up.
  const auto members = memberNames(*group);
  if (!members) return nullptr;
  for (const auto& member : *members) {
    ChatUser named;
    named.userName = member;
    change->group.members.push_back(std::move(named));
  }
  if (change->group.groupId.empty()) return nullptr;
  if (const sys::Value* event = sys::find(*body, "event")) {
    change->event = ImWire::readMessage(*event);
    if (!change->event) return nullptr;
  }
  change->kept = std::move(record);
  return change;
}

void ImService::appendChangeText(std::string& out, const Waiting& item,
                                 const std::string& groupText) {
  if (!item.isMessage || !item.change || !item.change->event) {
    out += groupText;
    return;
  }
  // The event written with an empty group, whose place the group then
  // takes: a key followed by an object holding quotes is found nowhere in a
  // text value, where every quote is escaped.
  ChatMessage event = *item.change->event;
  event.targetGroup = ChatGroup();
  const std::string text = ImWire::text(ImWire::message(event));
  static const std::string key = "\"group\":";
  static const std::string empty = key + ImWire::text(ImWire::group(ChatGroup()));
  const std::size_t at = text.find(empty);
  if (at == std::string::npos) {
    out += text;
    return;
  }
  out.append(text, 0, at + key.size());
  out += groupText;
  out.append(text, at + empty.size());
}

void ImService::tellGroupChange(const Group& group, const std::vector<std::string>& alsoTell,
                                const std::string& by, int eventType,
                                const std::string& description) {
  std::vector<std::string> told = group.members;
  told.insert(told.end(), alsoTell.begin(), alsoTell.end());
  std::optional<ChatMessage> event;
  if (eventType != 0) {
    event.emplace();
    event->messageId = newMessageId();
    event->contentKind = ChatContentKind::Event;
    event->status = kChatStatusDone;
    event->received = true;
    // An event is dated when it happens, as every other message.
    event->timestamp = static_cast<std::int64_t>(sys::CalendarClock::now());
    event->conversationKind = kConversationGroup;
    event->targetId = group.groupId;
    event->eventType = eventType;
    event->eventDescription = description;
  }
  // What waits is kept once for everyone told, when the first needs it: the
  // group by its members' names, and the event without it, with who made
  // the change (a server counts what some keep). Each member's read carries
  // their profiles, made when he reads it; no copy of the group with every
  // profile is kept for each member.
  std::optional<std::int64_t> record;
  auto kept = [&] {
    if (!record) {
      sys::Value body = {{"group",
                          {{"groupId", group.groupId},
                           {"name", group.name},
                           {"description", group.description},
                           {"owner", group.owner},
                           {"members", group.members}}},
                         {"by", by}};
      if (event) body["event"] = ImWire::message(*event);
      db_->run("INSERT INTO imRecords (body) VALUES (?)", {ImWire::text(body)});
      record = db_->lastInsertId();
    }
    return *record;
  };
  // Devices in process are given the group with every profile, read once.
  std::optional<ChatGroup> shown;
  auto shownTo = [&](const std::string& who) {
    if (!shown) shown = view(group, std::string());
    ChatGroup viewed = *shown;
    viewed.isMember = isMember(group.members, who);
    return viewed;
  };
  if (event) {
    for (const auto& who : told) {
      bool delivered = false;
      // A snapshot: a device may disconnect while a message is delivered.
      const std::vector<ImDevice*> devices =
          refused_.contains(who) ? std::vector<ImDevice*>() : devices_;
      bool present = false;
      for (ImDevice* device : devices) {
        if (device->deviceUser() != who) continue;
        ChatMessage copy = *event;
        copy.targetGroup = shownTo(who);
        present = true;
        delivered = device->deliver(copy) || delivered;
      }
      if (present && !delivered) refused_.insert(who);
      if (!delivered) queueChange(who, true, kept());
    }
  }
  const std::vector<ImDevice*> devices = devices_;
  for (ImDevice* device : devices) {
    const std::string who = device->deviceUser();
    if (isMember(told, who)) device->groupChanged(shownTo(who));
  }
  if (!queueGroupChanges_) return;
  for (const auto& who : told) queueChange(who, false, kept());
}

std::optional<ImError> ImService::createGroup(const std::string& owner, const std::string& name,
                                              const std::string& description,
                                              const std::vector<std::string>& members,
                                              std::string& groupId) {
  ChangeWrite write(*db_);
  if (!hasAccount(owner)) return error(kImErrorUnknownUser, "owner not registered");
  auto owned = db_->query("SELECT count(*) FROM imGroups WHERE owner = ?", {owner});
  owned.step();
  if (static_cast<std::size_t>(owned.integer(0)) >= groupLimit_) {
    return error(kImErrorGroupLimit, "too many groups");
  }
  for (const auto& member : members) {
    if (!hasAccount(member)) return error(kImErrorUnknownUser, "member not registered");
  }
  Group group;
  group.name = name;
  group.description = description;
  group.owner = owner;
  group.members.push_back(owner);
  for (const auto& member : members) {
    if (!isMember(group.members, member)) group.members.push_back(member);
  }
  if (group.members.size() > mostGroupMembers_) return error(kImErrorGroupFull, "too many members");
  // Group ids come from a counter kept with the groups: a new group never
  // takes the id of one that was before it, so no member sees an old
  // group's messages in a new one.
  group.groupId = "g" + std::to_string(nextCount("group"));
  saveGroup(group);
  std::vector<std::string> joined(group.members.begin() + 1, group.members.end());
  if (!joined.empty())
    tellGroupChange(group, {}, owner, kChatEventMemberAdded, joinedNames(joined) + "加入了群组");
  write.commit();
  groupId = group.groupId;
  return std::nullopt;
}

std::optional<ImError> ImService::createGroup(const std::string& owner, const std::string& name,
                                              const std::string& description,
                                              const std::vector<std::string>& members,
                                              ChatGroup& created) {
  std::string groupId;
  if (auto refused = createGroup(owner, name, description, members, groupId)) return refused;
  created = group(groupId, owner).value_or(ChatGroup());
  return std::nullopt;
}

std::optional<ImError> ImService::updateGroup(const std::string& by, const std::string& groupId,
                                              const std::string& name,
                                              const std::string& description) {
  ChangeWrite write(*db_);
  auto group = loadGroup(groupId);
  if (!group) return error(kImErrorNoSuchGroup, "no such group");
  if (!isMember(group->members, by)) {
    return error(kImErrorNotGroupMember, "not a member of the group");
  }
  group->name = name;
  group->description = description;
  saveGroup(*group);
  tellGroupChange(*group, {}, by, kChatEventGroupUpdated, by + "修改了群组信息");
  write.commit();
  return std::nullopt;
}

std::optional<ImError> ImService::addMembers(const std::string& by, const std::string& groupId,
                                             const std::vector<std::string>& members) {
  ChangeWrite write(*db_);
  auto group = loadGroup(groupId);
  if (!group) return error(kImErrorNoSuchGroup, "no such group");
  if (!isMember(group->members, by)) {
    return error(kImErrorNotGroupMember, "not a member of the group");
  }
  for (const auto& member : members) {
    if (!hasAccount(member)) return error(kImErrorUnknownUser, "member not registered");
  }
  std::vector<std::string> joined;
  for (const auto& member : members) {
    if (isMember(group->members, member)) continue;
    group->members.push_back(member);
    joined.push_back(member);
  }
  if (joined.empty()) return std::nullopt;
  if (group->members.size() > mostGroupMembers_)
    return error(kImErrorGroupFull, "too many members");
  saveGroup(*group);
  tellGroupChange(*group, {}, by, kChatEventMemberAdded, joinedNames(joined) + "加入了群组");
  write.commit();
  return std::nullopt;
}

std::optional<ImError> ImService::removeMembers(const std::string& by, const std::string& groupId,
                                                const std::vector<std::string>& members) {
  ChangeWrite write(*db_);
  auto group = loadGroup(groupId);
  if (!group) return error(kImErrorNoSuchGroup, "no such group");
  if (group->owner != by) return error(kImErrorNotGroupOwner, "only the owner removes members");
  // The owner is never removed: a group ends only when its owner leaves it.
  if (std::find(members.begin(), members.end(), group->owner) != members.end()) {
    return error(kImErrorInvalidParameter, "the owner cannot be removed");
  }
  std::vector<std::string> removed;
  for (const auto& member : members) {
    if (std::erase(group->members, member) > 0) removed.push_back(member);
  }
  if (removed.empty()) return std::nullopt;
  saveGroup(*group);
  tellGroupChange(*group, removed, by, kChatEventMemberRemoved,
                  joinedNames(removed) + "被移出了群组");
  write.commit();
  return std::nullopt;
}

std::optional<ImError> ImService::leaveGroup(const std::string& userName,
                                             const std::string& groupId) {
  ChangeWrite write(*db_);
  auto group = loadGroup(groupId);
  if (!group) return error(kImErrorNoSuchGroup, "no such group");
  if (std::erase(group->members, userName) == 0) {
    return error(kImErrorNotGroupMember, "not a member of the group");
  }
  if (group->owner == userName) {
    // The group ends with its owner; everyone who was in it is told. Its id
    // stays taken: the counter never gives it again.
    db_->run("DELETE FROM imGroups WHERE groupId = ?", {groupId});
    std::vector<std::string> former = std::move(group->members);
    former.push_back(userName);
    group->members.clear();
    tellGroupChange(*group, former, userName);
    write.commit();
    return std::nullopt;
  }
  saveGroup(*group);
  tellGroupChange(*group, {userName}, userName, kChatEventMemberLeft, userName + "退出了群组");
  write.commit();
  return std::nullopt;
}

}  // namespace services
