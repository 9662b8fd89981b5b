/*
 * Builds the service's parts over one SQLite database and passes each public call to the part that
 * owns that job. Every public constructor delegates to the private one, which picks the caller's
 * database or the one it owns and hands that same database by reference to each part. The
 * constructors differ only in where the database comes from and whether its tables are made here,
 * brought up by the file's version stamp, or left to the owner. Nearly every member call takes the
 * one-thread guard first; the static helpers and mediaFolder() do not.
 */
#include "platform/imcore/ImService.h"

#include <utility>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/imcore/ImSchema.h"
#include "platform/store/Database.h"

// Every call but those stated thread-safe takes the service's turn; nothing
// in a build without contract checks.
#define IM_ONE_THREAD() const sys::OneThreadAtATime::Inside oneThreadInside(oneThread_, "ImService")

namespace services {

namespace {
// Renames a file that is not the service's database to "<file>.moved-N".
void moveAside(const std::filesystem::path& file) {
  // Tries suffixes from 1 upward and stops at the first one that is absent, so with
  // "im.db.moved-1" and "-2" present the file becomes "im.db.moved-3". The error_code form of
  // exists() returns false when the check itself fails, which also ends the search.
  std::filesystem::path target;
  for (int n = 1;; ++n) {
    target = file;
    target += ".moved-" + std::to_string(n);
    std::error_code ec;
    if (!std::filesystem::exists(target, ec)) break;
  }
  std::error_code ec;
  // The rename reports through ec rather than throwing, so the log line below follows the attempt
  // either way.
  std::filesystem::rename(file, target, ec);
  sys::Log::write("IM service data unreadable, moved aside to " + target.string());
}

// The service's file, opened (made when absent) with its tables; one that
// is not such a database moved aside first.
std::unique_ptr<store::Database> openKept(const std::filesystem::path& file) {
  // A bare file name has an empty parent, so it skips this step and is opened relative to the
  // working folder.
  if (!file.parent_path().empty()) sys::makePrivateFolder(file.parent_path());
  auto openFile = [&] {
    auto db = std::make_unique<store::Database>(file);
    // Write-ahead logging with synchronous NORMAL is set on every open, before bringFileUp() reads
    // the version stamp and runs any missing steps.
    db->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    ImSchema::bringFileUp(*db);
    return db;
  };
  try {
    return openFile();
  } catch (const store::DatabaseError&) {
    moveAside(file);
    // This second open is outside the try, so if the fresh file fails too, its DatabaseError
    // reaches the caller of the constructor.
    return openFile();
  }
}
}  // namespace

// Members are built in their declaration order, not in this list's order. owned_ comes first, so
// db_ can fall back to it, and each part comes after the parts it takes by reference. devices_ is
// not listed here; it is default-built before groups_ and delivery_ receive it. Only accounts_ is
// told whether the data is kept between runs.
ImService::ImService(std::unique_ptr<store::Database> owned, store::Database* db, bool kept)
    : owned_(std::move(owned)),
      db_(db ? db : owned_.get()),
      accounts_(*db_, kept),
      counters_(*db_),
      media_(*db_),
      receivers_(*db_),
      waiting_(*db_, accounts_, media_, receivers_),
      groups_(*db_, accounts_, counters_, devices_, waiting_),
      delivery_(*db_, accounts_, groups_, devices_, waiting_, media_) {}

// An in-memory database starts empty every time, so its tables are always made here, and kept is
// false because nothing outlives the service.
ImService::ImService() : ImService(std::make_unique<store::Database>(":memory:"), nullptr, false) {
  createTables(*db_);
}

// There is no createTables() call here, because openKept() already ran bringFileUp(), which
// returns early once the file's user_version is current.
ImService::ImService(const std::filesystem::path& file)
    : ImService(openKept(file), nullptr, true) {}

// Runs the schema steps on every construction, because this path reads no version stamp from the
// caller's database.
ImService::ImService(store::Database& db) : ImService(nullptr, &db, true) {
  createTables(db);
}

// Touches no table at all, relying on the owner's own numbered steps to have made them.
ImService::ImService(store::Database& db, TablesKept) : ImService(nullptr, &db, true) {}

// Members are destroyed in reverse declaration order, so delivery_ and the other parts go before
// owned_ and no part outlives the database it refers to.
ImService::~ImService() = default;

void ImService::createTables(store::Database& db) {
  ImSchema::makeTables(db);
}

std::optional<ImError> ImService::registerAccount(const std::string& userName,
                                                  const std::string& password) {
  // The guard the macro declares lasts until the return, so the forwarded call runs inside the
  // one-thread check.
  IM_ONE_THREAD();
  return accounts_.registerAccount(userName, password);
}

std::optional<ImError> ImService::authenticate(const std::string& userName,
                                               const std::string& password) const {
  IM_ONE_THREAD();
  return accounts_.authenticate(userName, password);
}

std::optional<ImError> ImService::updateProfile(const std::string& userName,
                                                const ImProfileChange& change) {
  IM_ONE_THREAD();
  return accounts_.updateProfile(userName, change);
}

std::optional<ChatUser> ImService::user(const std::string& userName) const {
  IM_ONE_THREAD();
  return accounts_.user(userName);
}

std::optional<ChatUser> ImService::namedUser(const std::string& userName) const {
  IM_ONE_THREAD();
  return accounts_.namedUser(userName);
}

std::optional<std::string> ImService::avatar(const std::string& userName,
                                             const std::string& digest) const {
  IM_ONE_THREAD();
  return accounts_.avatar(userName, digest);
}

// Static and touching no member, so it takes no guard.
ChatUser ImService::keptUser(const std::string& userName, const std::string& record) {
  return ImAccounts::keptUser(userName, record);
}

bool ImService::hasAccount(const std::string& userName) const {
  IM_ONE_THREAD();
  return accounts_.hasAccount(userName);
}

void ImService::ensureAccount(const std::string& userName) {
  IM_ONE_THREAD();
  accounts_.ensureAccount(userName);
}

std::vector<std::string> ImService::userNames() const {
  IM_ONE_THREAD();
  return accounts_.userNames();
}

// Static, so no guard is taken.
std::string ImService::avatarURL(const std::string& userName, int version) {
  return ImAccounts::avatarURL(userName, version);
}

// Connection goes to devices_, which groups_ and delivery_ share by reference, while logging in
// goes to delivery_ instead.
void ImService::connect(ImDevice* device) {
  IM_ONE_THREAD();
  devices_.connect(device);
}

void ImService::disconnect(ImDevice* device) {
  IM_ONE_THREAD();
  devices_.disconnect(device);
}

void ImService::deviceLoggedIn(ImDevice* device) {
  IM_ONE_THREAD();
  delivery_.deviceLoggedIn(device);
}

// Both kinds of id come from counters_, which keeps its counters in the same database as the rest
// of the data.
std::string ImService::newMessageId() {
  IM_ONE_THREAD();
  return counters_.newMessageId();
}

std::int64_t ImService::newSerial() {
  IM_ONE_THREAD();
  return counters_.newSerial();
}

void ImService::setMediaFolder(const std::filesystem::path& folder) {
  IM_ONE_THREAD();
  media_.setMediaFolder(folder);
}

const std::filesystem::path& ImService::mediaFolder() const {
  // Takes no guard and reads the folder that setMediaFolder() stored, so other threads may rely on
  // it only once that has been set.
  return media_.mediaFolder();
}

std::optional<std::string> ImService::writeMediaFile(const std::filesystem::path& folder,
                                                     const std::string& bytes) {
  // Static, so it holds no guard and reaches no member of the service.
  return ImMediaFiles::writeMediaFile(folder, bytes);
}

void ImService::setMediaSyncForTesting(SyncFile sync) {
  ImMediaFiles::setMediaSyncForTesting(sync);
}

void ImService::setUnreadableMediaPatience(std::chrono::steady_clock::duration patience) {
  IM_ONE_THREAD();
  media_.setUnreadableMediaPatience(patience);
}

std::vector<std::filesystem::path> ImService::takeDroppedMediaFiles() {
  IM_ONE_THREAD();
  return media_.takeDroppedMediaFiles();
}

// Routing and its transaction are delivery_'s work; this call only adds the guard.
std::optional<ImError> ImService::route(const std::string& sender, const ChatMessage& message,
                                        MediaFiles* files) {
  IM_ONE_THREAD();
  return delivery_.route(sender, message, files);
}

bool ImService::forgetSentIds(std::int64_t olderThanSeconds, std::size_t mostRows) {
  IM_ONE_THREAD();
  return delivery_.forgetSentIds(olderThanSeconds, mostRows);
}

std::size_t ImService::groupLimit() const {
  IM_ONE_THREAD();
  return groups_.groupLimit();
}

void ImService::setGroupLimit(std::size_t limit) {
  IM_ONE_THREAD();
  groups_.setGroupLimit(limit);
}

std::size_t ImService::mostGroupMembers() const {
  IM_ONE_THREAD();
  return groups_.mostGroupMembers();
}

void ImService::setMostGroupMembers(std::size_t most) {
  IM_ONE_THREAD();
  groups_.setMostGroupMembers(most);
}

std::optional<ImError> ImService::createGroup(const std::string& owner, const std::string& name,
                                              const std::string& description,
                                              const std::vector<std::string>& members,
                                              std::string& groupId) {
  IM_ONE_THREAD();
  return groups_.createGroup(owner, name, description, members, groupId);
}

// The two overloads differ only in their out parameter: the new group's id, or the group as its
// owner sees it.
std::optional<ImError> ImService::createGroup(const std::string& owner, const std::string& name,
                                              const std::string& description,
                                              const std::vector<std::string>& members,
                                              ChatGroup& created) {
  IM_ONE_THREAD();
  return groups_.createGroup(owner, name, description, members, created);
}

std::optional<ImError> ImService::updateGroup(const std::string& by, const std::string& groupId,
                                              const std::string& name,
                                              const std::string& description) {
  IM_ONE_THREAD();
  return groups_.updateGroup(by, groupId, name, description);
}

std::optional<ImError> ImService::addMembers(const std::string& by, const std::string& groupId,
                                             const std::vector<std::string>& members) {
  IM_ONE_THREAD();
  return groups_.addMembers(by, groupId, members);
}

std::optional<ImError> ImService::removeMembers(const std::string& by, const std::string& groupId,
                                                const std::vector<std::string>& members) {
  IM_ONE_THREAD();
  return groups_.removeMembers(by, groupId, members);
}

std::optional<ImError> ImService::leaveGroup(const std::string& userName,
                                             const std::string& groupId) {
  IM_ONE_THREAD();
  return groups_.leaveGroup(userName, groupId);
}

std::optional<ChatGroup> ImService::group(const std::string& groupId,
                                          const std::string& viewer) const {
  IM_ONE_THREAD();
  return groups_.group(groupId, viewer);
}

std::optional<ChatGroup> ImService::groupByNames(const std::string& groupId,
                                                 const std::string& viewer) const {
  IM_ONE_THREAD();
  return groups_.groupByNames(groupId, viewer);
}

void ImService::appendChangeText(std::string& out, const Waiting& item,
                                 const std::string& groupText) {
  ImGroups::appendChangeText(out, item, groupText);
}

std::size_t ImService::waitingCount(const std::string& userName) const {
  IM_ONE_THREAD();
  return waiting_.waitingCount(userName);
}

// Forwards with an empty session, and the guard is taken once, in the overload it calls.
std::vector<ImService::Waiting> ImService::waitingAfter(const std::string& userName,
                                                        std::int64_t after,
                                                        std::size_t limit) const {
  return waitingAfter(userName, std::string(), after, limit);
}

std::vector<ImService::Waiting> ImService::waitingAfter(const std::string& userName,
                                                        const std::string& session,
                                                        std::int64_t after,
                                                        std::size_t limit) const {
  IM_ONE_THREAD();
  // Passing true here and false in waitingRecordsAfter() is the only difference between the two
  // reads.
  return waiting_.waiting(userName, session, after, limit, true);
}

std::vector<ImService::Waiting> ImService::waitingRecordsAfter(const std::string& userName,
                                                               std::int64_t after,
                                                               std::size_t limit) const {
  // As in waitingAfter(), an empty session is forwarded and the guard is taken by the overload
  // called.
  return waitingRecordsAfter(userName, std::string(), after, limit);
}

std::vector<ImService::Waiting> ImService::waitingRecordsAfter(const std::string& userName,
                                                               const std::string& session,
                                                               std::int64_t after,
                                                               std::size_t limit) const {
  IM_ONE_THREAD();
  return waiting_.waiting(userName, session, after, limit, false);
}

// Acknowledgements and sessions go through waiting_, which was built with receivers_, rather than
// to receivers_ directly.
void ImService::acknowledge(const std::string& userName, std::int64_t upTo) {
  IM_ONE_THREAD();
  waiting_.acknowledge(userName, upTo);
}

void ImService::openSession(const std::string& session, const std::string& userName) {
  IM_ONE_THREAD();
  waiting_.openSession(session, userName);
}

void ImService::endSession(const std::string& session) {
  IM_ONE_THREAD();
  waiting_.endSession(session);
}

std::size_t ImService::mostSessionsPerName() const {
  IM_ONE_THREAD();
  return receivers_.mostPerName();
}

// Goes straight to receivers_, where ImReceivers::start() uses the bound to delete a member's
// sessions beyond his newest ones as a session starts.
void ImService::setMostSessionsPerName(std::size_t most) {
  IM_ONE_THREAD();
  receivers_.setMostPerName(most);
}

std::int64_t ImService::silentSessionSeconds() const {
  IM_ONE_THREAD();
  return receivers_.silentSeconds();
}

// A value of 0 makes ImReceivers::takenByAll() count every session however long it has been
// silent, and makes fallenSilent() return true at once.
void ImService::setSilentSessionSeconds(std::int64_t seconds) {
  IM_ONE_THREAD();
  receivers_.setSilentSeconds(seconds);
}

void ImService::acknowledgeLater(const std::string& userName, const std::string& session,
                                 std::int64_t upTo) {
  IM_ONE_THREAD();
  waiting_.acknowledgeLater(userName, session, upTo);
}

// The default size_t maximum writes everything due in one go; a smaller figure splits the work,
// and the caller repeats until the call returns true.
bool ImService::applyAcknowledgements(std::size_t mostRows) {
  IM_ONE_THREAD();
  return waiting_.applyAcknowledgements(mostRows);
}

std::size_t ImService::notedAcknowledgements() const {
  IM_ONE_THREAD();
  return waiting_.notedAcknowledgements();
}

bool ImService::releaseSilentSessions(std::size_t most) {
  IM_ONE_THREAD();
  return waiting_.releaseSilentSessions(most);
}

void ImService::setQueueGroupChanges(bool queue) {
  IM_ONE_THREAD();
  groups_.setQueueGroupChanges(queue);
}

// The callback is moved into waiting_, which holds it from here on.
void ImService::setOnQueued(std::function<void(const std::string& userName)> onQueued) {
  IM_ONE_THREAD();
  waiting_.setOnQueued(std::move(onQueued));
}

}  // namespace services
