#pragma once
// The IM service in process with the IM server's bound on a name's sessions:
// each connection (this one and those made from it with another()) holds a
// session of its own once it logs in or takes a login up, and a name keeps at
// most `most` at once; a login past them ends the name's oldest session. A
// call of an ended session is refused ("not logged in"), and the device on
// that connection hears of it first (services::ImSessionDevice), as a phone
// hears the IM server refuse its session; once, until a call is served in a
// session again. It counts every name's logins, on all its connections.
//
//   auto server = std::make_shared<SessionBoundImServer>(service);
//   auto phone = std::make_shared<services::LocalImClient>(
//       std::static_pointer_cast<services::ImServer>(server));
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/im/InProcessImServer.h"

namespace support {

class SessionBoundImServer : public services::InProcessImServer {
 public:
  // The sessions of all the connections of one service.
  struct Sessions {
    std::size_t most = 8;
    std::map<std::string, std::deque<SessionBoundImServer*>> byName;
    std::map<std::string, int> logins;
    bool endsEverySession = false;
  };

  explicit SessionBoundImServer(std::shared_ptr<services::ImService> service, std::size_t most = 8);
  SessionBoundImServer(std::shared_ptr<services::ImService> service,
                       std::shared_ptr<Sessions> sessions);
  ~SessionBoundImServer() override;

  // The logins of `userName` on every connection, taken-up ones included.
  int logins(const std::string& userName) const;
  // From now on the service ends each session as soon as it is opened, before
  // it serves anything: a service that takes every login and refuses each
  // session.
  void endEverySession() { sessions_->endsEverySession = true; }
  // Ends this connection's session now, as the server ends one.
  void endSession();
  // Whether this connection's session was ended by the service.
  bool sessionEnded() const { return ended_; }

  std::shared_ptr<services::ImServer> another() const override;
  void attach(services::ImDevice* device) override;
  void detach(services::ImDevice* device) override;
  void login(const std::string& userName, const std::string& password, UserDone done) override;
  void resume(const std::string& userName, UserDone done) override;
  void logout(Done done) override;
  void updateProfile(const services::ImProfileChange& change, UserDone done) override;
  void fetchUser(const std::string& userName, UserDone done) override;
  void fetchGroup(const std::string& groupId, GroupDone done) override;
  void fetchAvatar(const std::string& userName, const std::string& digest, BytesDone done) override;
  void send(const services::ChatMessage& message, Done done) override;
  void createGroup(const std::string& name, const std::string& description,
                   const std::vector<std::string>& members, GroupDone done) override;
  void updateGroup(const std::string& groupId, const std::string& name,
                   const std::string& description, GroupDone done) override;
  void addMembers(const std::string& groupId, const std::vector<std::string>& members,
                  GroupDone done) override;
  void removeMembers(const std::string& groupId, const std::vector<std::string>& members,
                     GroupDone done) override;
  void leaveGroup(const std::string& groupId, Done done) override;

 private:
  // The session opened for `userName` (a login or a login taken up).
  void opened(const std::string& userName);
  void close();
  // False (and the device told, once) when the service ended the session.
  bool served();

  std::shared_ptr<Sessions> sessions_;
  std::string userName_;  // whose session this connection holds
  services::ImSessionDevice* device_ = nullptr;
  bool ended_ = false;
  bool servedOnce_ = false;
  bool told_ = false;
};

}  // namespace support
