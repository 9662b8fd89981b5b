#pragma once
// What waits at the service for members: messages (their media kept once
// however many members they wait for, a group's text too) and group
// changes, each a row of the member's queue until his device acknowledges
// it.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

  ImWaitingQueue(store::Database& db, const ImAccounts& accounts, ImMediaFiles& media)
      : db_(db), accounts_(accounts), media_(media) {}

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
  // waitingAfter() (`readBack`) or waitingRecordsAfter(); `cut` set when
  // the read ended before a message whose media cannot be read now.
  std::vector<Waiting> waiting(const std::string& userName, std::int64_t after, std::size_t limit,
                               bool readBack, bool* cut = nullptr) const;
  void acknowledge(const std::string& userName, std::int64_t upTo);
  void acknowledgeLater(const std::string& userName, std::int64_t upTo);
  bool applyAcknowledgements(std::size_t mostRows = std::numeric_limits<std::size_t>::max());
  std::size_t notedAcknowledgements() const { return noted_.size(); }
  void setOnQueued(std::function<void(const std::string& userName)> onQueued) {
    onQueued_ = std::move(onQueued);
  }

 private:
  // Removes the kept media and texts among `media` and `records` that no
  // waiting row names any more.
  void dropUnused(const std::vector<std::int64_t>& media, const std::vector<std::int64_t>& records);
  // Removes what the member acknowledged up to `upTo` (inside the caller's
  // transaction, if any); the number of rows removed.
  std::size_t forgetWaiting(const std::string& userName, std::int64_t upTo);
  // Up to which seq the member acknowledged without it being removed yet.
  std::int64_t notedUpTo(const std::string& userName) const;

  store::Database& db_;
  const ImAccounts& accounts_;
  ImMediaFiles& media_;
  std::map<std::string, std::int64_t> noted_;  // acknowledgeLater(), not yet written
  std::function<void(const std::string&)> onQueued_;
};

}  // namespace services
