#pragma once
// A server that stands in for the IM service where a test or the text front
// end acts as it: it carries every call to the server it wraps (the service
// in process, or the IM server over loopback), and answers the device's calls
// as their scripts say (ImCallScripts): a call is refused with any code, held
// until released, or taken up after a delay on the loop's clock; with no
// script it is taken up at once, as the service itself would. It keeps no
// record of the calls: what the app said in one goes to the recorder a test
// installed (ImCallRecorder), and nowhere when none is, as in the app.
//
// A refused call does none of its work, on the service or on the device; a
// held or delayed one does it all when it is taken up.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/im/ImCallScripts.h"
#include "platform/services/im/ImServer.h"

namespace services {

class ScriptedImServer : public ImServer {
 public:
  explicit ScriptedImServer(std::shared_ptr<ImServer> inner);
  ScriptedImServer(const ScriptedImServer&) = delete;
  ScriptedImServer& operator=(const ScriptedImServer&) = delete;

  // The server it carries the calls to.
  ImServer& inner() { return *inner_; }

  // The recorder told of what the app says in its calls (null: none, as in
  // the app).
  void setRecorder(std::shared_ptr<ImCallRecorder> recorder) { recorder_ = std::move(recorder); }
  const std::shared_ptr<ImCallRecorder>& recorder() const { return recorder_; }

  // The service's side (see ImCallScripts).
  void scriptNext(ImCall call, ImCallScript script) {
    scripts_.scriptNext(call, std::move(script));
  }
  void scriptAll(ImCall call, ImCallScript script) { scripts_.scriptAll(call, std::move(script)); }
  void failNext(ImCall call, int code, std::string description = "scripted failure") {
    scripts_.failNext(call, code, std::move(description));
  }
  void holdNext(ImCall call) { scripts_.holdNext(call); }
  void clearScripts() { scripts_.clear(); }
  std::size_t heldCount() const { return scripts_.heldCount(); }
  bool releaseNextHeld() { return scripts_.releaseNext(); }
  void releaseHeld() { scripts_.releaseAll(); }

  void heard(const ImCallRecord& call) override;
  void admit(ImCall call, ImCallAnswer answer) override;

  std::string issuer() const override;
  // Another device's connection: the wrapped server's, without scripts.
  std::shared_ptr<ImServer> another() const override;
  void attach(ImDevice* device) override;
  void detach(ImDevice* device) override;
  void deliverWaiting() override;
  void registerAccount(const std::string& userName, const std::string& password,
                       UserDone done) override;
  void login(const std::string& userName, const std::string& password, UserDone done) override;
  void setPlatformSession(const std::string& token) override;
  void setBackstageSecret(const std::string& secret) override;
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
  std::shared_ptr<ImServer> inner_;
  ImCallScripts scripts_;
  std::shared_ptr<ImCallRecorder> recorder_;
};

}  // namespace services
