/*
 * Each call and query is handed unchanged to the wrapped server `inner_`, and every answer comes
 * back from it. The wrapper's own work is in two hooks. `heard` passes a call's record to the
 * installed recorder. `admit` gives a call and its answer to `scripts_`, which take it up at once,
 * refuse it, hold it or delay it. The wrapped server must be set before any call, since no method
 * checks it for null.
 */
#include "platform/services/im/ScriptedImServer.h"

#include <utility>

namespace services {

// The wrapper shares ownership of the wrapped server, so the wrapped server lives at least as long
// as the wrapper.
ScriptedImServer::ScriptedImServer(std::shared_ptr<ImServer> inner) : inner_(std::move(inner)) {}

void ScriptedImServer::heard(const ImCallRecord& call) {
  // With no recorder the record is dropped here and kept nowhere.
  if (recorder_) recorder_->heard(call);
}

void ScriptedImServer::admit(ImCall call, ImCallAnswer answer) {
  // The answer is moved into the scripts, and from then on only they run it: at once, refused,
  // when released, or after the scripted delay.
  scripts_.dispatch(call, std::move(answer));
}

std::string ScriptedImServer::issuer() const {
  return inner_->issuer();
}

std::shared_ptr<ImServer> ScriptedImServer::another() const {
  // The connection comes straight from the wrapped server, so it has neither this wrapper's
  // scripts nor its recorder.
  return inner_->another();
}

void ScriptedImServer::attach(ImDevice* device) {
  inner_->attach(device);
}

void ScriptedImServer::detach(ImDevice* device) {
  inner_->detach(device);
}

void ScriptedImServer::deliverWaiting() {
  inner_->deliverWaiting();
}

void ScriptedImServer::registerAccount(const std::string& userName, const std::string& password,
                                       UserDone done) {
  inner_->registerAccount(userName, password, std::move(done));
}

void ScriptedImServer::login(const std::string& userName, const std::string& password,
                             UserDone done) {
  inner_->login(userName, password, std::move(done));
}

void ScriptedImServer::setPlatformSession(const std::string& token) {
  inner_->setPlatformSession(token);
}

void ScriptedImServer::setBackstageSecret(const std::string& secret) {
  inner_->setBackstageSecret(secret);
}

void ScriptedImServer::resume(const std::string& userName, UserDone done) {
  inner_->resume(userName, std::move(done));
}

void ScriptedImServer::logout(Done done) {
  inner_->logout(std::move(done));
}

void ScriptedImServer::updateProfile(const ImProfileChange& change, UserDone done) {
  inner_->updateProfile(change, std::move(done));
}

void ScriptedImServer::fetchUser(const std::string& userName, UserDone done) {
  inner_->fetchUser(userName, std::move(done));
}

void ScriptedImServer::fetchGroup(const std::string& groupId, GroupDone done) {
  inner_->fetchGroup(groupId, std::move(done));
}

void ScriptedImServer::fetchAvatar(const std::string& userName, const std::string& digest,
                                   BytesDone done) {
  inner_->fetchAvatar(userName, digest, std::move(done));
}

std::string ScriptedImServer::newMessageId() {
  // Ids come from the wrapped server, so they follow that server's session and numbering.
  return inner_->newMessageId();
}

void ScriptedImServer::send(const ChatMessage& message, Done done) {
  inner_->send(message, std::move(done));
}

void ScriptedImServer::createGroup(const std::string& name, const std::string& description,
                                   const std::vector<std::string>& members, GroupDone done) {
  inner_->createGroup(name, description, members, std::move(done));
}

void ScriptedImServer::updateGroup(const std::string& groupId, const std::string& name,
                                   const std::string& description, GroupDone done) {
  inner_->updateGroup(groupId, name, description, std::move(done));
}

void ScriptedImServer::addMembers(const std::string& groupId,
                                  const std::vector<std::string>& members, GroupDone done) {
  inner_->addMembers(groupId, members, std::move(done));
}

void ScriptedImServer::removeMembers(const std::string& groupId,
                                     const std::vector<std::string>& members, GroupDone done) {
  inner_->removeMembers(groupId, members, std::move(done));
}

void ScriptedImServer::leaveGroup(const std::string& groupId, Done done) {
  inner_->leaveGroup(groupId, std::move(done));
}

std::optional<ChatUser> ScriptedImServer::knownUser(const std::string& userName) const {
  // The wrapped server answers from what it has learned; no call is made, so the scripts never see
  // this.
  return inner_->knownUser(userName);
}

std::optional<ChatGroup> ScriptedImServer::knownGroup(const std::string& groupId) const {
  return inner_->knownGroup(groupId);
}

}  // namespace services
