#include "platform/services/im/ImHistory.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/crypto/Sha256.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "platform/imwire/ImWire.h"
#include "platform/store/Database.h"

namespace services {

namespace {

// The records are written as text directly: one is written for every
// message, a group's with every member in it. A text that is not UTF-8 (a
// peer's) is kept with U+FFFD in its place rather than lost.
constexpr auto kRepaired = sys::JsonObjectText::Texts::repaired;

// The profile of a user as a message keeps it: everything but the avatar's
// bytes, which are fetched by the digest that names them; the digest
// written when empty too.
constexpr ImUserKeys kHistoryUserKeys{
    .named = true, .avatarVersion = std::nullopt, .emptyDigest = true, .avatarBytes = false};

std::optional<std::string> userRecord(const ChatUser& user) {
  return ImWire::userText(user, kHistoryUserKeys);
}

std::optional<std::string> historyGroupRecord(const ChatGroup& group) {
  std::vector<std::optional<std::string>> members;
  members.reserve(group.members.size());
  for (const auto& member : group.members) members.push_back(userRecord(member));
  return sys::JsonObjectText(kRepaired)
      .text("groupId", group.groupId)
      .text("name", group.name)
      .text("description", group.description)
      .text("owner", group.owner)
      .json("members", sys::JsonObjectText::array(members))
      .boolean("isMember", group.isMember)
      .take();
}

ChatGroup historyReadGroup(const sys::Value& record) {
  ChatGroup g;
  g.groupId = sys::stringAt(record, "groupId").value_or("");
  g.name = sys::stringAt(record, "name").value_or("");
  g.description = sys::stringAt(record, "description").value_or("");
  g.owner = sys::stringAt(record, "owner").value_or("");
  if (const sys::Value* members = sys::find(record, "members"); members && members->is_array()) {
    for (const auto& member : *members) g.members.push_back(ImWire::readKeptUser(member));
  }
  const sys::Value* isMember = sys::find(record, "isMember");
  g.isMember = isMember && isMember->is_boolean() && isMember->get<bool>();
  return g;
}

}  // namespace

// Moves the write-ahead log back into the database file on a thread and
// connection of its own. A checkpoint syncs the disk, which can take
// milliseconds; done by the writer it would stall the main loop now and
// then, in the middle of a message.
class ImHistory::Checkpointer {
 public:
  // The log holds this many pages when a checkpoint is asked for.
  static constexpr int kPages = 1000;

  explicit Checkpointer(std::filesystem::path file) {
    thread_ = std::thread([this, file = std::move(file)] { run(file); });
  }
  ~Checkpointer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // After each commit of the history's connection.
  static int committed(void* self, sqlite3*, const char*, int pages) {
    if (pages >= kPages) static_cast<Checkpointer*>(self)->due();
    return SQLITE_OK;
  }

 private:
  void due() {
    {
      std::lock_guard lock(mutex_);
      due_ = true;
    }
    wake_.notify_one();
  }
  void run(const std::filesystem::path& file) {
    std::unique_ptr<store::Database> db;
    try {
      db = std::make_unique<store::Database>(file);
    } catch (const store::DatabaseError& error) {
      sys::Log::write(std::string("IM history: no checkpoints: ") + error.what());
      return;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return due_ || stopping_; });
      if (stopping_) return;
      due_ = false;
      lock.unlock();
      try {
        // Never waits for the writer: what it cannot move now goes next time.
        db->exec("PRAGMA wal_checkpoint(PASSIVE)");
      } catch (const store::DatabaseError& error) {
        sys::Log::write(std::string("IM history: checkpoint failed: ") + error.what());
      }
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool due_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

namespace {

// The history's tables as this client makes them. A history of another
// version is known by its stamp (PRAGMA user_version), one made before the
// stamp by its tables: those it has must be these, column for column, and
// the ones it lacks (an older client's) are added.
constexpr int kSchemaVersion = 1;
constexpr const char* kSchema = R"sql(
    CREATE TABLE IF NOT EXISTS conversations (
      owner TEXT NOT NULL,
      conversationId TEXT NOT NULL,
      kind INTEGER NOT NULL,
      targetId TEXT NOT NULL,
      title TEXT NOT NULL DEFAULT '',
      unread INTEGER NOT NULL DEFAULT 0,
      PRIMARY KEY (owner, conversationId)
    );
    CREATE TABLE IF NOT EXISTS messages (
      seq INTEGER PRIMARY KEY AUTOINCREMENT,
      owner TEXT NOT NULL,
      conversationId TEXT NOT NULL,
      messageId TEXT NOT NULL,
      record TEXT NOT NULL,
      UNIQUE (owner, messageId)
    );
    CREATE INDEX IF NOT EXISTS messagesByConversation ON messages (owner, conversationId, seq);
    CREATE TABLE IF NOT EXISTS targets (
      owner TEXT NOT NULL,
      conversationId TEXT NOT NULL,
      record TEXT NOT NULL,
      PRIMARY KEY (owner, conversationId)
    );
  )sql";

// A file's own tables (SQLite's aside), each with its columns as
// "name type notnull pk" lines.
std::map<std::string, std::string> tablesOf(store::Database& db) {
  std::map<std::string, std::string> tables;
  for (const auto& name : store::tableNames(db)) tables.emplace(name, std::string());
  for (auto& [name, columns] : tables) {
    for (auto column =
             db.query("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)", {name});
         column.step();) {
      columns += column.text(0) + ' ' + column.text(1) + ' ' + column.text(2) + ' ' +
                 column.text(3) + '\n';
    }
  }
  return tables;
}

std::int64_t schemaVersionOf(store::Database& db) {
  auto version = db.query("PRAGMA user_version");
  return version.step() ? version.integer(0) : 0;
}

// Refuses a history this client does not know: a newer client's, or one
// whose tables are not its own. `db` is a look (store::Database::Access),
// which reads its schema and leaves the file and its log as they were, so
// the client that made it finds them so.
void checkSchema(store::Database& db, const std::filesystem::path& file) {
  const std::int64_t version = schemaVersionOf(db);
  auto unknown = [&](const std::string& why) {
    return store::DatabaseError(
        "the chat history " + file.string() + " is of a schema this client does not know: " + why,
        SQLITE_SCHEMA);
  };
  if (version > kSchemaVersion) {
    throw unknown("version " + std::to_string(version) + ", this client knows up to " +
                  std::to_string(kSchemaVersion));
  }
  store::Database known(":memory:");
  known.exec(kSchema);
  const auto ours = tablesOf(known);
  for (const auto& [name, columns] : tablesOf(db)) {
    const auto it = ours.find(name);
    if (it == ours.end()) throw unknown("a table \"" + name + "\"");
    if (it->second != columns) throw unknown("the columns of \"" + name + "\"");
  }
}

}  // namespace

ImHistory::ImHistory(const std::filesystem::path& file) : inMemory_(file.empty()) {
  // The member's messages: the folders and the file (Database) are his
  // alone.
  if (!inMemory_ && file.has_parent_path()) sys::makePrivateFolder(file.parent_path());
  bool looked = inMemory_;
  std::error_code missing;
  if (!inMemory_ && std::filesystem::exists(file, missing)) {
    // Looked at before it is opened for writing: a history refused here is
    // left byte for byte, its write-ahead log and the log's index too (a
    // connection for writing would move the log into the file at its
    // close, though it wrote nothing).
    try {
      store::Database look(file, store::Database::Access::look);
      checkSchema(look, file);
      looked = true;
    } catch (const store::DatabaseError& error) {
      // Held open by another connection (one of this client's not yet
      // closed: the home is one client's): read by the connection for
      // writing, whose close moves nothing while that one is open.
      if (error.code() != SQLITE_BUSY) throw;
    }
  }
  db_ = std::make_unique<store::Database>(inMemory_ ? std::filesystem::path(":memory:") : file);
  if (!looked) checkSchema(*db_, file);
  if (!inMemory_) {
    mediaFolder_ = file.parent_path() / (file.filename().string() + ".media");
    sys::makePrivateFolder(mediaFolder_);
  }
  // One small write per message: the write-ahead log with normal syncing keeps
  // that cheap and still survives a crash of the app.
  if (!inMemory_) {
    db_->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    // Checkpoints off the writer's thread (this takes the place of SQLite's
    // own, which the writer would run).
    checkpointer_ = std::make_unique<Checkpointer>(file);
    sqlite3_wal_hook(db_->handle(), &Checkpointer::committed, checkpointer_.get());
  }
  db_->exec(kSchema);
  if (schemaVersionOf(*db_) != kSchemaVersion) {
    db_->exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
  }
}

ImHistory::~ImHistory() {
  if (db_) sqlite3_wal_hook(db_->handle(), nullptr, nullptr);
  checkpointer_.reset();
}

void ImHistory::together(const std::function<void()>& work) {
  try {
    store::Transaction transaction(*db_, true);
    work();
    transaction.commit();
  } catch (...) {
    // What was written in it is gone again.
    writtenUsers_.clear();
    writtenGroups_.clear();
    throw;
  }
}

std::vector<ImHistory::Conversation> ImHistory::conversations(const std::string& owner) {
  std::vector<Conversation> out;
  auto statement = db_->query(
      "SELECT kind, targetId, title, unread FROM conversations WHERE owner = ? ORDER BY rowid",
      {owner});
  while (statement.step()) {
    out.push_back({static_cast<int>(statement.integer(0)), statement.text(1), statement.text(2),
                   static_cast<int>(statement.integer(3))});
  }
  return out;
}

std::optional<ImHistory::Conversation> ImHistory::conversation(const std::string& owner,
                                                               const std::string& id) {
  auto statement = db_->query(
      "SELECT kind, targetId, title, unread FROM conversations WHERE owner = ? AND "
      "conversationId = ?",
      {owner, id});
  if (!statement.step()) return std::nullopt;
  return Conversation{static_cast<int>(statement.integer(0)), statement.text(1), statement.text(2),
                      static_cast<int>(statement.integer(3))};
}

void ImHistory::ensureConversation(const std::string& owner, int kind, const std::string& targetId,
                                   const std::string& title) {
  db_->run(
      "INSERT INTO conversations (owner, conversationId, kind, targetId, title) VALUES (?, ?, ?, "
      "?, ?) ON CONFLICT(owner, conversationId) DO UPDATE SET title = excluded.title WHERE "
      "excluded.title <> '' AND excluded.title <> conversations.title",
      {owner, conversationIdOf(kind, targetId), static_cast<std::int64_t>(kind), targetId, title});
}

void ImHistory::setUnread(const std::string& owner, const std::string& id, int unread) {
  db_->run("UPDATE conversations SET unread = ? WHERE owner = ? AND conversationId = ?",
           {static_cast<std::int64_t>(unread), owner, id});
}

void ImHistory::addUnread(const std::string& owner, const std::string& id) {
  db_->run("UPDATE conversations SET unread = unread + 1 WHERE owner = ? AND conversationId = ?",
           {owner, id});
}

void ImHistory::deleteConversation(const std::string& owner, const std::string& id) {
  removeAll(owner, id);
  db_->run("DELETE FROM targets WHERE owner = ? AND conversationId = ?", {owner, id});
  writtenUsers_.erase(memoryKey(owner, id));
  writtenGroups_.erase(memoryKey(owner, id));
  db_->run("DELETE FROM conversations WHERE owner = ? AND conversationId = ?", {owner, id});
}

void ImHistory::storeTarget(const std::string& owner, const std::string& id,
                            const std::optional<std::string>& text) {
  if (!text) return;
  db_->run(
      "INSERT INTO targets (owner, conversationId, record) VALUES (?, ?, ?) ON CONFLICT(owner, "
      "conversationId) DO UPDATE SET record = excluded.record WHERE record <> excluded.record",
      {owner, id, *text});
}

std::optional<sys::Value> ImHistory::storedTarget(const std::string& owner, const std::string& id) {
  auto statement =
      db_->query("SELECT record FROM targets WHERE owner = ? AND conversationId = ?", {owner, id});
  if (!statement.step()) return std::nullopt;
  return sys::JsonText::read(statement.text(0));
}

template <class Target, class MakeRecord>
void ImHistory::storeTargetOnce(std::map<std::string, Target>& written, const std::string& owner,
                                const std::string& id, const Target& target,
                                MakeRecord makeRecord) {
  const std::string key = memoryKey(owner, id);
  auto [entry, added] = written.try_emplace(key, target);
  if (!added && entry->second == target) return;
  entry->second = target;
  try {
    storeTarget(owner, id, makeRecord(target));
  } catch (...) {
    written.erase(key);
    throw;
  }
}

void ImHistory::storeUser(const std::string& owner, const ChatUser& user) {
  if (owner.empty() || user.userName.empty()) return;
  storeTargetOnce(writtenUsers_, owner, conversationIdOf(kConversationSingle, user.userName), user,
                  userRecord);
}

void ImHistory::storeGroup(const std::string& owner, const ChatGroup& group) {
  if (owner.empty() || group.groupId.empty()) return;
  storeTargetOnce(writtenGroups_, owner, conversationIdOf(kConversationGroup, group.groupId), group,
                  historyGroupRecord);
}

std::optional<ChatUser> ImHistory::storedUser(const std::string& owner,
                                              const std::string& userName) {
  auto record = storedTarget(owner, conversationIdOf(kConversationSingle, userName));
  if (!record || !record->is_object()) return std::nullopt;
  return ImWire::readKeptUser(*record);
}

std::optional<ChatGroup> ImHistory::storedGroup(const std::string& owner,
                                                const std::string& groupId) {
  auto record = storedTarget(owner, conversationIdOf(kConversationGroup, groupId));
  if (!record || !record->is_object()) return std::nullopt;
  return historyReadGroup(*record);
}

std::string ImHistory::record(const ChatMessage& message) const {
  sys::JsonObjectText value(kRepaired);
  value.text("id", message.messageId)
      .integer("kind", static_cast<int>(message.contentKind))
      .integer("status", message.status)
      .integer("time", message.timestamp)
      .boolean("received", message.received);
  if (message.sender) value.json("sender", userRecord(*message.sender));
  value.integer("conversationKind", message.conversationKind).text("target", message.targetId);
  if (message.targetGroup) value.json("group", historyGroupRecord(*message.targetGroup));
  return value.integer("played", message.played)
      .text("text", message.text)
      .integer("imageWidth", message.imageWidth)
      .integer("imageHeight", message.imageHeight)
      .integer("voiceDuration", message.voiceDuration)
      .integer("eventType", message.eventType)
      .text("eventDescription", message.eventDescription)
      .text("custom", message.customData)
      .take()
      .value_or("{}");
}

ChatMessage ImHistory::read(const std::string& owner, const std::string& messageId,
                            const std::string& text) const {
  ChatMessage message;
  // The row's own key, byte for byte: the record's copy may have had its
  // text repaired on the way in.
  message.messageId = messageId;
  auto value = sys::JsonText::read(text);
  if (!value) return message;
  const sys::Value& v = *value;
  auto str = [&](const char* key) { return sys::stringAt(v, key).value_or(""); };
  auto num = [&](const char* key) {
    const sys::Value* found = sys::find(v, key);
    return found ? static_cast<std::int64_t>(sys::integerValue(*found)) : 0;
  };
  message.contentKind = static_cast<ChatContentKind>(num("kind"));
  message.status = static_cast<int>(num("status"));
  message.timestamp = num("time");
  const sys::Value* received = sys::find(v, "received");
  message.received = received && received->is_boolean() && received->get<bool>();
  if (const sys::Value* sender = sys::find(v, "sender"))
    message.sender = ImWire::readKeptUser(*sender);
  message.conversationKind = static_cast<int>(num("conversationKind"));
  message.targetId = str("target");
  if (const sys::Value* group = sys::find(v, "group"))
    message.targetGroup = historyReadGroup(*group);
  message.played = static_cast<int>(num("played"));
  message.text = str("text");
  message.imageWidth = static_cast<int>(num("imageWidth"));
  message.imageHeight = static_cast<int>(num("imageHeight"));
  message.voiceDuration = static_cast<int>(num("voiceDuration"));
  message.eventType = static_cast<int>(num("eventType"));
  message.eventDescription = str("eventDescription");
  message.customData = str("custom");
  loadMedia(owner, message);
  return message;
}

std::filesystem::path ImHistory::mediaPath(const std::string& owner, const std::string& messageId,
                                           const char* kind) const {
  // Media belong to their owner like rows do: one folder per member, so one
  // member's delete never touches another member's copy. Member names and
  // message ids come from the service: a name that would leave its folder
  // gets no file.
  const auto folder = sys::childPath(mediaFolder_, owner);
  if (folder.empty()) return {};
  return sys::childPath(folder, messageId + "." + kind);
}

std::filesystem::path ImHistory::sharedMediaPath(const std::string& messageId,
                                                 const char* kind) const {
  return sys::childPath(mediaFolder_, messageId + "." + kind);
}

std::string ImHistory::memoryKey(const std::string& owner, const std::string& messageId) {
  return owner + '\x1f' + messageId;
}

bool ImHistory::saveMedia(const std::string& owner, const ChatMessage& message) {
  if (message.imageData.empty() && message.thumbnailData.empty() && message.voiceData.empty()) {
    return true;
  }
  if (inMemory_) {
    memoryMedia_[memoryKey(owner, message.messageId)] = message;
    return true;
  }
  auto save = [&](const std::string& bytes, const char* kind) {
    if (bytes.empty()) return true;
    auto path = mediaPath(owner, message.messageId, kind);
    return !path.empty() && sys::writeFileAtomically(path, bytes);
  };
  if (save(message.imageData, "image") && save(message.thumbnailData, "thumb") &&
      save(message.voiceData, "voice")) {
    return true;
  }
  sys::Log::write("IM history: media of message " + message.messageId + " could not be kept");
  return false;
}

void ImHistory::loadMedia(const std::string& owner, ChatMessage& message) const {
  if (inMemory_) {
    auto& media = memoryMedia_;
    auto it = media.find(memoryKey(owner, message.messageId));
    if (it == media.end()) return;
    message.imageData = it->second.imageData;
    message.thumbnailData = it->second.thumbnailData;
    message.voiceData = it->second.voiceData;
    return;
  }
  auto load = [&](std::string& bytes, const char* kind) {
    auto path = mediaPath(owner, message.messageId, kind);
    if (!path.empty() && sys::readFile(path, bytes)) return;
    // A file of the earlier layout, shared by the members of the device: read,
    // never deleted, since another member's row may still need it.
    path = sharedMediaPath(message.messageId, kind);
    if (!path.empty()) sys::readFile(path, bytes);
  };
  if (message.contentKind == ChatContentKind::Image) {
    load(message.imageData, "image");
    load(message.thumbnailData, "thumb");
  } else if (message.contentKind == ChatContentKind::Voice) {
    load(message.voiceData, "voice");
  }
}

void ImHistory::removeMedia(const std::string& owner, const std::string& messageId) {
  if (inMemory_) {
    memoryMedia_.erase(memoryKey(owner, messageId));
    return;
  }
  std::error_code error;
  for (const char* kind : {"image", "thumb", "voice"}) {
    auto path = mediaPath(owner, messageId, kind);
    if (!path.empty()) std::filesystem::remove(path, error);
  }
}

bool ImHistory::insert(const std::string& owner, const std::string& conversationId,
                       const ChatMessage& message) {
  // Never over a message already stored under the id: the caller decides
  // what a second message with a known id is.
  const bool inserted =
      db_->run(
          "INSERT INTO messages (owner, conversationId, messageId, record) VALUES (?, ?, ?, ?) "
          "ON CONFLICT (owner, messageId) DO NOTHING",
          {owner, conversationId, message.messageId, record(message)}) > 0;
  if (inserted && !saveMedia(owner, message)) {
    // A picture or voice without its bytes is no message: the row goes
    // again (with the caller's transaction, when there is one) and so do
    // the files written for it.
    removeMedia(owner, message.messageId);
    db_->run("DELETE FROM messages WHERE owner = ? AND messageId = ?", {owner, message.messageId});
    throw store::DatabaseError(
        "insert: the media of message " + message.messageId + " could not be written",
        SQLITE_IOERR);
  }
  return inserted;
}

bool ImHistory::holds(const std::string& owner, const std::string& messageId) {
  return db_->query("SELECT 1 FROM messages WHERE owner = ? AND messageId = ?", {owner, messageId})
      .step();
}

bool ImHistory::renameMessage(const std::string& owner, const std::string& conversationId,
                              const std::string& from, const ChatMessage& message) {
  // The media go with it: those the message carries are written under the
  // new id first (the old ones stay until the row has moved), and the files
  // of the old one removed after.
  ChatMessage media = message;
  if (media.imageData.empty() && media.thumbnailData.empty() && media.voiceData.empty()) {
    media.messageId = from;
    loadMedia(owner, media);
    media.messageId = message.messageId;
  }
  if (!saveMedia(owner, media)) {
    removeMedia(owner, message.messageId);
    throw store::DatabaseError("rename: the media of message " + from + " could not be written",
                               SQLITE_IOERR);
  }
  bool renamed = false;
  try {
    renamed = db_->run(
                  "UPDATE OR IGNORE messages SET messageId = ?, record = ? WHERE owner = ? AND "
                  "conversationId = ? AND messageId = ?",
                  {message.messageId, record(message), owner, conversationId, from}) > 0;
  } catch (...) {
    removeMedia(owner, message.messageId);
    throw;
  }
  if (!renamed) {
    removeMedia(owner, message.messageId);
    return false;
  }
  removeMedia(owner, from);
  return true;
}

std::optional<ChatMessage> ImHistory::messageAnywhere(const std::string& owner,
                                                      const std::string& messageId) {
  auto statement =
      db_->query("SELECT messageId, record FROM messages WHERE owner = ? AND messageId = ?",
                 {owner, messageId});
  if (!statement.step()) return std::nullopt;
  return read(owner, statement.text(0), statement.text(1));
}

bool ImHistory::update(const std::string& owner, const std::string& conversationId,
                       const ChatMessage& message) {
  const bool updated =
      db_->run(
          "UPDATE messages SET record = ? WHERE owner = ? AND conversationId = ? AND messageId = ?",
          {record(message), owner, conversationId, message.messageId}) > 0;
  // The files written with the message stay when new ones cannot be: each
  // is replaced whole or not at all.
  if (updated) saveMedia(owner, message);
  return updated;
}

std::vector<ChatMessage> ImHistory::page(const std::string& owner,
                                         const std::string& conversationId, int offset, int limit) {
  std::vector<ChatMessage> out;
  if (limit <= 0) return out;
  // The offset is walked in the index alone; only the page's rows are read.
  auto statement = db_->query(
      "SELECT messageId, record FROM messages WHERE seq IN (SELECT seq FROM messages WHERE owner = "
      "? AND "
      "conversationId = ? ORDER BY seq DESC LIMIT ? OFFSET ?) ORDER BY seq DESC",
      {owner, conversationId, static_cast<std::int64_t>(limit),
       static_cast<std::int64_t>(offset < 0 ? 0 : offset)});
  while (statement.step()) out.push_back(read(owner, statement.text(0), statement.text(1)));
  return out;
}

std::optional<ChatMessage> ImHistory::latest(const std::string& owner,
                                             const std::string& conversationId) {
  auto rows = page(owner, conversationId, 0, 1);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::optional<ChatMessage> ImHistory::message(const std::string& owner,
                                              const std::string& conversationId,
                                              const std::string& messageId) {
  auto statement = db_->query(
      "SELECT messageId, record FROM messages WHERE owner = ? AND conversationId = ? AND "
      "messageId = ?",
      {owner, conversationId, messageId});
  if (!statement.step()) return std::nullopt;
  return read(owner, statement.text(0), statement.text(1));
}

bool ImHistory::remove(const std::string& owner, const std::string& conversationId,
                       const std::string& messageId) {
  bool removed =
      db_->run("DELETE FROM messages WHERE owner = ? AND conversationId = ? AND messageId = ?",
               {owner, conversationId, messageId}) > 0;
  if (removed) removeMedia(owner, messageId);
  return removed;
}

void ImHistory::removeAll(const std::string& owner, const std::string& conversationId) {
  std::vector<std::string> ids;
  for (auto statement =
           db_->query("SELECT messageId FROM messages WHERE owner = ? AND conversationId = ?",
                      {owner, conversationId});
       statement.step();) {
    ids.push_back(statement.text(0));
  }
  db_->run("DELETE FROM messages WHERE owner = ? AND conversationId = ?", {owner, conversationId});
  for (const auto& id : ids) removeMedia(owner, id);
}

std::int64_t ImHistory::count(const std::string& owner, const std::string& conversationId) {
  auto statement =
      db_->query("SELECT COUNT(*) FROM messages WHERE owner = ? AND conversationId = ?",
                 {owner, conversationId});
  return statement.step() ? statement.integer(0) : 0;
}

}  // namespace services
