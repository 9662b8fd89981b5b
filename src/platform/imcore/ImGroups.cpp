#include "platform/imcore/ImGroups.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/JsonText.h"
#include "platform/imcore/ImAccounts.h"
#include "platform/imcore/ImCounters.h"
#include "platform/imcore/ImDevices.h"
#include "platform/imwire/ImWire.h"
#include "platform/store/Database.h"

namespace services {

namespace {
std::string groupTextAt(const sys::Value& record, const char* key) {
  return sys::stringAt(record, key).value_or("");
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
}  // namespace

bool ImGroups::isMember(const std::vector<std::string>& members, const std::string& who) {
  return std::find(members.begin(), members.end(), who) != members.end();
}

std::optional<ImGroups::Group> ImGroups::loadGroup(const std::string& groupId) const {
  auto row = db_.query("SELECT owner, record FROM imGroups WHERE groupId = ?", {groupId});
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
  group.name = groupTextAt(*record, "name");
  group.description = groupTextAt(*record, "description");
  group.members = std::move(*members);
  return group;
}

void ImGroups::saveGroup(const Group& group) {
  const sys::Value record = {
      {"name", group.name}, {"description", group.description}, {"members", group.members}};
  db_.run(
      "INSERT INTO imGroups (groupId, owner, record) VALUES (?, ?, ?) "
      "ON CONFLICT(groupId) DO UPDATE SET owner = excluded.owner, record = excluded.record",
      {group.groupId, group.owner, ImWire::text(record)});
}

ChatGroup ImGroups::namesView(const Group& group, const std::string& viewer) {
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

ChatGroup ImGroups::view(const Group& group, const std::string& viewer) const {
  return accounts_.withProfiles(namesView(group, viewer));
}

std::optional<ChatGroup> ImGroups::group(const std::string& groupId,
                                         const std::string& viewer) const {
  auto found = loadGroup(groupId);
  if (!found) return std::nullopt;
  return view(*found, viewer);
}

std::optional<ChatGroup> ImGroups::groupByNames(const std::string& groupId,
                                                const std::string& viewer) const {
  auto found = loadGroup(groupId);
  if (!found) return std::nullopt;
  return namesView(*found, viewer);
}

std::shared_ptr<const ImWaitingQueue::GroupChange> ImGroups::readChange(std::string record) {
  const auto body = sys::JsonText::read(record);
  const sys::Value* group = body ? sys::find(*body, "group") : nullptr;
  if (!group || !group->is_object()) return nullptr;
  auto change = std::make_shared<ImWaitingQueue::GroupChange>();
  change->group.groupId = groupTextAt(*group, "groupId");
  change->group.name = groupTextAt(*group, "name");
  change->group.description = groupTextAt(*group, "description");
  change->group.owner = groupTextAt(*group, "owner");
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

void ImGroups::appendChangeText(std::string& out, const ImWaitingQueue::Waiting& item,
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

void ImGroups::tellGroupChange(const Group& group, const std::vector<std::string>& alsoTell,
                               const std::string& by, int eventType,
                               const std::string& description) {
  std::vector<std::string> told = group.members;
  told.insert(told.end(), alsoTell.begin(), alsoTell.end());
  std::optional<ChatMessage> event;
  if (eventType != 0) {
    event.emplace();
    event->messageId = counters_.newMessageId();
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
      db_.run("INSERT INTO imRecords (body) VALUES (?)", {ImWire::text(body)});
      record = db_.lastInsertId();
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
      const std::vector<ImDevice*> devices = devices_.reachable(who);
      bool present = false;
      for (ImDevice* device : devices) {
        if (device->deviceUser() != who) continue;
        ChatMessage copy = *event;
        copy.targetGroup = shownTo(who);
        present = true;
        delivered = device->deliver(copy) || delivered;
      }
      if (present && !delivered) devices_.refuse(who);
      if (!delivered) waiting_.queueChange(who, true, kept());
    }
  }
  const std::vector<ImDevice*> devices = devices_.all();
  for (ImDevice* device : devices) {
    const std::string who = device->deviceUser();
    if (isMember(told, who)) device->groupChanged(shownTo(who));
  }
  if (!queueGroupChanges_) return;
  for (const auto& who : told) waiting_.queueChange(who, false, kept());
}

std::optional<ImError> ImGroups::createGroup(const std::string& owner, const std::string& name,
                                             const std::string& description,
                                             const std::vector<std::string>& members,
                                             std::string& groupId) {
  ChangeWrite write(db_);
  if (!accounts_.hasAccount(owner)) return ImError{kImErrorUnknownUser, "owner not registered"};
  auto owned = db_.query("SELECT count(*) FROM imGroups WHERE owner = ?", {owner});
  owned.step();
  if (static_cast<std::size_t>(owned.integer(0)) >= groupLimit_) {
    return ImError{kImErrorGroupLimit, "too many groups"};
  }
  for (const auto& member : members) {
    if (!accounts_.hasAccount(member)) return ImError{kImErrorUnknownUser, "member not registered"};
  }
  Group group;
  group.name = name;
  group.description = description;
  group.owner = owner;
  group.members.push_back(owner);
  for (const auto& member : members) {
    if (!isMember(group.members, member)) group.members.push_back(member);
  }
  if (group.members.size() > mostGroupMembers_)
    return ImError{kImErrorGroupFull, "too many members"};
  // Group ids come from a counter kept with the groups: a new group never
  // takes the id of one that was before it, so no member sees an old
  // group's messages in a new one.
  group.groupId = "g" + std::to_string(counters_.nextCount("group"));
  saveGroup(group);
  std::vector<std::string> joined(group.members.begin() + 1, group.members.end());
  if (!joined.empty())
    tellGroupChange(group, {}, owner, kChatEventMemberAdded, joinedNames(joined) + "加入了群组");
  write.commit();
  groupId = group.groupId;
  return std::nullopt;
}

std::optional<ImError> ImGroups::createGroup(const std::string& owner, const std::string& name,
                                             const std::string& description,
                                             const std::vector<std::string>& members,
                                             ChatGroup& created) {
  std::string groupId;
  if (auto refused = createGroup(owner, name, description, members, groupId)) return refused;
  created = group(groupId, owner).value_or(ChatGroup());
  return std::nullopt;
}

std::optional<ImError> ImGroups::updateGroup(const std::string& by, const std::string& groupId,
                                             const std::string& name,
                                             const std::string& description) {
  ChangeWrite write(db_);
  auto group = loadGroup(groupId);
  if (!group) return ImError{kImErrorNoSuchGroup, "no such group"};
  if (!isMember(group->members, by)) {
    return ImError{kImErrorNotGroupMember, "not a member of the group"};
  }
  group->name = name;
  group->description = description;
  saveGroup(*group);
  tellGroupChange(*group, {}, by, kChatEventGroupUpdated, by + "修改了群组信息");
  write.commit();
  return std::nullopt;
}

std::optional<ImError> ImGroups::addMembers(const std::string& by, const std::string& groupId,
                                            const std::vector<std::string>& members) {
  ChangeWrite write(db_);
  auto group = loadGroup(groupId);
  if (!group) return ImError{kImErrorNoSuchGroup, "no such group"};
  if (!isMember(group->members, by)) {
    return ImError{kImErrorNotGroupMember, "not a member of the group"};
  }
  for (const auto& member : members) {
    if (!accounts_.hasAccount(member)) return ImError{kImErrorUnknownUser, "member not registered"};
  }
  std::vector<std::string> joined;
  for (const auto& member : members) {
    if (isMember(group->members, member)) continue;
    group->members.push_back(member);
    joined.push_back(member);
  }
  if (joined.empty()) return std::nullopt;
  if (group->members.size() > mostGroupMembers_)
    return ImError{kImErrorGroupFull, "too many members"};
  saveGroup(*group);
  tellGroupChange(*group, {}, by, kChatEventMemberAdded, joinedNames(joined) + "加入了群组");
  write.commit();
  return std::nullopt;
}

std::optional<ImError> ImGroups::removeMembers(const std::string& by, const std::string& groupId,
                                               const std::vector<std::string>& members) {
  ChangeWrite write(db_);
  auto group = loadGroup(groupId);
  if (!group) return ImError{kImErrorNoSuchGroup, "no such group"};
  if (group->owner != by) return ImError{kImErrorNotGroupOwner, "only the owner removes members"};
  // The owner is never removed: a group ends only when its owner leaves it.
  if (std::find(members.begin(), members.end(), group->owner) != members.end()) {
    return ImError{kImErrorInvalidParameter, "the owner cannot be removed"};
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

std::optional<ImError> ImGroups::leaveGroup(const std::string& userName,
                                            const std::string& groupId) {
  ChangeWrite write(db_);
  auto group = loadGroup(groupId);
  if (!group) return ImError{kImErrorNoSuchGroup, "no such group"};
  if (std::erase(group->members, userName) == 0) {
    return ImError{kImErrorNotGroupMember, "not a member of the group"};
  }
  if (group->owner == userName) {
    // The group ends with its owner; everyone who was in it is told. Its id
    // stays taken: the counter never gives it again.
    db_.run("DELETE FROM imGroups WHERE groupId = ?", {groupId});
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
