#pragma once
// Another member acting at the service from a connection of his own, as his
// second device would (tests and the front end speak for him): he logs in
// with his own credentials, registering first when the service does not know
// him, and then sends or changes groups as himself, in that one session for
// as long as the peer lives (what he asks while the login is under way waits
// for it). The service checks him as it checks every device. When it no
// longer knows the session (it ended there), an action refused for that is
// made once more after a fresh login. Keep the peer alive until its answer
// has come.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/imwire/ChatRecords.h"
#include "platform/services/im/ImServer.h"

namespace services {

class ImPeer {
 public:
  ImPeer(std::shared_ptr<ImServer> connection, std::string userName, std::string password);

  const std::string& userName() const { return userName_; }
  ImServer& connection() { return *connection_; }

  // A text, a picture or a voice of `seconds` to the member `to`.
  void sendText(const std::string& to, const std::string& text, ImServer::Done done);
  void sendImage(const std::string& to, const std::string& bytes, ImServer::Done done);
  void sendVoice(const std::string& to, int seconds, ImServer::Done done);
  // A text in the group `groupId`.
  void sendGroupText(const std::string& groupId, const std::string& text, ImServer::Done done);
  // A message of any kind (a text, a picture, a voice) in the group `groupId`.
  void sendToGroup(const std::string& groupId, std::shared_ptr<ChatMessage> message,
                   ImServer::Done done);

  void createGroup(const std::string& name, const std::vector<std::string>& members,
                   ImServer::GroupDone done);
  void updateGroup(const std::string& groupId, const std::string& name, ImServer::GroupDone done);
  void addMembers(const std::string& groupId, const std::vector<std::string>& who,
                  ImServer::GroupDone done);
  void removeMembers(const std::string& groupId, const std::vector<std::string>& who,
                     ImServer::GroupDone done);
  void leaveGroup(const std::string& groupId, ImServer::Done done);

  // A message of any kind to `target`, a member (kConversationSingle) or a
  // group (kConversationGroup). The message takes its id and time as it goes
  // out: once `done` runs they are the ones the service was given.
  void send(std::shared_ptr<ChatMessage> message, int kind, const std::string& target,
            ImServer::Done done);

  // Runs `action` once logged in; a failed login is its answer.
  void act(std::function<void(ImServer&)> action, ImServer::Done failed);
  // How many times the peer logged in (tests count).
  int logins() const { return logins_; }

 private:
  // Runs `action` once logged in with `done` for its answer; when the
  // service refused the session the action found (one an earlier action had
  // logged in), once more after a fresh login.
  template <class Done>
  void perform(std::function<void(ImServer&, Done)> action, Done done);
  void logIn();
  void loggedIn(const std::optional<ImError>& error);

  struct Waiting {
    std::function<void(ImServer&)> action;
    ImServer::Done failed;
  };
  std::shared_ptr<ImServer> connection_;
  std::string userName_;
  std::string password_;
  bool loggedIn_ = false;
  int logins_ = 0;
  // Actions asked for while the login is under way.
  std::vector<Waiting> waiting_;
};

}  // namespace services
