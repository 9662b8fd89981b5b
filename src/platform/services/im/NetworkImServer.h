#pragma once
// The instant-messaging service reached over loopback: the IM server of the
// sandbox, spoken to in JSON over HTTP on the main loop (libcurl's multi
// interface through net::HttpClient: no thread of its own, connections kept
// and reused).
//
//   POST <base>/im/<call>      a call, its parameters as a JSON object; the
//                              answer is a JSON object, {"error": {code,
//                              description}} when the service refused it
//   GET  <base>/im/events?after=SEQ&wait=S
//                              a long poll: what waits for the member after
//                              SEQ, as soon as there is any (at most S seconds
//                              later); asking after SEQ acknowledges what came
//                              up to it
//
// A login gets a session token (sent as "Authorization: Bearer <token>") and
// a serial the device makes its message ids from. The token is kept in the
// keychain stand-in, so a login is taken up at the next run (resume); a
// resume the server could not answer keeps it for the next try, and only
// the server's refusal (or a logout) forgets it. While logged in one long
// poll is always open; its events reach the attached device in order. A
// call or a poll the server refuses (401: it does not know the session) is
// told to the device (ImSessionDevice), which may log in again; the session
// stays until a login takes its place, since a server that did not issue it
// may stand on the address for a while: a refused poll is asked again once
// the server answers a call of the session. A message the device cannot keep
// (its history refuses it) is not acknowledged: the poll asks from it again a
// moment later, and it waits at the server until the device takes it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Lifetime.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/services/im/ImServer.h"

namespace sys {
class Keychain;
}

namespace services {

class NetworkImServer : public ImServer {
 public:
  // `baseURL`: the server's address, "http://127.0.0.1:PORT".
  explicit NetworkImServer(std::string baseURL);
  ~NetworkImServer() override;
  NetworkImServer(const NetworkImServer&) = delete;
  NetworkImServer& operator=(const NetworkImServer&) = delete;

  // Where session tokens are kept between runs (default: none, a login
  // lasts for this connection). The keychain outlives the connection.
  void keepSessionsIn(sys::Keychain* keychain) { keychain_ = keychain; }
  // Seconds the server may hold a long poll (default 20).
  void setPollWait(int seconds) { pollWait_ = seconds; }
  // Whether a login here listens for what the service sends the member
  // (default yes). A connection that only acts, such as another member's
  // sending from here, must not: what waits for the member is his own
  // device's, and a poll here would take it.
  void setListening(bool listening) { listening_ = listening; }
  const std::string& baseURL() const { return base_; }
  // Whether a long poll is out now (tests wait for it).
  bool polling() const { return polling_; }

  // The IM server, whatever its address: a run's sandbox is given a port of
  // its own, and one started again (even on a store made afresh) is the
  // server that issued the sessions of its store, which refuses the rest.
  std::string issuer() const override { return "IM server"; }
  // A connection that only acts (it does not listen).
  std::shared_ptr<ImServer> another() const override;
  void attach(ImDevice* device) override;
  void detach(ImDevice* device) override;
  void deliverWaiting() override;
  void registerAccount(const std::string& userName, const std::string& password,
                       UserDone done) override;
  void login(const std::string& userName, const std::string& password, UserDone done) override;
  void setPlatformSession(const std::string& token) override { platformToken_ = token; }
  void setBackstageSecret(const std::string& secret) override { backstageSecret_ = secret; }
  void resume(const std::string& userName, UserDone done) override;
  void logout(Done done) override;
  void updateProfile(const ImProfileChange& change, UserDone done) override;
  void fetchUser(const std::string& userName, UserDone done) override;
  void fetchGroup(const std::string& groupId, GroupDone done) override;
  void fetchAvatar(const std::string& userName, const std::string& digest, BytesDone done) override;
  std::string newMessageId() override;
  void send(const ChatMessage& message, Done done) override;
  void createGroup(const std::string& name, const std::string& description,
                   const std::vector<std::string>& members, GroupDone done) override;
  void updateGroup(const std::string& groupId, const std::string& name,
                   const std::string& description, GroupDone done) override;
  void addMembers(const std::string& groupId, const std::vector<std::string>& members,
                  GroupDone done) override;
  void removeMembers(const std::string& groupId, const std::vector<std::string>& members,
                     GroupDone done) override;
  void leaveGroup(const std::string& groupId, Done done) override;
  std::optional<ChatUser> knownUser(const std::string& userName) const override;
  std::optional<ChatGroup> knownGroup(const std::string& groupId) const override;

 private:
  using Answer = std::function<void(const sys::Value& answer, const std::optional<ImError>&)>;
  // Posts one call; `answer` gets the answer object or the error.
  void call(const std::string& name, sys::Value parameters, Answer answer);
  void userCall(const std::string& name, sys::Value parameters, UserDone done);
  void groupCall(const std::string& name, sys::Value parameters, GroupDone done);
  // A login (or a login taken up) was answered: the session starts.
  void startSession(const std::string& userName, const sys::Value& answer);
  // The server refused a call or a poll of the session: the device is told,
  // once until the server serves the session again.
  void sessionRefused();
  // The server answered a call or a poll of the session.
  void sessionServed();
  void endSession();
  void poll();
  // Hands the events to the device in order; false when it refused a
  // message (the cursor stays before it, so the server keeps it waiting).
  bool take(const sys::Value& events);
  // Polls again after kPollRetrySeconds (the server could not answer, or
  // the device could not keep what it answered).
  void pollLater(std::uint64_t session);
  void learn(const ChatUser& user);
  void learn(const ChatGroup& group);
  static std::string sessionKey(const std::string& userName);

  std::string base_;
  net::HttpClient http_;
  sys::Keychain* keychain_ = nullptr;
  ImDevice* device_ = nullptr;
  // The device, when it hears of its session's refusal.
  ImSessionDevice* sessionDevice_ = nullptr;
  std::string member_;
  // The member of a session kept from an earlier run while the server has
  // not taken it up (it could not be reached): a logout ends it too.
  std::string kept_;
  std::string token_;
  std::string platformToken_;    // sent with registrations and logins
  std::string backstageSecret_;  // likewise, on a harness's connection only
  std::int64_t serial_ = 0;
  std::int64_t sent_ = 0;  // ids made under serial_
  std::int64_t cursor_ = 0;
  // Each session has its own number: answers of an earlier session's poll
  // are dropped.
  std::uint64_t session_ = 0;
  // Each login, login taken up or logout has its own number: the answer of
  // one that a later one replaced changes nothing.
  std::uint64_t attempt_ = 0;
  bool polling_ = false;
  // The server refused the session's last poll: the next call of the
  // session it answers starts the poll again.
  bool pollRefused_ = false;
  // Whether the server answered a call or a poll of the session (or took
  // it up), and whether the device was told of a refusal since it last did.
  bool served_ = false;
  bool refusalTold_ = false;
  int pollWait_ = 20;
  bool listening_ = true;
  sys::TimerHandle retry_;
  std::map<std::string, ChatUser> users_;
  std::map<std::string, ChatGroup> groups_;
  // Expires with the server, before http_: answers and retries do nothing after.
  sys::Lifetime alive_;
};

}  // namespace services
