/*
 * Runs the in-process messaging service: accounts in a map keyed by user name, optionally mirrored
 * to a JSON file, message delivery to connected devices with a per-member waiting queue, and
 * groups whose changes reach members both as Event messages and as groupChanged calls. Every
 * account change rewrites the whole file through saveAccounts. Message ids and group ids draw on
 * the one counter nextId_, so a service may hand out "m1", then "g2", then "m3".
 */
#include "platform/services/ImService.h"

#include <algorithm>
#include <cctype>

#include "platform/crypto/Base64.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Log.h"

namespace services {

namespace {
ImError error(int code, const char* description) {
  return ImError{code, description};
}

// A key that is absent or has no string value reads as an empty string.
std::string textAt(const sys::Value& record, const char* key) {
  return sys::stringAt(record, key).value_or("");
}

// Renames an unreadable accounts file to "<file>.moved-N".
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
  sys::Log::write("IM accounts file unreadable, moved aside to " + target.string());
}
}  // namespace

// Accounts already in memory win over file records of the same name, because loadAccounts skips
// names it already holds. Every account then trades its plain password for a digest, and the
// merged set is written, so the file exists after this call even when none did before.
void ImService::keepAccountsIn(const std::filesystem::path& file) {
  accountsFile_ = file;
  loadAccounts();
  // Accounts made before now are kept too, by digest.
  for (auto& [name, account] : accounts_) {
    if (!account.digest) account.digest = crypto::PasswordDigest::make(account.password);
    account.password.clear();
  }
  saveAccounts();
}

void ImService::loadAccounts() {
  std::string bytes;
  std::error_code ec;
  // A missing file adds nothing; the merged accounts are written afterwards.
  if (!std::filesystem::exists(accountsFile_, ec)) return;
  const sys::Value stored =
      sys::readFile(accountsFile_, bytes) ? sys::Value::parse(bytes, nullptr, false) : sys::Value();
  const sys::Value* list = stored.is_object() ? sys::find(stored, "accounts") : nullptr;
  // A file that cannot be read, does not parse, or lacks an "accounts" array is moved aside and
  // nothing is loaded from it.
  if (!list || !list->is_array()) {
    moveAside(accountsFile_);
    return;
  }
  for (const auto& record : *list) {
    const std::string name = textAt(record, "userName");
    const std::string salt = textAt(record, "salt");
    const std::string digest = textAt(record, "digest");
    // Records without a name, salt or digest are dropped, and for a repeated name only the first
    // record counts.
    if (name.empty() || salt.empty() || digest.empty() || accounts_.count(name) != 0) continue;
    Account account;
    account.digest = crypto::PasswordDigest{salt, digest};
    account.profile.userName = name;
    account.profile.nickname = textAt(record, "nickname");
    account.profile.gender = sys::intValue(record.value("gender", sys::Value(0)));
    account.profile.region = textAt(record, "region");
    account.profile.signature = textAt(record, "signature");
    // Avatar text that is not valid Base64 yields no avatar, and then no avatar URL is set.
    account.profile.avatarData = crypto::base64Decode(textAt(record, "avatar")).value_or("");
    account.avatarVersion = sys::intValue(record.value("avatarVersion", sys::Value(0)));
    if (!account.profile.avatarData.empty())
      account.profile.avatarURL = avatarURL(name, account.avatarVersion);
    accounts_.emplace(name, std::move(account));
  }
}

// Without a file this does nothing. Accounts without a digest are left out of the file.
void ImService::saveAccounts() const {
  if (accountsFile_.empty()) return;
  sys::Value list = sys::Value::array();
  for (const auto& [name, account] : accounts_) {
    if (!account.digest) continue;
    list.push_back({{"userName", name},
                    {"salt", account.digest->salt},
                    {"digest", account.digest->digest},
                    {"nickname", account.profile.nickname},
                    {"gender", account.profile.gender},
                    {"region", account.profile.region},
                    {"signature", account.profile.signature},
                    {"avatar", crypto::base64Encode(account.profile.avatarData)},
                    {"avatarVersion", account.avatarVersion}});
  }
  std::error_code ec;
  std::filesystem::create_directories(accountsFile_.parent_path(), ec);
  // A failed write is only logged; the accounts in memory stay as they are.
  if (!sys::writeFileAtomically(accountsFile_, sys::Value{{"accounts", list}}.dump()))
    sys::Log::write("IM accounts could not be written to " + accountsFile_.string());
}

std::optional<ImError> ImService::registerAccount(const std::string& userName,
                                                  const std::string& password) {
  // Each byte is tested as unsigned char, so bytes of a multi-byte UTF-8 name are safe to pass to
  // std::isspace.
  bool blank = std::any_of(userName.begin(), userName.end(),
                           [](unsigned char c) { return std::isspace(c) != 0; });
  // Checks run in this order, so an empty name together with an empty password reports the name.
  if (userName.empty() || blank) return error(kImErrorInvalidUserName, "invalid user name");
  if (password.empty()) return error(kImErrorInvalidPassword, "invalid password");
  if (accounts_.count(userName) != 0) return error(kImErrorUserExists, "user exists");
  Account account;
  // With a file, only the digest is kept, matching what keepAccountsIn does to older accounts.
  if (accountsFile_.empty())
    account.password = password;
  else
    account.digest = crypto::PasswordDigest::make(password);
  account.profile.userName = userName;
  accounts_.emplace(userName, std::move(account));
  saveAccounts();
  return std::nullopt;
}

std::optional<ImError> ImService::authenticate(const std::string& userName,
                                               const std::string& password) const {
  auto it = accounts_.find(userName);
  if (it == accounts_.end()) return error(kImErrorUnknownUser, "user not registered");
  const Account& account = it->second;
  // Accounts with a digest are checked against it; accounts that live in memory only compare the
  // plain password.
  const bool right =
      account.digest ? account.digest->matches(password) : account.password == password;
  if (!right) return error(kImErrorWrongPassword, "wrong password");
  return std::nullopt;
}

std::optional<ImError> ImService::updateProfile(const std::string& userName,
                                                const ImProfileChange& change) {
  auto it = accounts_.find(userName);
  if (it == accounts_.end()) return error(kImErrorUnknownUser, "user not registered");
  Account& account = it->second;
  ChatUser& profile = account.profile;
  // Text fields take any text, an empty one included.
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
      // Gender values accepted are 0, 1 and 2 only.
      if (change.number < 0 || change.number > 2) {
        return error(kImErrorInvalidParameter, "invalid gender");
      }
      profile.gender = change.number;
      break;
    case ImProfileField::Avatar:
      if (change.data.empty()) return error(kImErrorInvalidParameter, "empty avatar");
      profile.avatarData = change.data;
      // Each new avatar raises the version, so version 3 becomes "…?v=4" and the URL differs from
      // the old one.
      profile.avatarURL = avatarURL(userName, ++account.avatarVersion);
      break;
    default:
      // Rejected changes return before saveAccounts, so they leave both the profile and the file
      // untouched.
      return error(kImErrorInvalidParameter, "unknown field");
  }
  saveAccounts();
  return std::nullopt;
}

std::optional<ChatUser> ImService::user(const std::string& userName) const {
  auto it = accounts_.find(userName);
  if (it == accounts_.end()) return std::nullopt;
  return it->second.profile;
}

bool ImService::hasAccount(const std::string& userName) const {
  return accounts_.count(userName) != 0;
}

void ImService::ensureAccount(const std::string& userName) {
  // The password is derived from the name; a name registerAccount rejects, such as one with a
  // space, still has no account afterwards.
  if (!hasAccount(userName)) registerAccount(userName, "local-" + userName);
}

std::vector<std::string> ImService::userNames() const {
  std::vector<std::string> names;
  // std::map iterates in key order, which makes the names sorted.
  for (const auto& entry : accounts_) names.push_back(entry.first);
  return names;
}

std::string ImService::avatarURL(const std::string& userName, int version) {
  return "im-local://avatar/" + userName + "?v=" + std::to_string(version);
}

}  // namespace services

namespace services {

void ImService::connect(ImDevice* device) {
  // A null device, or one already connected, is ignored.
  if (device && std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
    devices_.push_back(device);
  }
}

void ImService::disconnect(ImDevice* device) {
  std::erase(devices_, device);
}

// Only the member logged in on this device gets the queue; a second device of the same member that
// logs in later gets none of it.
void ImService::deviceLoggedIn(ImDevice* device) {
  if (!device) return;
  auto it = waiting_.find(device->deviceUser());
  if (it == waiting_.end()) return;
  // The queue is moved out and erased before delivery, so a deliver() that sends to this member
  // again adds to a fresh queue rather than to the vector being walked.
  std::vector<ChatMessage> messages = std::move(it->second);
  waiting_.erase(it);
  for (const auto& message : messages) device->deliver(message);
}

std::string ImService::newMessageId() {
  return "m" + std::to_string(nextId_++);
}

std::size_t ImService::waitingCount(const std::string& userName) const {
  auto it = waiting_.find(userName);
  return it == waiting_.end() ? 0 : it->second.size();
}

// Each connected device of the member receives the message; the message waits only when none is
// connected.
void ImService::deliverTo(const std::string& userName, const ChatMessage& message) {
  bool delivered = false;
  // A snapshot: a device may disconnect while a message is delivered.
  const std::vector<ImDevice*> devices = devices_;
  for (ImDevice* device : devices) {
    if (device->deviceUser() != userName) continue;
    device->deliver(message);
    delivered = true;
  }
  if (!delivered) waiting_[userName].push_back(message);
}

// The receiver gets a copy marked received and done, with the sender's current profile; the
// caller's message is not changed.
std::optional<ImError> ImService::route(const std::string& sender, const ChatMessage& message) {
  if (!hasAccount(sender)) return error(kImErrorUnknownUser, "sender not registered");
  ChatMessage copy = message;
  copy.received = true;
  copy.status = kChatStatusDone;
  copy.sender = user(sender);
  // The service keeps a small copy of every picture it carries, so a
  // receiver shows the row before it fetches the picture itself.
  if (copy.contentKind == ChatContentKind::Image) fillPictureFacts(copy);
  if (message.conversationKind == kConversationSingle) {
    if (!hasAccount(message.targetId)) return error(kImErrorUnknownUser, "partner not registered");
    // The receiver files it under the sender.
    copy.targetId = sender;
    deliverTo(message.targetId, copy);
    return std::nullopt;
  }
  auto it = groups_.find(message.targetId);
  if (it == groups_.end()) return error(kImErrorNoSuchGroup, "no such group");
  const Group& group = it->second;
  if (std::find(group.members.begin(), group.members.end(), sender) == group.members.end()) {
    return error(kImErrorNotGroupMember, "not a member of the group");
  }
  // The sender receives no copy of their own group message; each other member gets a group view of
  // their own.
  for (const auto& member : group.members) {
    if (member == sender) continue;
    ChatMessage toMember = copy;
    toMember.targetGroup = view(group, member);
    deliverTo(member, toMember);
  }
  return std::nullopt;
}

ChatGroup ImService::view(const Group& group, const std::string& viewer) const {
  ChatGroup out;
  out.groupId = group.groupId;
  out.name = group.name;
  out.description = group.description;
  out.owner = group.owner;
  for (const auto& member : group.members) {
    // Members without an account appear with only their user name.
    out.members.push_back(user(member).value_or(ChatUser{member, {}, 0, {}, {}, {}, {}}));
    if (member == viewer) out.isMember = true;
  }
  return out;
}

std::optional<ChatGroup> ImService::group(const std::string& groupId,
                                          const std::string& viewer) const {
  auto it = groups_.find(groupId);
  if (it == groups_.end()) return std::nullopt;
  return view(it->second, viewer);
}

void ImService::tellGroupChanged(const Group& group, const std::vector<std::string>& alsoTell) {
  // Removed or departed members are passed in alsoTell, because they are no longer in
  // group.members.
  std::vector<std::string> told = group.members;
  told.insert(told.end(), alsoTell.begin(), alsoTell.end());
  const std::vector<ImDevice*> devices = devices_;
  for (ImDevice* device : devices) {
    const std::string who = device->deviceUser();
    if (std::find(told.begin(), told.end(), who) != told.end()) {
      device->groupChanged(view(group, who));
    }
  }
}

// All copies share one message id. Members in alsoTell get the event too, with a view in which
// isMember is false; then every device of a told member also gets groupChanged.
void ImService::announce(const Group& group, const std::vector<std::string>& alsoTell,
                         int eventType, const std::string& description) {
  ChatMessage event;
  event.messageId = newMessageId();
  event.contentKind = ChatContentKind::Event;
  event.status = kChatStatusDone;
  event.received = true;
  event.conversationKind = kConversationGroup;
  event.targetId = group.groupId;
  event.timestamp = static_cast<std::int64_t>(sys::CalendarClock::now());
  event.eventType = eventType;
  event.eventDescription = description;
  std::vector<std::string> told = group.members;
  told.insert(told.end(), alsoTell.begin(), alsoTell.end());
  for (const auto& member : told) {
    ChatMessage copy = event;
    copy.targetGroup = view(group, member);
    deliverTo(member, copy);
  }
  tellGroupChanged(group, alsoTell);
}

namespace {
std::string names(const std::vector<std::string>& members) {
  std::string text;
  // {"ann", "bob"} becomes "ann" and "bob" joined by the separator.
  for (const auto& member : members) text += (text.empty() ? "" : "、") + member;
  return text;
}
}  // namespace

std::optional<ImError> ImService::createGroup(const std::string& owner, const std::string& name,
                                              const std::string& description,
                                              const std::vector<std::string>& members,
                                              ChatGroup& created) {
  if (!hasAccount(owner)) return error(kImErrorUnknownUser, "owner not registered");
  std::size_t owned = 0;
  for (const auto& [id, group] : groups_) owned += group.owner == owner ? 1 : 0;
  // Only groups this owner already owns count: with the default limit of 100, a 101st group is
  // refused.
  if (owned >= groupLimit_) return error(kImErrorGroupLimit, "too many groups");
  // Every member is checked before anything changes, so one unknown name creates no group.
  for (const auto& member : members) {
    if (!hasAccount(member)) return error(kImErrorUnknownUser, "member not registered");
  }
  Group group;
  group.groupId = "g" + std::to_string(nextId_++);
  group.name = name;
  group.description = description;
  group.owner = owner;
  // The owner comes first and repeated names, the owner's included, are dropped, which makes
  // members.begin() + 1 below the list of joiners.
  group.members.push_back(owner);
  for (const auto& member : members) {
    if (std::find(group.members.begin(), group.members.end(), member) == group.members.end()) {
      group.members.push_back(member);
    }
  }
  Group& stored = groups_[group.groupId] = group;
  created = view(stored, owner);
  std::vector<std::string> joined(stored.members.begin() + 1, stored.members.end());
  // A group holding only its owner sends no event and no groupChanged.
  if (!joined.empty()) announce(stored, {}, kChatEventMemberAdded, names(joined) + "加入了群组");
  return std::nullopt;
}

// Any member, not only the owner, may rename the group; both fields are replaced, empty text
// included.
std::optional<ImError> ImService::updateGroup(const std::string& by, const std::string& groupId,
                                              const std::string& name,
                                              const std::string& description) {
  auto it = groups_.find(groupId);
  if (it == groups_.end()) return error(kImErrorNoSuchGroup, "no such group");
  Group& group = it->second;
  if (std::find(group.members.begin(), group.members.end(), by) == group.members.end()) {
    return error(kImErrorNotGroupMember, "not a member of the group");
  }
  group.name = name;
  group.description = description;
  announce(group, {}, kChatEventGroupUpdated, by + "修改了群组信息");
  return std::nullopt;
}

std::optional<ImError> ImService::addMembers(const std::string& by, const std::string& groupId,
                                             const std::vector<std::string>& members) {
  auto it = groups_.find(groupId);
  if (it == groups_.end()) return error(kImErrorNoSuchGroup, "no such group");
  Group& group = it->second;
  if (std::find(group.members.begin(), group.members.end(), by) == group.members.end()) {
    return error(kImErrorNotGroupMember, "not a member of the group");
  }
  // One unknown name rejects the whole call before any member is added.
  for (const auto& member : members) {
    if (!hasAccount(member)) return error(kImErrorUnknownUser, "member not registered");
  }
  std::vector<std::string> joined;
  for (const auto& member : members) {
    if (std::find(group.members.begin(), group.members.end(), member) != group.members.end()) {
      continue;
    }
    group.members.push_back(member);
    joined.push_back(member);
  }
  // When every name is already a member, nothing is announced.
  if (!joined.empty()) announce(group, {}, kChatEventMemberAdded, names(joined) + "加入了群组");
  return std::nullopt;
}

std::optional<ImError> ImService::removeMembers(const std::string& by, const std::string& groupId,
                                                const std::vector<std::string>& members) {
  auto it = groups_.find(groupId);
  if (it == groups_.end()) return error(kImErrorNoSuchGroup, "no such group");
  Group& group = it->second;
  // Only the owner may remove members. The owner's own name is skipped, names outside the group
  // are ignored, and the call succeeds even if no one was removed.
  if (group.owner != by) return error(kImErrorNotGroupOwner, "only the owner removes members");
  std::vector<std::string> removed;
  for (const auto& member : members) {
    if (member == group.owner) continue;
    if (std::erase(group.members, member) > 0) removed.push_back(member);
  }
  if (!removed.empty()) {
    announce(group, removed, kChatEventMemberRemoved, names(removed) + "被移出了群组");
  }
  return std::nullopt;
}

std::optional<ImError> ImService::leaveGroup(const std::string& userName,
                                             const std::string& groupId) {
  auto it = groups_.find(groupId);
  if (it == groups_.end()) return error(kImErrorNoSuchGroup, "no such group");
  Group& group = it->second;
  // Erasing first also serves as the membership test.
  if (std::erase(group.members, userName) == 0) {
    return error(kImErrorNotGroupMember, "not a member of the group");
  }
  if (group.owner == userName) {
    // The group ends with its owner; everyone who was in it is told.
    Group ended = std::move(group);
    groups_.erase(it);
    // The list of those told is the remaining members plus the owner, who was already erased from
    // them.
    std::vector<std::string> former = std::move(ended.members);
    former.push_back(userName);
    // Clearing the moved-from vector makes it surely empty, so each former member's view shows no
    // members and isMember false. No Event message is sent when a group ends.
    ended.members.clear();
    tellGroupChanged(ended, former);
    return std::nullopt;
  }
  // The leaver is passed in alsoTell, so they receive the event and their updated view as well.
  announce(group, {userName}, kChatEventMemberLeft, userName + "退出了群组");
  return std::nullopt;
}

}  // namespace services
