/*
 * Puts an ImService behind the ImServer interface in process: each call acts on the service at
 * once and calls its callback before returning. A connection holds one attached device and the
 * name of the member logged in on it; calls that change anything answer notLoggedIn while that
 * name is empty. Group calls answer through groupAnswer, which reads the group back as the member
 * sees it. another() shares the same service, so several connections act on one service.
 */
#include "platform/services/im/InProcessImServer.h"

#include <limits>
#include <utility>

namespace services {

InProcessImServer::InProcessImServer(std::shared_ptr<ImService> service)
    : service_(service ? std::move(service) : std::make_shared<ImService>()) {
  // The largest size_t marks a service with no limit set. A limit already set, such as by a
  // connection made with another(), is kept.
  if (service_->groupLimit() == std::numeric_limits<std::size_t>::max())
    service_->setGroupLimit(kGroupsPerOwner);
}

InProcessImServer::~InProcessImServer() {
  // Tells the service that this connection's device is gone.
  if (device_) service_->disconnect(device_);
}

std::shared_ptr<ImServer> InProcessImServer::another() const {
  return std::make_shared<InProcessImServer>(service_);
}

// Disconnects the device before connecting the new one, so this connection has at most one device
// at the service; passing null only disconnects.
void InProcessImServer::attach(ImDevice* device) {
  if (device_) service_->disconnect(device_);
  device_ = device;
  if (device_) service_->connect(device_);
}

void InProcessImServer::detach(ImDevice* device) {
  // A detach for a device other than the attached one is ignored, so a stale device cannot
  // disconnect the current one.
  if (device != device_ || !device_) return;
  service_->disconnect(device_);
  device_ = nullptr;
}

void InProcessImServer::deliverWaiting() {
  // Asks the same delivery a login does, and only with both a device and a member.
  if (device_ && !member_.empty()) service_->deviceLoggedIn(device_);
}

void InProcessImServer::registerAccount(const std::string& userName, const std::string& password,
                                        UserDone done) {
  auto error = service_->registerAccount(userName, password);
  // On failure no user is passed. On success the record is read back from the service.
  done(error ? std::nullopt : service_->user(userName), error);
}

// member_ is set before done runs, so the callback already sees this connection logged in.
void InProcessImServer::loggedIn(const std::string& userName, const UserDone& done) {
  member_ = userName;
  done(service_->user(userName), std::nullopt);
  // What was sent to the member meanwhile arrives now that the device knows
  // who is logged in on it.
  if (device_) service_->deviceLoggedIn(device_);
}

void InProcessImServer::login(const std::string& userName, const std::string& password,
                              UserDone done) {
  // A refused login leaves the login before it standing.
  if (auto error = service_->authenticate(userName, password)) {
    done(std::nullopt, error);
    return;
  }
  member_.clear();
  loggedIn(userName, done);
}

void InProcessImServer::resume(const std::string& userName, UserDone done) {
  // Cleared before the check, so an empty or unknown name leaves the connection logged out, unlike
  // a refused login, which keeps the member before it.
  member_.clear();
  if (userName.empty() || !service_->hasAccount(userName)) {
    done(std::nullopt, ImError{kImErrorUnknownUser, "user not registered"});
    return;
  }
  loggedIn(userName, done);
}

void InProcessImServer::logout(Done done) {
  // Only this connection forgets the member: the service is not told and the device stays
  // connected.
  member_.clear();
  done(std::nullopt);
}

void InProcessImServer::updateProfile(const ImProfileChange& change, UserDone done) {
  if (member_.empty()) return done(std::nullopt, notLoggedIn());
  auto error = service_->updateProfile(member_, change);
  done(error ? std::nullopt : service_->user(member_), error);
}

void InProcessImServer::fetchUser(const std::string& userName, UserDone done) {
  auto user = service_->user(userName);
  if (!user) return done(std::nullopt, ImError{kImErrorUnknownUser, "user not registered"});
  done(user, std::nullopt);
}

void InProcessImServer::fetchGroup(const std::string& groupId, GroupDone done) {
  // A group is read by its members only, as the IM server has it.
  auto group = service_->group(groupId, member_);
  // A group that exists but that member_ does not belong to is refused. Otherwise groupAnswer
  // reads it again and answers kImErrorNoSuchGroup when it is absent.
  if (group && !group->isMember)
    return done(std::nullopt, ImError{kImErrorNotGroupMember, "not a member of the group"});
  groupAnswer(groupId, std::nullopt, done);
}

void InProcessImServer::fetchAvatar(const std::string& userName, const std::string& digest,
                                    BytesDone done) {
  if (member_.empty()) return done({}, notLoggedIn());
  auto bytes = service_->avatar(userName, digest);
  // A missing avatar is reported as a failed download.
  if (!bytes) return done({}, ImError{kImErrorDownloadFailed, "no such avatar"});
  done(*bytes, std::nullopt);
}

std::string InProcessImServer::newMessageId() {
  return service_->newMessageId();
}

void InProcessImServer::send(const ChatMessage& message, Done done) {
  if (member_.empty()) return done(notLoggedIn());
  done(service_->route(member_, message));
}

void InProcessImServer::groupAnswer(const std::string& groupId, const std::optional<ImError>& error,
                                    const GroupDone& done) {
  // An error from the change is answered as it is, and the group is not read.
  if (error) return done(std::nullopt, error);
  auto group = service_->group(groupId, member_);
  if (!group) return done(std::nullopt, ImError{kImErrorNoSuchGroup, "no such group"});
  done(group, std::nullopt);
}

void InProcessImServer::createGroup(const std::string& name, const std::string& description,
                                    const std::vector<std::string>& members, GroupDone done) {
  if (member_.empty()) return done(std::nullopt, notLoggedIn());
  ChatGroup created;
  auto error = service_->createGroup(member_, name, description, members, created);
  // On an error groupAnswer answers before created's id is used; on success the id is the one the
  // service wrote into created.
  groupAnswer(created.groupId, error, done);
}

void InProcessImServer::updateGroup(const std::string& groupId, const std::string& name,
                                    const std::string& description, GroupDone done) {
  if (member_.empty()) return done(std::nullopt, notLoggedIn());
  groupAnswer(groupId, service_->updateGroup(member_, groupId, name, description), done);
}

void InProcessImServer::addMembers(const std::string& groupId,
                                   const std::vector<std::string>& members, GroupDone done) {
  if (member_.empty()) return done(std::nullopt, notLoggedIn());
  groupAnswer(groupId, service_->addMembers(member_, groupId, members), done);
}

void InProcessImServer::removeMembers(const std::string& groupId,
                                      const std::vector<std::string>& members, GroupDone done) {
  if (member_.empty()) return done(std::nullopt, notLoggedIn());
  groupAnswer(groupId, service_->removeMembers(member_, groupId, members), done);
}

void InProcessImServer::leaveGroup(const std::string& groupId, Done done) {
  if (member_.empty()) return done(notLoggedIn());
  // Answers only the service's error, without reading the group back.
  done(service_->leaveGroup(member_, groupId));
}

std::optional<ChatUser> InProcessImServer::knownUser(const std::string& userName) const {
  // The member's own record with his avatar's bytes, another's naming it.
  return userName == member_ ? service_->user(userName) : service_->namedUser(userName);
}

// Unlike fetchGroup, this does not refuse a group whose isMember is false.
std::optional<ChatGroup> InProcessImServer::knownGroup(const std::string& groupId) const {
  return service_->group(groupId, member_);
}

}  // namespace services
