#pragma once
// The service's groups: made, changed and left, each change one write, its
// members told of it (devices in process at once, every other member by a
// waiting row naming the change's record, kept once for all of them).
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/imcore/ImWaitingQueue.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImError.h"

namespace store {
class Database;
}

namespace services {

class ImAccounts;
class ImCounters;
class ImDevices;

class ImGroups {
 public:
  struct Group {
    std::string groupId;
    std::string name;
    std::string description;
    std::string owner;
    std::vector<std::string> members;  // in order of joining
  };

  ImGroups(store::Database& db, const ImAccounts& accounts, ImCounters& counters,
           ImDevices& devices, ImWaitingQueue& waiting)
      : db_(db), accounts_(accounts), counters_(counters), devices_(devices), waiting_(waiting) {}

  // Groups. `members` are user names; the owner is a member too. Each
  // change is one write: the caller's transaction, when one is open, or one
  // of its own.
  std::size_t groupLimit() const { return groupLimit_; }
  void setGroupLimit(std::size_t limit) { groupLimit_ = limit; }
  // The most members a group holds, its owner among them: a group made or
  // grown past it is refused (kImErrorGroupFull) and nothing is changed.
  // None unless set.
  std::size_t mostGroupMembers() const { return mostGroupMembers_; }
  void setMostGroupMembers(std::size_t most) { mostGroupMembers_ = most; }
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

  // Queues group changes for members too, not only for connected devices.
  void setQueueGroupChanges(bool queue) { queueGroupChanges_ = queue; }

  std::optional<Group> loadGroup(const std::string& groupId) const;
  // The group as `viewer` sees it, every member with his profile.
  ChatGroup view(const Group& group, const std::string& viewer) const;
  static bool isMember(const std::vector<std::string>& members, const std::string& who);
  // A group change from the text of its record; none when it is not one.
  static std::shared_ptr<const ImWaitingQueue::GroupChange> readChange(std::string record);
  static void appendChangeText(std::string& out, const ImWaitingQueue::Waiting& item,
                               const std::string& groupText);

 private:
  void saveGroup(const Group& group);
  // Tells the group's members and `alsoTell` (who left it or were
  // removed) that `by` changed it: an event (`eventType` not 0) and the
  // group. Devices in process are given them at once; for every other
  // member each waits as a row naming the change, kept once for all of them.
  void tellGroupChange(const Group& group, const std::vector<std::string>& alsoTell,
                       const std::string& by, int eventType = 0,
                       const std::string& description = {});
  // The group's members by their user names alone, as `viewer` sees it.
  static ChatGroup namesView(const Group& group, const std::string& viewer);

  store::Database& db_;
  const ImAccounts& accounts_;
  ImCounters& counters_;
  ImDevices& devices_;
  ImWaitingQueue& waiting_;
  std::size_t groupLimit_ = std::numeric_limits<std::size_t>::max();
  std::size_t mostGroupMembers_ = std::numeric_limits<std::size_t>::max();
  bool queueGroupChanges_ = false;
};

}  // namespace services
