#pragma once
// The IM service's side as the text front end (and a test) plays it: other
// members send to the member logged in on this device, into a single
// conversation or a group he is in, and change groups; this device's next
// send is made to fail, or held and released. Whatever carries the service
// (in this process, or a server) installs the backstage that reaches it;
// the front end knows only this interface.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImError.h"

namespace services {

class LocalImClient;

class ImBackstage {
 public:
  virtual ~ImBackstage() = default;

  // The installed backstage: the one installed with install(), else one over
  // the installed IM client when it is a local one on the in-process
  // service; null when there is none.
  static std::shared_ptr<ImBackstage> current();
  // Installs `backstage` for the process (null: back to the default).
  static void install(std::shared_ptr<ImBackstage> backstage);

  // The IM user logged in on this device; empty when nobody is.
  virtual std::string deviceUser() const = 0;
  // The IM user name of a member named by user id ("10002") or mobile
  // number ("13800000002"), or by IM name ("HDQ10002"); empty when no member
  // has that mobile number.
  virtual std::string userNamed(const std::string& member) const = 0;

  // What the service answered: nothing when it was done, else why not. It
  // runs once the service has answered and, where the member logged in here
  // is told (the message is his, or the group change reaches him), once his
  // device holds it, or once a wait for that ended first (`notHeldYet`: the
  // service did it, and this device does not hold it yet); it may run
  // inside the call.
  using Done = std::function<void(const std::optional<ImError>& error, bool notHeldYet)>;
  // The same for a group made: its id when it was.
  using MadeDone = std::function<void(const std::optional<ImError>& error,
                                      const std::string& groupId, bool notHeldYet)>;

  // `from` sends `message` to the member logged in here (`groupId` empty) or
  // into the group `groupId`.
  virtual void send(const std::string& from, const std::string& groupId, ChatMessagePtr message,
                    Done done) = 0;

  // `by` makes a group with the member logged in here, renames one, adds or
  // removes a member, or leaves one.
  virtual void createGroup(const std::string& by, const std::string& name, MadeDone done) = 0;
  virtual void renameGroup(const std::string& by, const std::string& groupId,
                           const std::string& name, Done done) = 0;
  virtual void addMember(const std::string& by, const std::string& groupId, const std::string& who,
                         Done done) = 0;
  virtual void removeMember(const std::string& by, const std::string& groupId,
                            const std::string& who, Done done) = 0;
  virtual void leaveGroup(const std::string& by, const std::string& groupId, Done done) = 0;

  // This device's next send fails with `code`, or is held until released.
  virtual void failNextSend(int code) = 0;
  virtual void holdNextSend() = 0;
  // Lets the held sends go on; how many there were.
  virtual std::size_t releaseHeldSends() = 0;
};

// The backstage of the installed local client (Im::client()) on the
// in-process service. Mobile numbers are looked up in the directory set
// with setDirectory (none: unknown).
class LocalImBackstage : public ImBackstage {
 public:
  using Directory = std::function<std::string(const std::string& mobile)>;
  // Answers the user id ("10002") of the member with a mobile number, or "".
  void setDirectory(Directory directory) { directory_ = std::move(directory); }

  std::string deviceUser() const override;
  std::string userNamed(const std::string& member) const override;
  // The service in process hands a change to the device inside the call:
  // `done` runs before the call returns, with the change held.
  void send(const std::string& from, const std::string& groupId, ChatMessagePtr message,
            Done done) override;
  void createGroup(const std::string& by, const std::string& name, MadeDone done) override;
  void renameGroup(const std::string& by, const std::string& groupId, const std::string& name,
                   Done done) override;
  void addMember(const std::string& by, const std::string& groupId, const std::string& who,
                 Done done) override;
  void removeMember(const std::string& by, const std::string& groupId, const std::string& who,
                    Done done) override;
  void leaveGroup(const std::string& by, const std::string& groupId, Done done) override;
  void failNextSend(int code) override;
  void holdNextSend() override;
  std::size_t releaseHeldSends() override;

 private:
  // The installed client when it is a local one, else null.
  static LocalImClient* client();
  Directory directory_;
};

}  // namespace services
