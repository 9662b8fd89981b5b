#include "platform/services/im/NetworkImServer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Sha256.h"
#include "platform/foundation/Activity.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/imcore/ImService.h"
#include "platform/imwire/ImWire.h"

namespace services {

namespace {

constexpr double kCallTimeout = 15;
// A poll that failed (the server away) is tried again after this long.
constexpr double kPollRetrySeconds = 1;

sys::Value nameList(const std::vector<std::string>& list) {
  sys::Value out = sys::Value::array();
  for (const auto& name : list) out.push_back(name);
  return out;
}

// The error of an exchange: none for a readable answer without one.
std::optional<ImError> errorOf(const net::Response& response,
                               const std::optional<sys::Value>& body) {
  if (response.error) {
    return ImError{kImErrorServerTimeout,
                   "the IM server did not answer: " + response.error->description()};
  }
  if (response.status == 401) return ImError{kImErrorNotLoggedIn, "not logged in at the server"};
  if (body && body->is_object()) {
    if (const sys::Value* error = sys::find(*body, "error")) {
      return ImWire::readError(*error).value_or(
          ImError{kImErrorServerInternal, "unreadable error of the IM server"});
    }
  }
  if (response.status != 200 || !body || !body->is_object()) {
    return ImError{kImErrorServerInternal,
                   "the IM server answered status " + std::to_string(response.status)};
  }
  return std::nullopt;
}

}  // namespace

NetworkImServer::NetworkImServer(std::string baseURL) : base_(std::move(baseURL)) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

NetworkImServer::~NetworkImServer() {
  // The lifetime token goes before the HTTP client: an answer it gives up
  // on its way out reaches nothing.
  retry_.cancel();
}

std::shared_ptr<ImServer> NetworkImServer::another() const {
  auto connection = std::make_shared<NetworkImServer>(base_);
  connection->setPollWait(pollWait_);
  connection->setListening(false);
  return connection;
}

void NetworkImServer::attach(ImDevice* device) {
  device_ = device;
  sessionDevice_ = dynamic_cast<ImSessionDevice*>(device);
}

void NetworkImServer::detach(ImDevice* device) {
  if (device != device_) return;
  device_ = nullptr;
  sessionDevice_ = nullptr;
}

std::string NetworkImServer::sessionKey(const std::string& userName) {
  return "IM session " + userName;
}

void NetworkImServer::call(const std::string& name, sys::Value parameters, Answer answer) {
  net::Request request;
  request.method = "POST";
  request.url = base_ + "/im/" + name;
  request.timeout = kCallTimeout;
  request.headers.push_back({"Content-Type", "application/json"});
  if (!token_.empty()) request.headers.push_back({"Authorization", "Bearer " + token_});
  request.body = ImWire::text(parameters);
  const std::uint64_t session = session_;
  http_.send(std::move(request),
             sys::whileAlive(alive_, sys::checkOnly,
                             [this, session, answer = std::move(answer)](net::Response response) {
                               auto body = sys::JsonText::read(response.body);
                               auto error = errorOf(response, body);
                               // The device hears how the server takes its
                               // session before the call's answer runs.
                               if (session == session_ && !member_.empty()) {
                                 if (response.status == 401) {
                                   sessionRefused();
                                 } else if (!error) {
                                   sessionServed();
                                 }
                               }
                               answer(error ? sys::Value::object() : *body, error);
                               // The server that refused the session's poll
                               // serves it again: receiving goes on with it.
                               if (!error && session == session_ && pollRefused_) {
                                 pollRefused_ = false;
                                 poll();
                               }
                             }));
}

void NetworkImServer::learn(const ChatUser& user) {
  // What is known of another user names his avatar; its bytes, where an
  // answer carried them, are the caller's (a device keeps avatars by
  // digest). The member's own record keeps his avatar's bytes (his profile
  // as the service holds it), which a view that only names it leaves as
  // they were.
  ChatUser kept = user;
  if (user.userName != member_) {
    kept.avatarData.clear();
  } else if (auto it = users_.find(user.userName); kept.avatarData.empty() && it != users_.end() &&
                                                   it->second.avatarDigest == kept.avatarDigest) {
    kept.avatarData = it->second.avatarData;
  }
  users_[user.userName] = std::move(kept);
}

void NetworkImServer::learn(const ChatGroup& group) {
  for (const auto& member : group.members) learn(member);
  groups_[group.groupId] = group;
}

void NetworkImServer::userCall(const std::string& name, sys::Value parameters, UserDone done) {
  call(name, std::move(parameters),
       [this, done = std::move(done)](const sys::Value& answer,
                                      const std::optional<ImError>& error) {
         if (error) return done(std::nullopt, error);
         const sys::Value* found = sys::find(answer, "user");
         auto user = found ? ImWire::readUser(*found) : std::nullopt;
         if (!user) {
           return done(std::nullopt,
                       ImError{kImErrorServerInternal, "the IM server's answer holds no user"});
         }
         learn(*user);
         done(user, std::nullopt);
       });
}

void NetworkImServer::groupCall(const std::string& name, sys::Value parameters, GroupDone done) {
  if (member_.empty()) return done(std::nullopt, notLoggedIn());
  call(name, std::move(parameters),
       [this, done = std::move(done)](const sys::Value& answer,
                                      const std::optional<ImError>& error) {
         if (error) return done(std::nullopt, error);
         const sys::Value* found = sys::find(answer, "group");
         auto group = found ? ImWire::readGroup(*found) : std::nullopt;
         if (!group) {
           return done(std::nullopt,
                       ImError{kImErrorServerInternal, "the IM server's answer holds no group"});
         }
         learn(*group);
         done(group, std::nullopt);
       });
}

void NetworkImServer::registerAccount(const std::string& userName, const std::string& password,
                                      UserDone done) {
  sys::Value parameters = {{"userName", userName}, {"password", password}};
  if (!platformToken_.empty()) parameters["platformToken"] = platformToken_;
  if (!backstageSecret_.empty()) parameters["backstageSecret"] = backstageSecret_;
  userCall("register", std::move(parameters), std::move(done));
}

void NetworkImServer::startSession(const std::string& userName, const sys::Value& answer) {
  member_ = userName;
  kept_.clear();
  if (auto token = sys::stringAt(answer, "token")) token_ = *token;
  const sys::Value* serial = sys::find(answer, "serial");
  serial_ = serial && serial->is_number_integer() ? serial->get<std::int64_t>() : 0;
  sent_ = 0;
  cursor_ = 0;
  ++session_;
  pollRefused_ = false;
  served_ = false;
  refusalTold_ = false;
  if (keychain_) keychain_->setString(sessionKey(userName), token_);
  poll();
}

void NetworkImServer::sessionRefused() {
  if (refusalTold_) return;
  refusalTold_ = true;
  sys::Log::write("IM session of " + member_ + " refused by the server");
  if (sessionDevice_) sessionDevice_->sessionRefused(member_, served_);
}

void NetworkImServer::sessionServed() {
  served_ = true;
  refusalTold_ = false;
}

void NetworkImServer::endSession() {
  ++session_;
  retry_.cancel();
  polling_ = false;
  member_.clear();
  token_.clear();
  serial_ = 0;
}

namespace {
ImError superseded() {
  return ImError{kImErrorNotLoggedIn, "replaced by a later login or logout"};
}
}  // namespace

void NetworkImServer::login(const std::string& userName, const std::string& password,
                            UserDone done) {
  // The session there is stays until this login succeeds: a refused login
  // leaves it as it was.
  const std::uint64_t attempt = ++attempt_;
  sys::Value parameters = {{"userName", userName}, {"password", password}};
  if (!platformToken_.empty()) parameters["platformToken"] = platformToken_;
  if (!backstageSecret_.empty()) parameters["backstageSecret"] = backstageSecret_;
  call("login", std::move(parameters),
       [this, attempt, userName, done = std::move(done)](const sys::Value& answer,
                                                         const std::optional<ImError>& error) {
         if (attempt != attempt_) return done(std::nullopt, superseded());
         const sys::Value* found = error ? nullptr : sys::find(answer, "user");
         auto user = found ? ImWire::readUser(*found) : std::nullopt;
         if (!error && (!user || !sys::stringAt(answer, "token"))) {
           return done(std::nullopt, ImError{kImErrorServerInternal,
                                             "the IM server's login answer is unreadable"});
         }
         if (error) return done(std::nullopt, error);
         // The session stands before the answer runs, so the answer may act
         // in it; what its poll brings arrives in later loop turns.
         endSession();
         startSession(userName, answer);
         learn(*user);
         done(user, std::nullopt);
       });
}

void NetworkImServer::resume(const std::string& userName, UserDone done) {
  endSession();
  const std::uint64_t attempt = ++attempt_;
  auto token = keychain_ ? keychain_->stringForKey(sessionKey(userName)) : std::nullopt;
  if (!token || token->empty()) {
    kept_.clear();
    return done(std::nullopt, ImError{kImErrorNotLoggedIn, "no session kept"});
  }
  token_ = *token;
  kept_ = userName;
  call("resume", {{"userName", userName}},
       [this, attempt, userName, done = std::move(done)](const sys::Value& answer,
                                                         const std::optional<ImError>& error) {
         if (attempt != attempt_) return done(std::nullopt, superseded());
         const sys::Value* found = error ? nullptr : sys::find(answer, "user");
         auto user = found ? ImWire::readUser(*found) : std::nullopt;
         if (error || !user) {
           token_.clear();
           // Only the server's refusal ends the kept session; one it could
           // not answer stays kept for the next try.
           if (error && error->code == kImErrorNotLoggedIn) {
             kept_.clear();
             if (keychain_) keychain_->remove(sessionKey(userName));
           }
           return done(std::nullopt, error ? *error
                                           : ImError{kImErrorServerInternal,
                                                     "the IM server's answer holds no user"});
         }
         sys::Value session = answer;
         session["token"] = token_;
         startSession(userName, session);
         // Taken up, the session is one the server serves.
         sessionServed();
         learn(*user);
         done(user, std::nullopt);
       });
}

void NetworkImServer::logout(Done done) {
  ++attempt_;
  // A session kept from an earlier run that is not taken up yet (the server
  // could not be reached) ends as well.
  const std::string member = member_.empty() ? kept_ : member_;
  kept_.clear();
  if (member.empty()) return done(std::nullopt);
  if (token_.empty() && keychain_)
    token_ = keychain_->stringForKey(sessionKey(member)).value_or("");
  if (keychain_) keychain_->remove(sessionKey(member));
  // The server forgets the session and what this device has taken.
  if (!token_.empty()) {
    call("logout", {{"ack", cursor_}}, [](const sys::Value&, const std::optional<ImError>& error) {
      if (error) sys::Log::write("IM logout not heard by the server: " + error->description);
    });
  }
  endSession();
  done(std::nullopt);
}

void NetworkImServer::updateProfile(const ImProfileChange& change, UserDone done) {
  if (member_.empty()) return done(std::nullopt, notLoggedIn());
  userCall("profile", {{"change", ImWire::change(change)}}, std::move(done));
}

void NetworkImServer::fetchUser(const std::string& userName, UserDone done) {
  userCall("user", {{"userName", userName}}, std::move(done));
}

void NetworkImServer::fetchGroup(const std::string& groupId, GroupDone done) {
  groupCall("group", {{"groupId", groupId}}, std::move(done));
}

void NetworkImServer::fetchAvatar(const std::string& userName, const std::string& digest,
                                  BytesDone done) {
  if (member_.empty()) return done({}, notLoggedIn());
  call("avatar", {{"userName", userName}, {"avatarDigest", digest}},
       [digest, done = std::move(done)](const sys::Value& answer,
                                        const std::optional<ImError>& error) {
         if (error) return done({}, error);
         auto bytes = crypto::base64Decode(sys::stringAt(answer, "avatar").value_or(""));
         // Kept and shown under its digest: bytes the digest does not name
         // are no answer.
         if (!bytes || bytes->empty() || crypto::sha256Hex(*bytes) != digest)
           return done(
               {}, ImError{kImErrorServerInternal, "the IM server's avatar is not the one named"});
         done(*bytes, std::nullopt);
       });
}

std::string NetworkImServer::newMessageId() {
  return "m" + std::to_string(serial_) + "." + std::to_string(++sent_);
}

void NetworkImServer::send(const ChatMessage& message, Done done) {
  if (member_.empty()) return done(notLoggedIn());
  call("send", {{"message", ImWire::message(message)}},
       [done = std::move(done)](const sys::Value&, const std::optional<ImError>& error) {
         done(error);
       });
}

void NetworkImServer::createGroup(const std::string& name, const std::string& description,
                                  const std::vector<std::string>& members, GroupDone done) {
  groupCall("createGroup",
            {{"name", name}, {"description", description}, {"members", nameList(members)}},
            std::move(done));
}

void NetworkImServer::updateGroup(const std::string& groupId, const std::string& name,
                                  const std::string& description, GroupDone done) {
  groupCall("updateGroup", {{"groupId", groupId}, {"name", name}, {"description", description}},
            std::move(done));
}

void NetworkImServer::addMembers(const std::string& groupId,
                                 const std::vector<std::string>& members, GroupDone done) {
  groupCall("addMembers", {{"groupId", groupId}, {"members", nameList(members)}}, std::move(done));
}

void NetworkImServer::removeMembers(const std::string& groupId,
                                    const std::vector<std::string>& members, GroupDone done) {
  groupCall("removeMembers", {{"groupId", groupId}, {"members", nameList(members)}},
            std::move(done));
}

void NetworkImServer::leaveGroup(const std::string& groupId, Done done) {
  if (member_.empty()) return done(notLoggedIn());
  call("leaveGroup", {{"groupId", groupId}},
       [this, groupId, done = std::move(done)](const sys::Value&,
                                               const std::optional<ImError>& error) {
         if (!error) {
           auto it = groups_.find(groupId);
           if (it != groups_.end()) it->second.isMember = false;
         }
         done(error);
       });
}

std::optional<ChatUser> NetworkImServer::knownUser(const std::string& userName) const {
  auto it = users_.find(userName);
  if (it == users_.end()) return std::nullopt;
  return it->second;
}

std::optional<ChatGroup> NetworkImServer::knownGroup(const std::string& groupId) const {
  auto it = groups_.find(groupId);
  if (it == groups_.end()) return std::nullopt;
  return it->second;
}

void NetworkImServer::poll() {
  if (member_.empty() || polling_ || !listening_) return;
  polling_ = true;
  net::Request request;
  request.url =
      base_ + "/im/events?after=" + std::to_string(cursor_) + "&wait=" + std::to_string(pollWait_);
  request.timeout = pollWait_ + kCallTimeout;
  // Always out while logged in: no action waits for it, so the front end
  // does not hold the action that logged in until the poll's wait ends.
  request.background = true;
  request.headers.push_back({"Authorization", "Bearer " + token_});
  const std::uint64_t session = session_;
  http_.send(std::move(request),
             sys::whileAlive(alive_, sys::checkOnly, [this, session](net::Response response) {
               if (session != session_) return;
               polling_ = false;
               auto body = sys::JsonText::read(response.body);
               auto error = errorOf(response, body);
               if (error && error->code == kImErrorNotLoggedIn) {
                 // The server does not know the session now: nothing comes
                 // until it answers one of the session's calls again, or a
                 // login takes the session's place.
                 pollRefused_ = true;
                 sys::Log::write("IM session of " + member_ + " refused by the server's poll");
                 sessionRefused();
                 return;
               }
               if (error) return pollLater(session);
               sessionServed();
               // What this answer brings is the work of an action that
               // awaits it, if one does (a verb speaking for the sender).
               std::optional<sys::Activity::Scope> arrival;
               if (auto awaited = sys::Activity::arrivalsAwaited()) arrival.emplace(awaited);
               if (const sys::Value* events = sys::find(*body, "events");
                   events && events->is_array() && !take(*events)) {
                 // Asked again from the refused message, a moment later: at
                 // once it would only be refused again.
                 return pollLater(session);
               }
               // Asked again once what this answer brought has reached the
               // listeners (their events are posted, and run first): the
               // member hears a text before the client spends its turn on the
               // next request, and whatever comes meanwhile waits on the
               // server for it.
               sys::RunLoop::main().post(sys::whileAlive(alive_, sys::checkOnly, [this, session] {
                 if (session == session_) poll();
               }));
             }));
}

void NetworkImServer::pollLater(std::uint64_t session) {
  retry_ = sys::RunLoop::main().afterRealTime(
      kPollRetrySeconds, sys::whileAlive(alive_, sys::checkOnly, [this, session] {
        if (session == session_) poll();
      }));
}

void NetworkImServer::deliverWaiting() {
  // The poll after a refusal asks again by itself; one out now brings what
  // comes next.
  if (polling_ || retry_.active()) return;
  poll();
}

bool NetworkImServer::take(const sys::Value& events) {
  for (const auto& event : events) {
    const sys::Value* seq = sys::find(event, "seq");
    if (!seq || !seq->is_number_integer()) continue;
    if (const sys::Value* value = sys::find(event, "message")) {
      auto message = ImWire::readMessage(*value);
      if (message) {
        if (message->sender) learn(*message->sender);
        if (message->targetGroup) learn(*message->targetGroup);
        // Acknowledged (the cursor past it) only once the device kept it.
        if (device_ && !device_->deliver(*message)) return false;
      }
      cursor_ = std::max(cursor_, seq->get<std::int64_t>());
      continue;
    }
    cursor_ = std::max(cursor_, seq->get<std::int64_t>());
    if (const sys::Value* value = sys::find(event, "group")) {
      auto group = ImWire::readGroup(*value);
      if (!group) continue;
      learn(*group);
      if (device_) device_->groupChanged(*group);
    }
  }
  return true;
}

}  // namespace services
