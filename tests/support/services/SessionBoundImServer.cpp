/*
 * Wraps the in-process IM server so that a user name can hold only a bounded number of sessions,
 * and refuses calls made in a session that has ended. Connections built with another() share one
 * Sessions record, so the bound and the login counts cover every connection. A successful login or
 * resume goes through opened(), which counts the login and queues this connection under the name.
 * Any connections beyond `most` are dropped from the front of that queue and marked ended. Each
 * service call first asks served(), which answers notLoggedIn for an ended session and tells the
 * attached ImSessionDevice once. close() only takes this connection out of the queue, and logout,
 * endSession, opened and the destructor all go through it.
 */
#include "support/services/SessionBoundImServer.h"

#include <algorithm>
#include <utility>

namespace support {

using services::ImError;

// Delegates with a new, unshared Sessions, and then sets its bound. With most = 1, a second login
// under the same name ends the first connection's session.
SessionBoundImServer::SessionBoundImServer(std::shared_ptr<services::ImService> service,
                                           std::size_t most)
    : SessionBoundImServer(std::move(service), std::make_shared<Sessions>()) {
  sessions_->most = most;
}

// Connections that share `sessions` count against one bound, which is how another() links them.
SessionBoundImServer::SessionBoundImServer(std::shared_ptr<services::ImService> service,
                                           std::shared_ptr<Sessions> sessions)
    : InProcessImServer(std::move(service)), sessions_(std::move(sessions)) {}

// Takes this connection out of its name's queue so the shared Sessions keeps no pointer to it.
SessionBoundImServer::~SessionBoundImServer() {
  close();
}

int SessionBoundImServer::logins(const std::string& userName) const {
  // find rather than operator[], so asking about a name never adds it to the map; a name never
  // logged in reads 0.
  const auto it = sessions_->logins.find(userName);
  return it == sessions_->logins.end() ? 0 : it->second;
}

std::shared_ptr<services::ImServer> SessionBoundImServer::another() const {
  // Shares both the service and sessions_, so logins on the new connection count against the same
  // bound.
  return std::make_shared<SessionBoundImServer>(sharedService(), sessions_);
}

void SessionBoundImServer::attach(services::ImDevice* device) {
  InProcessImServer::attach(device);
  // The cast yields null for a device that is not an ImSessionDevice, and served() then refuses
  // without telling anyone.
  device_ = dynamic_cast<services::ImSessionDevice*>(device);
}

void SessionBoundImServer::detach(services::ImDevice* device) {
  InProcessImServer::detach(device);
  // Detaching some other device leaves device_ as it is.
  if (device == device_) device_ = nullptr;
}

void SessionBoundImServer::opened(const std::string& userName) {
  // Leaves any earlier hold first, so reopening on this connection never queues it twice or under
  // the old name.
  close();
  userName_ = userName;
  ended_ = false;
  servedOnce_ = false;
  told_ = false;
  // Counted before the check below, so a session ended at once still counts as a login.
  ++sessions_->logins[userName];
  // Such a session is ended without joining the queue, so it never pushes out another holder.
  if (sessions_->endsEverySession) {
    ended_ = true;
    return;
  }
  auto& held = sessions_->byName[userName];
  held.push_back(this);
  // With most = 2 and holders [A, B], a login by C gives [A, B, C]; 3 > 2, so A is ended and
  // popped, leaving [B, C]. With most = 0, this connection ends itself.
  while (held.size() > sessions_->most) {
    held.front()->ended_ = true;
    held.pop_front();
  }
}

void SessionBoundImServer::close() {
  if (userName_.empty()) return;
  auto& held = sessions_->byName[userName_];
  // Erase-remove takes out every entry for this connection; ended_ is left unchanged.
  held.erase(std::remove(held.begin(), held.end(), this), held.end());
}

void SessionBoundImServer::endSession() {
  close();
  ended_ = true;
}

// A served call clears told_, so a later end is reported to the device again.
bool SessionBoundImServer::served() {
  if (!ended_) {
    servedOnce_ = true;
    told_ = false;
    return true;
  }
  // servedOnce_ tells the device whether this session had served any call before the refusal.
  if (!told_ && device_) {
    told_ = true;
    device_->sessionRefused(userName_, servedOnce_);
  }
  return false;
}

void SessionBoundImServer::login(const std::string& userName, const std::string& password,
                                 UserDone done) {
  InProcessImServer::login(
      userName, password,
      [this, userName, done = std::move(done)](const std::optional<services::ChatUser>& user,
                                               const std::optional<ImError>& error) {
        // The session opens before `done` runs, so a caller sees the new state inside its
        // callback.
        if (!error) opened(userName);
        done(user, error);
      });
}

void SessionBoundImServer::resume(const std::string& userName, UserDone done) {
  InProcessImServer::resume(userName, [this, userName, done = std::move(done)](
                                          const std::optional<services::ChatUser>& user,
                                          const std::optional<ImError>& error) {
    if (!error) {
      opened(userName);
      // Taken up, the session is one the service serves.
      servedOnce_ = !ended_;
    }
    done(user, error);
  });
}

void SessionBoundImServer::logout(Done done) {
  close();
  // Clearing the name and ended_ means this layer refuses nothing after logout.
  userName_.clear();
  ended_ = false;
  InProcessImServer::logout(std::move(done));
}

void SessionBoundImServer::updateProfile(const services::ImProfileChange& change, UserDone done) {
  // Each guarded call answers the refusal itself and never reaches the base server.
  if (!served()) return done(std::nullopt, services::notLoggedIn());
  InProcessImServer::updateProfile(change, std::move(done));
}

void SessionBoundImServer::fetchUser(const std::string& userName, UserDone done) {
  if (!served()) return done(std::nullopt, services::notLoggedIn());
  InProcessImServer::fetchUser(userName, std::move(done));
}

void SessionBoundImServer::fetchGroup(const std::string& groupId, GroupDone done) {
  if (!served()) return done(std::nullopt, services::notLoggedIn());
  InProcessImServer::fetchGroup(groupId, std::move(done));
}

void SessionBoundImServer::fetchAvatar(const std::string& userName, const std::string& digest,
                                       BytesDone done) {
  // Bytes calls are refused with an empty value instead of nullopt.
  if (!served()) return done({}, services::notLoggedIn());
  InProcessImServer::fetchAvatar(userName, digest, std::move(done));
}

void SessionBoundImServer::send(const services::ChatMessage& message, Done done) {
  if (!served()) return done(services::notLoggedIn());
  InProcessImServer::send(message, std::move(done));
}

void SessionBoundImServer::createGroup(const std::string& name, const std::string& description,
                                       const std::vector<std::string>& members, GroupDone done) {
  if (!served()) return done(std::nullopt, services::notLoggedIn());
  InProcessImServer::createGroup(name, description, members, std::move(done));
}

void SessionBoundImServer::updateGroup(const std::string& groupId, const std::string& name,
                                       const std::string& description, GroupDone done) {
  if (!served()) return done(std::nullopt, services::notLoggedIn());
  InProcessImServer::updateGroup(groupId, name, description, std::move(done));
}

void SessionBoundImServer::addMembers(const std::string& groupId,
                                      const std::vector<std::string>& members, GroupDone done) {
  if (!served()) return done(std::nullopt, services::notLoggedIn());
  InProcessImServer::addMembers(groupId, members, std::move(done));
}

void SessionBoundImServer::removeMembers(const std::string& groupId,
                                         const std::vector<std::string>& members, GroupDone done) {
  if (!served()) return done(std::nullopt, services::notLoggedIn());
  InProcessImServer::removeMembers(groupId, members, std::move(done));
}

void SessionBoundImServer::leaveGroup(const std::string& groupId, Done done) {
  if (!served()) return done(services::notLoggedIn());
  InProcessImServer::leaveGroup(groupId, std::move(done));
}

}  // namespace support
