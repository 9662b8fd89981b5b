#pragma once
// The instant-messaging service itself: the accounts with their passwords
// and profiles, the groups, the id counters and the messages waiting for
// members, all in SQLite, and the delivery of messages between the devices
// (clients) connected to it. The same service runs inside a client (tests,
// or a client without an IM server) and inside the sandbox, where the IM
// server reaches it for every device over loopback.
//
// Its data lives in an SQLite database: in memory only (tests), in a file of
// its own, or in tables of a database its owner keeps (the sandbox's store).
// Ids are unique for good: the counters are kept with the data, so a service
// started again never hands out an id it gave before, and groups outlive it.
//
// A message for a member with no device connected waits at the service (in
// the database) until one logs in, or until the member's network devices,
// each a session of his, have read and acknowledged it, each on its own
// (waitingAfter, openSession, acknowledgeLater). Not thread-safe: one
// thread at a time (the main loop in a client, the server's lock in the
// sandbox), checked in debug and sanitized builds (sys::OneThreadAtATime); the
// calls said to be thread-safe excepted.
//
// Its jobs are parts of their own, which it composes: the schema
// (ImSchema), the accounts (ImAccounts), the id counters (ImCounters), the
// media files (ImMediaFiles), the members' sessions that receive over the
// network (ImReceivers), what waits for members (ImWaitingQueue), the
// devices in process (ImDevices), the groups (ImGroups), and routing and
// delivery (ImDelivery).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Contract.h"
#include "platform/foundation/Value.h"
#include "platform/imcore/ImAccounts.h"
#include "platform/imcore/ImCounters.h"
#include "platform/imcore/ImDelivery.h"
#include "platform/imcore/ImDevice.h"
#include "platform/imcore/ImDevices.h"
#include "platform/imcore/ImGroups.h"
#include "platform/imcore/ImMediaFiles.h"
#include "platform/imcore/ImReceivers.h"
#include "platform/imcore/ImWaitingQueue.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ChatUser.h"
#include "platform/imwire/ImError.h"
#include "platform/imwire/ImProfileChange.h"

namespace store {
class Database;
}

namespace services {

class ImService {
 public:
  // A service whose data lives in memory only.
  ImService();
  // A service kept in the SQLite file `file` between runs. A file that is not
  // such a database is moved aside ("<file>.moved-N") and the service starts
  // empty.
  explicit ImService(const std::filesystem::path& file);
  // A service kept in the tables of `db` (made by createTables), which must
  // outlive it.
  explicit ImService(store::Database& db);
  // A service kept in the tables of `db` as its owner made them and keeps
  // them up to date (a store's area, moved by numbered steps): nothing is
  // made or looked for as it opens. `db` must outlive it.
  struct TablesKept {};
  ImService(store::Database& db, TablesKept);
  ~ImService();
  ImService(const ImService&) = delete;
  ImService& operator=(const ImService&) = delete;

  // The service's tables, when absent, and those of an earlier version
  // brought to today's shape: inside the caller's transaction when one is
  // open, in writes of their own otherwise.
  static void createTables(store::Database& db);

  // A new account with an empty profile. Errors: an empty user name, one
  // holding a blank of any script, a control or format character, or one
  // that is not UTF-8 (kImErrorInvalidUserName), an empty password
  // (kImErrorInvalidPassword), a taken name (kImErrorUserExists).
  std::optional<ImError> registerAccount(const std::string& userName, const std::string& password);
  // Checks a login: kImErrorUnknownUser or kImErrorWrongPassword.
  std::optional<ImError> authenticate(const std::string& userName,
                                      const std::string& password) const;
  // Applies `change` to the account's profile. kImErrorUnknownUser for an
  // unknown account, kImErrorInvalidParameter for empty avatar data or a
  // gender outside 0 to 2.
  std::optional<ImError> updateProfile(const std::string& userName, const ImProfileChange& change);

  // The user's profile with his avatar's bytes: what a single user's
  // answer carries.
  std::optional<ChatUser> user(const std::string& userName) const;
  // The profile naming his avatar by its digest, without its bytes: what a
  // view of many members (a group, a message's sender) carries.
  std::optional<ChatUser> namedUser(const std::string& userName) const;
  // The bytes of `userName`'s avatar when `digest` names it (his avatar as
  // it is now); none for another digest, or a user without one.
  std::optional<std::string> avatar(const std::string& userName, const std::string& digest) const;
  // A user as the service shows him in a view of many members (his avatar
  // named), from `record`, the profile it keeps of him (its text, the
  // avatar's bytes kept beside it): what a server that reads the accounts
  // itself makes of them. Thread-safe.
  static ChatUser keptUser(const std::string& userName, const std::string& record);
  bool hasAccount(const std::string& userName) const;
  // The account of a member who acts at the service from outside this app
  // (tests speak for him), made when he has none.
  void ensureAccount(const std::string& userName);
  std::vector<std::string> userNames() const;  // sorted

  // Where the service serves a user's avatar.
  static std::string avatarURL(const std::string& userName, int version);

  // Devices in process. A connected device gets the messages of its member;
  // one that logs in gets what waited for it, in order, and what it takes is
  // acknowledged. Once a device refused a message, what comes for its member
  // after waits behind it (in order) until he is given what waits again.
  void connect(ImDevice* device);
  void disconnect(ImDevice* device);
  void deviceLoggedIn(ImDevice* device);

  // A fresh message id, never given before by this service.
  std::string newMessageId();
  // A fresh number for a device's login: the device makes the ids of the
  // messages it sends from it ("m<serial>.<n>"), so they never meet ids made
  // elsewhere.
  std::int64_t newSerial();

  // Media kept as files of `folder` rather than in the database (a server's
  // store): a picture's or a voice's bytes are written before the message is
  // routed, by any thread (writeMediaFile), so routing writes only their
  // names; a file goes once no waiting row names it (takeDroppedMediaFiles).
  // Files of the folder that no row names (a run that ended between writing
  // and routing) go now.
  void setMediaFolder(const std::filesystem::path& folder);
  // Thread-safe once set (as the server starts).
  const std::filesystem::path& mediaFolder() const;
  // `bytes` written whole as a new file of `folder`, the file and then the
  // folder synced to the disk (a row may name it once this returns, and a
  // power loss then leaves neither the row without its file nor the file
  // without its name): its name, or nothing when it could not be written.
  // Thread-safe.
  static std::optional<std::string> writeMediaFile(const std::filesystem::path& folder,
                                                   const std::string& bytes);
  // How writeMediaFile() syncs a file or the folder to the disk (::fsync
  // unless set): a test puts one in its place that watches what is synced
  // and when. Null sets ::fsync again.
  using SyncFile = ImMediaFiles::SyncFile;
  static void setMediaSyncForTesting(SyncFile sync);
  // A message's picture and voice as writeMediaFile() kept them (names in
  // the media folder; empty: none), the message routed without their bytes.
  // `media` is set to the store's media row once a waiting row names them;
  // otherwise they are the caller's to remove.
  using MediaFiles = ImMediaFiles::MediaFiles;
  // A media file that cannot be read (other than for want of descriptors or
  // memory, which waits as long as it lasts) keeps its message, and every
  // later one of its receiver, waiting this long; then the message goes
  // without it, marked as a download that failed, as it does at once when
  // its file is gone.
  static constexpr std::chrono::seconds kUnreadableMediaPatience =
      ImMediaFiles::kUnreadableMediaPatience;
  void setUnreadableMediaPatience(std::chrono::steady_clock::duration patience);
  // The media files no waiting row names any more, since the last call: the
  // caller removes them (outside whatever lock it holds for the service).
  std::vector<std::filesystem::path> takeDroppedMediaFiles();

  // Delivers `message` from `sender`: to the partner of a single conversation
  // (its targetId), or to every member of the group but the sender, all in
  // one transaction. Errors: an unknown partner or group, a sender outside
  // the group. An id the sender has sent before (while it is remembered:
  // forgetSentIds) answers success and reaches nobody again. With `files`
  // (and a media folder) the picture and voice wait as those files, the
  // message's own bytes going only to devices in process.
  std::optional<ImError> route(const std::string& sender, const ChatMessage& message,
                               MediaFiles* files = nullptr);
  // Forgets the ids sent more than `olderThanSeconds` ago, at most
  // `mostRows` of them in one write: one sent again after that is delivered
  // again. True once none so old is left.
  bool forgetSentIds(std::int64_t olderThanSeconds, std::size_t mostRows);

  // Groups. `members` are user names; the owner is a member too. Each
  // change is one write: the caller's transaction, when one is open, or one
  // of its own.
  // The most groups one member owns: a group made past it is refused
  // (kImErrorGroupLimit). None unless set: the service's owner gives its
  // figure (the sandbox its bound, the client's in-process server its own).
  std::size_t groupLimit() const;
  void setGroupLimit(std::size_t limit);
  // The most members a group holds, its owner among them: a group made or
  // grown past it is refused (kImErrorGroupFull) and nothing is changed.
  // None unless set.
  std::size_t mostGroupMembers() const;
  void setMostGroupMembers(std::size_t most);
  std::optional<ImError> createGroup(const std::string& owner, const std::string& name,
                                     const std::string& description,
                                     const std::vector<std::string>& members, std::string& groupId);
  // As above, with the group as its owner sees it.
  std::optional<ImError> createGroup(const std::string& owner, const std::string& name,
                                     const std::string& description,
                                     const std::vector<std::string>& members, ChatGroup& created);
  std::optional<ImError> updateGroup(const std::string& by, const std::string& groupId,
                                     const std::string& name, const std::string& description);
  std::optional<ImError> addMembers(const std::string& by, const std::string& groupId,
                                    const std::vector<std::string>& members);
  // Only the owner removes members (kImErrorNotGroupOwner for anyone else),
  // and never himself (kImErrorInvalidParameter).
  std::optional<ImError> removeMembers(const std::string& by, const std::string& groupId,
                                       const std::vector<std::string>& members);
  std::optional<ImError> leaveGroup(const std::string& userName, const std::string& groupId);
  // The group as `viewer` sees it (isMember set for the viewer), each
  // member's profile naming his avatar (namedUser).
  std::optional<ChatGroup> group(const std::string& groupId, const std::string& viewer) const;
  // As group(), its members by their user names alone, no profile read: for
  // a server that writes the profiles out itself, away from the service.
  std::optional<ChatGroup> groupByNames(const std::string& groupId,
                                        const std::string& viewer) const;

  // A change of a group, kept once for everyone told of it, however large
  // the group: the group as the change left it, its members by their user
  // names alone, and for an event the message without its group. What a
  // member reads of it carries the group with every member's profile, as
  // group() shows it, made when it is read.
  using GroupChange = ImWaitingQueue::GroupChange;
  // What waits for members: messages, and (when group changes are queued)
  // the groups that changed.
  using Waiting = ImWaitingQueue::Waiting;
  // Appends to `out` what a member reads of a waiting group change,
  // `groupText` being the change's group written out (ImWire::group) with
  // every member's profile, as this member sees it (isMember being
  // `item.inGroup`): the event with that group in it, or the group. The
  // same text as a read of the same item by waitingAfter() written out.
  // Thread-safe.
  static void appendChangeText(std::string& out, const Waiting& item, const std::string& groupText);
  std::size_t waitingCount(const std::string& userName) const;  // messages only
  // Up to `limit` items for the member after `after`, oldest first, ending
  // before a message whose picture or voice cannot be read now (it comes in
  // a later read); one whose file is gone comes without its bytes, with the
  // status kChatStatusDownloadFailed. With a `session` of his (below), what
  // it took already is left out, whatever `after` says.
  std::vector<Waiting> waitingAfter(const std::string& userName, std::int64_t after,
                                    std::size_t limit) const;
  std::vector<Waiting> waitingAfter(const std::string& userName, const std::string& session,
                                    std::int64_t after, std::size_t limit) const;
  // As waitingAfter(), for a server that answers with the records as they
  // wait: a whole record is handed over as `stored` without being read back
  // (`message` and `group` left empty), which for a group's text is the
  // larger part of answering each member; a group change as its `change`,
  // no profile read; a message with media beside it is read whole.
  std::vector<Waiting> waitingRecordsAfter(const std::string& userName, std::int64_t after,
                                           std::size_t limit) const;
  std::vector<Waiting> waitingRecordsAfter(const std::string& userName, const std::string& session,
                                           std::int64_t after, std::size_t limit) const;
  // The member's device in process has what was queued up to `upTo`: it
  // waits no more (such a device is none of his sessions).
  void acknowledge(const std::string& userName, std::int64_t upTo);

  // Sessions. Each device a member logs in over the network is a session of
  // his (named by `session`, a key of the server's), and each receives every
  // message on its own acknowledgement: one session taking what waits never
  // takes it from another. A session starts at the beginning of what waits
  // for its member, what waited before it included; an item goes once every
  // session of his that counts has taken it. A session counts while it lives
  // and has asked within silentSessionSeconds(): one that ends, or stays
  // silent past that, releases its share (one that asks again gets what
  // still waits after its place). With no session counting nothing goes
  // but what an ended one took: the rest waits for the next one to ask, as
  // for a member who never logged in. Writes join the caller's transaction.
  void openSession(const std::string& session, const std::string& userName);
  void endSession(const std::string& session);
  // The most sessions one member keeps: opening another ends his oldest.
  // None unless set.
  std::size_t mostSessionsPerName() const;
  void setMostSessionsPerName(std::size_t most);
  // How long a session may stay silent and still hold what waits, in
  // seconds (0, unless set: for ever).
  std::int64_t silentSessionSeconds() const;
  void setSilentSessionSeconds(std::int64_t seconds);
  // `session` of `userName` asked for what waits after `upTo`: it has what
  // came up to there. Noted, and written by applyAcknowledgements(), so that
  // many sessions' confirmations are written in one transaction, when it
  // suits the server; what is noted waits no more for that session from now
  // on: no read of what waits returns it to the session again.
  void acknowledgeLater(const std::string& userName, const std::string& session, std::int64_t upTo);
  // Writes what acknowledgeLater() noted, and removes what a session's
  // acknowledgement, end or silence let go, in one transaction: all of it,
  // or at most about `mostRows` waiting rows (a store held for one short
  // write at a time), the rest staying due. True once nothing is left due.
  bool applyAcknowledgements(std::size_t mostRows = std::numeric_limits<std::size_t>::max());
  std::size_t notedAcknowledgements() const;
  // The sessions that fell silent since the last call release what they
  // held: at most `most` of them are looked at now, their members' rows due
  // at applyAcknowledgements(). True once none is left.
  bool releaseSilentSessions(std::size_t most);
  // Queues group changes for members too, not only for connected devices
  // (devices that read what waits over the network).
  void setQueueGroupChanges(bool queue);
  // Called with the member's name whenever something is queued for him.
  void setOnQueued(std::function<void(const std::string& userName)> onQueued);

 private:
  // `db`, or `owned` when null: the parts below keep references to it.
  ImService(std::unique_ptr<store::Database> owned, store::Database* db, bool kept);

  std::unique_ptr<store::Database> owned_;
  store::Database* db_ = nullptr;
  ImAccounts accounts_;
  ImCounters counters_;
  ImMediaFiles media_;
  ImReceivers receivers_;
  ImWaitingQueue waiting_;
  ImDevices devices_;
  ImGroups groups_;
  ImDelivery delivery_;
  mutable sys::OneThreadAtATime oneThread_;
};

}  // namespace services
