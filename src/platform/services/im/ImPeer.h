#pragma once
// Another member acting at the service from a connection of his own, as his
// second device would (tests and the front end speak for him): he logs in
// with his own credentials, registering first when the service does not know
// him, and then sends or changes groups as himself. The service checks him as
// it checks every device. Keep the peer alive until its answer has come.
#include <memory>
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

 private:
  std::shared_ptr<ImServer> connection_;
  std::string userName_;
  std::string password_;
  bool loggedIn_ = false;
};

}  // namespace services
