#pragma once
// The instant-messaging service as one device reaches it: its calls, made as
// the member logged in through it, and the device that hears what the
// service sends. Two implementations: the service in process
// (InProcessImServer, deterministic, for tests and a client without an IM
// server) and the IM server over loopback (NetworkImServer).
//
// Every answer runs on the main loop: the in-process one inside the call, the
// network one when the server's answer comes. The member of a call is the one
// this connection logged in: no call names its sender or caller, so a device
// can act only as the member it logged in as.
//
// Each call the app makes on the device that the service answers is first
// admitted (admit): the service takes it up at once. A server standing in for
// the service where a test or the text front end plays it (ScriptedImServer)
// may refuse the call, hold it or take it up later, and tells a test's
// recorder what the app said in it (heard).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/imcore/ImDevice.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ChatUser.h"
#include "platform/imwire/ImError.h"
#include "platform/imwire/ImProfileChange.h"
#include "platform/services/im/ImCall.h"

namespace services {

// A device that also hears when the service ends the session it logged in
// with: the server learns it from the session's calls and polls, which the
// service refuses ("not logged in") once it no longer knows the session.
class ImSessionDevice : public ImDevice {
 public:
  // The service refused a call or a poll of `userName`'s session, the one
  // logged in here (another device's login pushed it out, the store it was
  // kept in was made afresh). Told once a refusal: again only after the
  // service has served the session since. `served`: whether the service
  // answered a call or a poll of that session (or took it up) before it
  // refused it. Runs on the main loop, before the refused call's own answer.
  virtual void sessionRefused(const std::string& userName, bool served) = 0;
};

class ImServer {
 public:
  using Done = std::function<void(const std::optional<ImError>& error)>;
  using UserDone =
      std::function<void(const std::optional<ChatUser>& user, const std::optional<ImError>& error)>;
  using GroupDone = std::function<void(const std::optional<ChatGroup>& group,
                                       const std::optional<ImError>& error)>;
  using BytesDone =
      std::function<void(const std::string& bytes, const std::optional<ImError>& error)>;

  virtual ~ImServer() = default;

  // Which service issues the sessions of this connection, as a login kept
  // between runs records it: a login another service issued is not this
  // one's to take up or to end.
  virtual std::string issuer() const = 0;

  // A fresh connection to the same service, as another device would open
  // (another member acting from a device of his own).
  virtual std::shared_ptr<ImServer> another() const = 0;

  // The device that receives the messages and group changes of the member
  // logged in (null: none). The device outlives its registration. A device
  // that is an ImSessionDevice also hears when the service refuses its
  // session (a server that can tell: the service in process keeps a login
  // for as long as its device does).
  virtual void attach(ImDevice* device) = 0;
  virtual void detach(ImDevice* device) = 0;
  // The attached device could not keep a message it was given (its history
  // refused it): what waits for the member is offered again, from that
  // message on. The connection over the network asks by itself a moment
  // after a refusal; this asks now.
  virtual void deliverWaiting() = 0;

  // What the app said in a call it made on the device (those of its calls
  // a test may read), as it makes it; nothing is done with it here.
  virtual void heard(const ImCallRecord& /*call*/) {}
  // The service takes up a call the app made on the device: `answer` runs
  // with no failure for the call's work to go on (here at once, inside the
  // call), or with the failure the service answers in its place.
  virtual void admit(ImCall /*call*/, ImCallAnswer answer) { answer(std::nullopt); }

  // A new account; it does not log in.
  virtual void registerAccount(const std::string& userName, const std::string& password,
                               UserDone done) = 0;
  // Logs in as `userName` in place of any login before; after an error the
  // login before stands. Once the answer has run, what waited for the member
  // arrives at the attached device.
  virtual void login(const std::string& userName, const std::string& password, UserDone done) = 0;
  // The platform session (the command server's token; empty: none) that the
  // registrations and logins made here from now on carry: a platform
  // member's IM account opens only with his own. The service in process
  // serves this device alone and has no platform to ask: it keeps nothing.
  virtual void setPlatformSession(const std::string& /*token*/) {}
  // The secret of the run that started the service, which lets a harness
  // (the text front end, a test) act as any member from a connection of its
  // own; empty for every member's own device.
  virtual void setBackstageSecret(const std::string& /*secret*/) {}
  // Takes up the login of `userName` kept from the last run, as login does;
  // an error when it cannot be: kImErrorNotLoggedIn or kImErrorUnknownUser
  // when the service refuses it (the account or the session is gone), any
  // other when the service could not be reached or answer, which keeps the
  // session for a later try.
  virtual void resume(const std::string& userName, UserDone done) = 0;
  // Ends the login here at once (a kept one not taken up yet too); the
  // service is told.
  virtual void logout(Done done) = 0;

  virtual void updateProfile(const ImProfileChange& change, UserDone done) = 0;
  virtual void fetchUser(const std::string& userName, UserDone done) = 0;
  virtual void fetchGroup(const std::string& groupId, GroupDone done) = 0;
  // The bytes of the avatar `digest` names (ChatUser::avatarDigest), which
  // is `userName`'s: a group's members and a message's sender name their
  // avatars, and a device fetches the ones it does not hold. The bytes
  // answered are those the digest names. kImErrorDownloadFailed when it is
  // not his avatar (any more).
  virtual void fetchAvatar(const std::string& userName, const std::string& digest,
                           BytesDone done) = 0;

  // A fresh message id for a message sent from here, never met before.
  virtual std::string newMessageId() = 0;
  // Sends `message` (its conversation kind and target name the receiver).
  virtual void send(const ChatMessage& message, Done done) = 0;

  virtual void createGroup(const std::string& name, const std::string& description,
                           const std::vector<std::string>& members, GroupDone done) = 0;
  virtual void updateGroup(const std::string& groupId, const std::string& name,
                           const std::string& description, GroupDone done) = 0;
  virtual void addMembers(const std::string& groupId, const std::vector<std::string>& members,
                          GroupDone done) = 0;
  virtual void removeMembers(const std::string& groupId, const std::vector<std::string>& members,
                             GroupDone done) = 0;
  virtual void leaveGroup(const std::string& groupId, Done done) = 0;

  // Records as last known here, read at once: a user or a group as the
  // service gave it in an answer or an event (in process: as it is now),
  // each avatar named, its bytes left out but for the member's own.
  virtual std::optional<ChatUser> knownUser(const std::string& userName) const = 0;
  virtual std::optional<ChatGroup> knownGroup(const std::string& groupId) const = 0;
};

}  // namespace services
