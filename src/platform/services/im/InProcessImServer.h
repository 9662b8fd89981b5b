#pragma once
// The instant-messaging service reached in process: each call acts on the
// ImService at once, as the member this connection logged in, and answers
// inside the call. Deterministic: tests drive the chat with it, no server.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/imcore/ImService.h"
#include "platform/services/im/ImServer.h"

namespace services {

class InProcessImServer : public ImServer {
 public:
  // The groups one member may own at a service in process whose owner set
  // no limit: the IM server's own figure (the sandbox's default), so that a
  // chat driven in process is refused where one against the server is.
  static constexpr std::size_t kGroupsPerOwner = 100;

  // Gives `service` (a new one when null) kGroupsPerOwner unless it has a
  // limit of groups already.
  explicit InProcessImServer(std::shared_ptr<ImService> service);
  ~InProcessImServer() override;

  ImService& service() { return *service_; }
  const std::shared_ptr<ImService>& sharedService() const { return service_; }

  // The service inside the client (one per app home).
  std::string issuer() const override { return "built-in chat service"; }
  std::shared_ptr<ImServer> another() const override;
  void attach(ImDevice* device) override;
  void detach(ImDevice* device) override;
  void deliverWaiting() override;
  void registerAccount(const std::string& userName, const std::string& password,
                       UserDone done) override;
  void login(const std::string& userName, const std::string& password, UserDone done) override;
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
  // Answers a call that changes a group: the group as the member sees it now.
  void groupAnswer(const std::string& groupId, const std::optional<ImError>& error,
                   const GroupDone& done);
  void loggedIn(const std::string& userName, const UserDone& done);

  std::shared_ptr<ImService> service_;
  ImDevice* device_ = nullptr;
  std::string member_;  // the member logged in through this connection
};

}  // namespace services
