#pragma once
// The instant-messaging service itself, in process: the accounts with their
// passwords and profiles, the groups, and the delivery of messages between the
// devices (clients) connected to it. Clients of several devices may share one
// service, so a test can play two members. A message for a member with no
// device logged in waits at the service until one logs in. Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto/PasswordDigest.h"
#include "platform/foundation/Value.h"
#include "platform/services/ChatRecords.h"
#include "platform/services/ChatUser.h"
#include "platform/services/ImError.h"
#include "platform/services/ImProfileChange.h"

namespace services {

// A device connected to the service: a client that receives what is sent to
// the member logged in on it.
class ImDevice {
 public:
  virtual ~ImDevice() = default;
  // The member logged in on the device, empty when none.
  virtual std::string deviceUser() const = 0;
  // A message for deviceUser() (a copy of its own; never the sender's
  // object). Called on the main loop, possibly inside the sender's call: the
  // device keeps the message at once and tells its listeners on a later turn.
  virtual void deliver(const ChatMessage& message) = 0;
  // A group the member belongs to (or belonged to) changed.
  virtual void groupChanged(const ChatGroup& group) = 0;
};

class ImService {
 public:
  static constexpr std::size_t kDefaultGroupLimit = 100;
  // A new account with an empty profile. Errors: an empty user name or one
  // holding white space (kImErrorInvalidUserName), an empty password
  // (kImErrorInvalidPassword), a taken name (kImErrorUserExists).
  std::optional<ImError> registerAccount(const std::string& userName, const std::string& password);
  // Keeps the accounts (name, password digest, profile) in `file` from now
  // on, as a real service keeps them between the runs of a client: the
  // accounts there are read now, and every new account and profile change is
  // written. A file that cannot be read is moved aside ("<file>.moved-N").
  void keepAccountsIn(const std::filesystem::path& file);
  // Checks a login: kImErrorUnknownUser or kImErrorWrongPassword.
  std::optional<ImError> authenticate(const std::string& userName,
                                      const std::string& password) const;
  // Applies `change` to the account's profile. kImErrorUnknownUser for an
  // unknown account, kImErrorInvalidParameter for empty avatar data or a
  // gender outside 0 to 2.
  std::optional<ImError> updateProfile(const std::string& userName, const ImProfileChange& change);

  std::optional<ChatUser> user(const std::string& userName) const;
  bool hasAccount(const std::string& userName) const;
  // The account of a member who acts at the service from outside this app
  // (tests and the front end speak for him), made when he has none.
  void ensureAccount(const std::string& userName);
  std::vector<std::string> userNames() const;  // sorted

  // Where the service serves a user's avatar.
  static std::string avatarURL(const std::string& userName, int version);

  // Devices. A connected device gets the messages of its member; one that
  // logs in gets what waited for it.
  void connect(ImDevice* device);
  void disconnect(ImDevice* device);
  void deviceLoggedIn(ImDevice* device);

  // A fresh message id, unique at the service.
  std::string newMessageId();

  // Delivers `message` from `sender`: to the partner of a single conversation
  // (its targetId), or to every member of the group but the sender. Errors:
  // an unknown partner or group, a sender outside the group.
  std::optional<ImError> route(const std::string& sender, const ChatMessage& message);

  // Groups. `members` are user names; the owner is a member too.
  std::size_t groupLimit() const { return groupLimit_; }
  void setGroupLimit(std::size_t limit) { groupLimit_ = limit; }
  std::optional<ImError> createGroup(const std::string& owner, const std::string& name,
                                     const std::string& description,
                                     const std::vector<std::string>& members, ChatGroup& created);
  std::optional<ImError> updateGroup(const std::string& by, const std::string& groupId,
                                     const std::string& name, const std::string& description);
  std::optional<ImError> addMembers(const std::string& by, const std::string& groupId,
                                    const std::vector<std::string>& members);
  std::optional<ImError> removeMembers(const std::string& by, const std::string& groupId,
                                       const std::vector<std::string>& members);
  std::optional<ImError> leaveGroup(const std::string& userName, const std::string& groupId);
  // The group as `viewer` sees it (isMember set for the viewer).
  std::optional<ChatGroup> group(const std::string& groupId, const std::string& viewer) const;

  // Messages waiting for members without a device (tests).
  std::size_t waitingCount(const std::string& userName) const;

 private:
  struct Account {
    // In memory the password itself; an account that is kept in a file has
    // only its digest.
    std::string password;
    std::optional<crypto::PasswordDigest> digest;
    ChatUser profile;
    int avatarVersion = 0;
  };
  void loadAccounts();
  void saveAccounts() const;
  struct Group {
    std::string groupId;
    std::string name;
    std::string description;
    std::string owner;
    std::vector<std::string> members;  // in order of joining
  };
  void deliverTo(const std::string& userName, const ChatMessage& message);
  void announce(const Group& group, const std::vector<std::string>& alsoTell, int eventType,
                const std::string& description);
  ChatGroup view(const Group& group, const std::string& viewer) const;
  void tellGroupChanged(const Group& group, const std::vector<std::string>& alsoTell);

  std::map<std::string, Account> accounts_;
  std::filesystem::path accountsFile_;  // empty: accounts live in memory only
  std::map<std::string, Group> groups_;
  std::vector<ImDevice*> devices_;
  std::map<std::string, std::vector<ChatMessage>> waiting_;
  std::size_t groupLimit_ = kDefaultGroupLimit;
  std::uint64_t nextId_ = 1;
};

}  // namespace services
