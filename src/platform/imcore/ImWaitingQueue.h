#pragma once
// What waits at the service for members: messages (their media kept once
// however many members they wait for, a group's text too) and group
// changes, each a row of the member's queue until his devices have it: a
// device in process acknowledges for him, and over the network each of his
// sessions acknowledges for itself (ImReceivers.h).
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/imcore/ImReceivers.h"
#include "platform/imwire/ChatRecords.h"

namespace store {
class Database;
}

namespace services {

class ImAccounts;
class ImMediaFiles;

class ImWaitingQueue {
 public:
  // A change of a group, kept once for everyone told of it, however large
  // the group: the group as the change left it, its members by their user
  // names alone, and for an event the message without its group. What a
  // member reads of it carries the group with every member's profile, as
  // group() shows it, made when it is read.
  struct GroupChange {
    // Its record as kept: the same text is the same change, whatever
    // record later takes its place in the store.
    std::string kept;
    ChatGroup group;                   // members by user name; isMember unset
    std::optional<ChatMessage> event;  // without its group
  };
  // What waits for members: messages, and (when group changes are queued)
  // the groups that changed.
  struct Waiting {
    std::int64_t seq = 0;  // rises with every item the service queues
    std::optional<ChatMessage> message;
    std::optional<ChatGroup> group;
    // The record's JSON text as it waits, when it is the whole record (a
    // message whose media wait beside it has none here): a server answers
    // with it as it stands instead of writing the record again.
    std::string stored;
    // A group change, as waitingRecordsAfter() hands it over (`message` and
    // `group` left empty): written out by appendChangeText(); `inGroup` whether
    // the member belongs to the group the change left.
    std::shared_ptr<const GroupChange> change;
    bool inGroup = false;
    bool isMessage = false;  // a message (otherwise a group)
  };

  ImWaitingQueue(store::Database& db, const ImAccounts& accounts, ImMediaFiles& media,
                 ImReceivers& receivers)
      : db_(db), accounts_(accounts), media_(media), receivers_(receivers) {}

  // `shared`, when given, names the message's text kept once in the store
  // for every member it waits for (a group's): written by the first one's
  // queue, named by the rows of the rest.
  void queue(const std::string& userName, const std::optional<ChatMessage>& message,
             const std::optional<ChatGroup>& group,
             std::optional<std::int64_t> media = std::nullopt,
             std::optional<std::int64_t>* shared = nullptr);
  // Queues for the member an item of the kept change `record`: its event,
  // or the group.
  void queueChange(const std::string& userName, bool event, std::int64_t record);

  std::size_t waitingCount(const std::string& userName) const;  // messages only
  // waitingAfter() (`readBack`) or waitingRecordsAfter() of the member's
  // `session` (empty: a device in process, which has none); `cut` set when
  // the read ended before a message whose media cannot be read now.
  std::vector<Waiting> waiting(const std::string& userName, const std::string& session,
                               std::int64_t after, std::size_t limit, bool readBack,
                               bool* cut = nullptr) const;
  // A device in process took what waited for its member up to `upTo`: it goes.
  void acknowledge(const std::string& userName, std::int64_t upTo);

  // The member's sessions (ImReceivers.h): each receives what waits on its
  // own acknowledgement. What a session's start, end or acknowledgement lets
  // go leaves the store at the next applyAcknowledgements().
  void openSession(const std::string& session, const std::string& userName);
  void endSession(const std::string& session);
  // `session` of `userName` took what waits up to `upTo`, and asked now:
  // noted for applyAcknowledgements() (or the session's end). What is noted
  // waits no more for that session from now on.
  void acknowledgeLater(const std::string& userName, const std::string& session, std::int64_t upTo);
  // Writes what the sessions took, and removes what every counting session
  // of its member has taken: all of it, or at most about `mostRows` waiting
  // rows (the rest staying due). True once nothing is left due.
  bool applyAcknowledgements(std::size_t mostRows = std::numeric_limits<std::size_t>::max());
  std::size_t notedAcknowledgements() const { return noted_.size() + unsettled_.size(); }
  // The members of at most `most` sessions that fell silent since the last
  // call are due for applyAcknowledgements(). True once none is left.
  bool releaseSilentSessions(std::size_t most);
  void setOnQueued(std::function<void(const std::string& userName)> onQueued) {
    onQueued_ = std::move(onQueued);
  }

 private:
  // What a session acknowledged, not yet written.
  struct Noted {
    std::string userName;
    std::int64_t upTo = 0;
  };
  // Removes the kept media and texts among `media` and `records` that no
  // waiting row names any more.
  void dropUnused(const std::vector<std::int64_t>& media, const std::vector<std::int64_t>& records);
  // Removes the member's rows up to `upTo` (inside the caller's
  // transaction, if any); the number of rows removed.
  std::size_t forgetWaiting(const std::string& userName, std::int64_t upTo);
  // Removes what every counting session of the member has taken (with none
  // counting, what his sessions that ended had taken, `endedTaken`), at most
  // about `budget` rows of it (its max: all); true when all of it went.
  bool settle(const std::string& userName, std::int64_t endedTaken, std::size_t& budget);
  // The member's rows may go: a session of his took more, ended (having
  // taken `endedTaken`) or fell silent.
  void unsettle(const std::string& userName, std::int64_t endedTaken);
  // Up to which seq `session` acknowledged, written or not.
  std::int64_t takenBy(const std::string& session) const;

  store::Database& db_;
  const ImAccounts& accounts_;
  ImMediaFiles& media_;
  ImReceivers& receivers_;
  std::map<std::string, Noted> noted_;  // by session: acknowledgeLater(), not yet written
  // Members whose rows a session's acknowledgement, end or silence may let
  // go, each with the most a session of his that ended had taken.
  std::map<std::string, std::int64_t> unsettled_;
  std::function<void(const std::string&)> onQueued_;
};

}  // namespace services
