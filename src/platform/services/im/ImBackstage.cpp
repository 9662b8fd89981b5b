/*
 * ImBackstage::current() gives the backstage set with install(). Failing that, it gives one shared
 * LocalImBackstage, but only while Im::client() is a LocalImClient that reports inProcess();
 * otherwise it gives null. Each LocalImBackstage method looks the client up again on every call,
 * so it always acts on whichever client is installed at that moment. Group and message changes go
 * straight to that client's ImService as another member would make them. Each one calls `done`
 * with the service's own result and notHeldYet false. Failing or holding this device's sends goes
 * through Im::scripted() instead.
 */
#include "platform/services/im/ImBackstage.h"

#include <vector>

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Value.h"
#include "platform/imcore/ImService.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/LocalImClient.h"

namespace services {

namespace {

std::shared_ptr<ImBackstage>& installedBackstage() {
  static std::shared_ptr<ImBackstage> backstage;
  return backstage;
}

ImError nobodyLoggedIn() {
  return ImError{kImErrorNotLoggedIn, "nobody is logged in here"};
}

}  // namespace

std::shared_ptr<ImBackstage> ImBackstage::current() {
  if (installedBackstage()) return installedBackstage();
  // This one instance serves every call, so a directory set on it stays set while clients are
  // installed anew. It is created even on a call that then answers null.
  static auto local = std::make_shared<LocalImBackstage>();
  auto* client = dynamic_cast<LocalImClient*>(&Im::client());
  return client && client->inProcess() ? local : nullptr;
}

void ImBackstage::install(std::shared_ptr<ImBackstage> backstage) {
  installedBackstage() = std::move(backstage);
}

LocalImClient* LocalImBackstage::client() {
  auto* local = dynamic_cast<LocalImClient*>(&Im::client());
  return local && local->inProcess() ? local : nullptr;
}

std::string LocalImBackstage::deviceUser() const {
  auto* local = client();
  return local ? local->deviceUser() : std::string();
}

std::string LocalImBackstage::userNamed(const std::string& member) const {
  // A name that is not all digits, such as "HDQ10002", passes through unchanged.
  if (!sys::isDigits(member)) return member;
  // A mobile number has eleven digits and starts with 1; a user id is shorter.
  if (member.size() == 11 && member[0] == '1') {
    const std::string id = directory_ ? directory_(member) : std::string();
    return id.empty() ? std::string() : "HDQ" + id;
  }
  return "HDQ" + member;
}

void LocalImBackstage::send(const std::string& from, const std::string& groupId,
                            ChatMessagePtr message, Done done) {
  auto* local = client();
  // A login is needed because a single-conversation message is aimed at the device user. A member
  // cannot send to himself.
  if (!local || local->deviceUser().empty()) return done(nobodyLoggedIn(), false);
  if (from == local->deviceUser())
    return done(ImError{kImErrorInvalidParameter, "the member here does not send to himself"},
                false);
  ImService& service = local->service();
  service.ensureAccount(from);
  message->messageId = service.newMessageId();
  message->timestamp = static_cast<std::int64_t>(sys::CalendarClock::now());
  message->conversationKind = groupId.empty() ? kConversationSingle : kConversationGroup;
  message->targetId = groupId.empty() ? local->deviceUser() : groupId;
  // Delivery happens inside route(), so notHeldYet is always false here.
  done(service.route(from, *message), false);
}

void LocalImBackstage::createGroup(const std::string& by, const std::string& name, MadeDone done) {
  auto* local = client();
  if (!local || local->deviceUser().empty()) return done(nobodyLoggedIn(), {}, false);
  ImService& service = local->service();
  service.ensureAccount(by);
  ChatGroup created;
  // The new group holds its creator and the device user, with an empty description.
  auto error = service.createGroup(by, name, {}, {by, local->deviceUser()}, created);
  done(error, error ? std::string() : created.groupId, false);
}

void LocalImBackstage::renameGroup(const std::string& by, const std::string& groupId,
                                   const std::string& name, Done done) {
  auto* local = client();
  // Unlike send and createGroup, these group changes need only a local client, not a login.
  if (!local) return done(nobodyLoggedIn(), false);
  // The current description is passed back in so that a rename keeps it. If `by` cannot see the
  // group, an empty one is passed and updateGroup answers for it.
  auto current = local->service().group(groupId, by);
  done(local->service().updateGroup(by, groupId, name, current ? current->description : ""), false);
}

void LocalImBackstage::addMember(const std::string& by, const std::string& groupId,
                                 const std::string& who, Done done) {
  auto* local = client();
  if (!local) return done(nobodyLoggedIn(), false);
  local->service().ensureAccount(who);
  done(local->service().addMembers(by, groupId, {who}), false);
}

void LocalImBackstage::removeMember(const std::string& by, const std::string& groupId,
                                    const std::string& who, Done done) {
  auto* local = client();
  if (!local) return done(nobodyLoggedIn(), false);
  done(local->service().removeMembers(by, groupId, {who}), false);
}

void LocalImBackstage::leaveGroup(const std::string& by, const std::string& groupId, Done done) {
  auto* local = client();
  if (!local) return done(nobodyLoggedIn(), false);
  done(local->service().leaveGroup(by, groupId), false);
}

void LocalImBackstage::failNextSend(int code) {
  // These act only while the in-process local client is installed. Even then, scripted() may be
  // null.
  auto* scripted = client() ? Im::scripted() : nullptr;
  if (scripted) scripted->failNext(ImCall::SendMessage, code, "the service refused the message");
}

void LocalImBackstage::holdNextSend() {
  auto* scripted = client() ? Im::scripted() : nullptr;
  if (scripted) scripted->holdNext(ImCall::SendMessage);
}

std::size_t LocalImBackstage::releaseHeldSends() {
  auto* scripted = client() ? Im::scripted() : nullptr;
  if (!scripted) return 0;
  // The count is read first because releasing the held sends empties the queue.
  const std::size_t held = scripted->heldCount();
  scripted->releaseHeld();
  return held;
}

}  // namespace services
