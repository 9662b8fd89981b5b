// The IM verbs: other members acting at the IM service towards the member
// logged in here, and the service refusing or holding this device's sends.
// They reach the service through its backstage (ImBackstage), whatever
// carries it.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/IMAccount.h"
#include "account/IMUserName.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/list/ORVOConversationListCell.h"
#include "client/Verb.h"
#include "platform/foundation/Activity.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/images/PictureKind.h"
#include "platform/services/Audio.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/ImBackstage.h"
#include "platform/services/im/ImPeer.h"
#include "platform/services/im/LocalImClient.h"

namespace haldren {

namespace {

// The run's secret, the one that opens the sandbox's phones too.
constexpr const char* kBackstageSecretVariable = "HALDREN_SMS_INBOX_SECRET";

// The longest a verb waits for this device to hold what the server took for
// it. The device hears of it through its poll, which the server answers at
// once: this only bounds a device that stopped hearing. A replay waits this
// long, since its next line counts on it; a terminal no longer than it waits
// for any action's answers (VerbCall::answerWait).
constexpr double kDeviceHoldsWithin = 30;

// What a verb says when the server took what it asked for and this device
// does not hold it yet: done, so the member must not ask for it again.
constexpr const char* kNotHeldYet =
    "the IM server took it, but this phone does not hold it yet (show prints it once it has "
    "come)";

// Waits until this device holds something the server took for its member
// (`holds` turns true): checked at once, then at each change the IM client
// reports (a message filed, a group changed), until `deadline`; `done`
// hears whether it held it.
class DeviceHolds : public services::ImListener {
 public:
  using Clock = std::chrono::steady_clock;
  using Done = std::function<void(bool held)>;

  static void await(std::function<bool()> holds, Clock::time_point deadline, Done done) {
    if (holds()) return done(true);
    const std::chrono::duration<double> left = deadline - Clock::now();
    if (left.count() <= 0) return done(false);
    auto waiting = std::make_shared<DeviceHolds>(std::move(holds), std::move(done));
    auto& client = services::Im::client();
    client.addDelegate(std::static_pointer_cast<services::ImListener>(waiting));
    // The guard belongs to no action: the verb's own end is what is waited
    // for.
    sys::Activity::Scope outside(nullptr);
    waiting->guard_ =
        sys::RunLoop::main().afterRealTime(left.count(), [waiting] { waiting->end(false); });
    // Kept alive by the guard until it ends.
  }

  DeviceHolds(std::function<bool()> holds, Done done)
      : holds_(std::move(holds)), done_(std::move(done)) {}

  void onConversationChanged() override { check(); }
  void onGroupChanged(const services::ChatGroup&) override { check(); }

 private:
  void check() {
    if (!ended_ && holds_()) end(true);
  }
  void end(bool held) {
    if (ended_) return;
    ended_ = true;
    guard_.cancel();
    guard_ = {};  // the guard's task holds this waiter: no cycle is left
    services::Im::client().removeDelegate(this);
    auto done = std::move(done_);
    done(held);
  }

  std::function<bool()> holds_;
  Done done_;
  sys::TimerHandle guard_;
  bool ended_ = false;
};

// The sessions the verbs speak in: one for each member they speak for, kept
// while the client keeps its server. The IM server keeps a few sessions of a
// name, and a login past them ends the name's oldest: a verb that logged in
// afresh each time would end the phone's own session after a few verbs for
// the member logged in here, and another member's phone's after a few for
// him.
class SpokenFor {
 public:
  // The member `name`'s connection on the server `local` reaches, made (and
  // handed the run's secret) on first use.
  static std::shared_ptr<services::ImPeer> peer(services::LocalImClient& local,
                                                const std::string& name) {
    auto& kept = instance();
    if (kept.server_ != &local.server()) {
      kept.peers_.clear();
      kept.server_ = &local.server();
    }
    auto& peer = kept.peers_[name];
    if (!peer) peer = make(local, name);
    return peer;
  }
  static void forget() { instance() = SpokenFor{}; }

 private:
  static SpokenFor& instance() {
    static SpokenFor kept;
    return kept;
  }
  static std::shared_ptr<services::ImPeer> make(services::LocalImClient& local,
                                                const std::string& name) {
    const auto memberId = IMUserName::memberIdOf(name);
    const std::string id = memberId ? std::to_string(*memberId) : name;
    // The server opens a member's account only with his platform session, or
    // with the secret of the run that started it, which this run was handed.
    auto connection = local.server().another();
    if (const char* secret = std::getenv(kBackstageSecretVariable)) {
      connection->setBackstageSecret(secret);
    }
    return std::make_shared<services::ImPeer>(std::move(connection), name, IMAccount::password(id));
  }
  // The server the connections were made on (compared, never followed).
  const services::ImServer* server_ = nullptr;
  std::map<std::string, std::shared_ptr<services::ImPeer>> peers_;
};

const sys::ResetRegistration spokenForReset("IM verbs' sessions", sys::ResetStage::services,
                                            [] { SpokenFor::forget(); });

bool hasMember(const std::vector<services::ChatUser>& members, const std::string& userName) {
  return std::any_of(members.begin(), members.end(),
                     [&](const services::ChatUser& user) { return user.userName == userName; });
}

// The group as this device keeps it, if it keeps it.
std::optional<services::ChatGroup> groupHere(const std::string& groupId) {
  auto conversation = services::Im::client().conversation(
      services::conversationIdOf(services::kConversationGroup, groupId));
  if (!conversation) return std::nullopt;
  return conversation->targetGroup;
}

// Whether this device keeps the group by the name and members the server
// answered.
bool deviceSees(const services::ChatGroup& group) {
  auto here = groupHere(group.groupId);
  if (!here || here->name != group.name || here->members.size() != group.members.size())
    return false;
  for (const auto& member : group.members)
    if (!hasMember(here->members, member.userName)) return false;
  return true;
}

// The backstage of a client on the IM server: another member acts from a
// connection of his own, as his own device would, logged in with the IM
// credentials the account code makes for him (registered first when he has
// none), in the one session the verbs keep for him (SpokenFor). The server's
// answer ends the call; where the member here is told, so does his device
// holding what the server took, or `deadline` passing first.
class ServerBackstage : public services::ImBackstage {
 public:
  ServerBackstage(services::LocalImClient& local, DeviceHolds::Clock::time_point deadline)
      : local_(local), deadline_(deadline) {}

  std::string deviceUser() const override { return local_.deviceUser(); }
  std::string userNamed(const std::string& member) const override {
    return services::LocalImBackstage().userNamed(member);
  }
  void send(const std::string& from, const std::string& groupId, services::ChatMessagePtr message,
            Done done) override {
    done = awaitingArrivals(std::move(done));
    auto peer = SpokenFor::peer(local_, from);
    const int kind = groupId.empty() ? services::kConversationSingle : services::kConversationGroup;
    // The conversation the message is filed in on this device.
    const std::string conversationId =
        services::conversationIdOf(kind, groupId.empty() ? from : groupId);
    peer->send(message, kind, groupId.empty() ? local_.deviceUser() : groupId,
               answered(peer, "message",
                        [conversationId, message, done, deadline = deadline_](auto error) {
                          if (error) return done(error, false);
                          DeviceHolds::await(
                              [conversationId, id = message->messageId] {
                                return services::Im::client().messageById(conversationId, id) !=
                                       nullptr;
                              },
                              deadline, [done](bool held) { done(std::nullopt, !held); });
                        }));
  }
  void createGroup(const std::string& by, const std::string& name, MadeDone done) override {
    done = awaitingArrivals(std::move(done));
    auto peer = SpokenFor::peer(local_, by);
    peer->createGroup(
        name, {local_.deviceUser()},
        groupAnswered(peer, "create", [done, deadline = deadline_](auto group, auto error) {
          if (error) return done(error, {}, false);
          DeviceHolds::await(
              [group = *group] { return deviceSees(group); }, deadline,
              [done, id = group->groupId](bool held) { done(std::nullopt, id, !held); });
        }));
  }
  void renameGroup(const std::string& by, const std::string& groupId, const std::string& name,
                   Done done) override {
    done = awaitingArrivals(std::move(done));
    auto peer = SpokenFor::peer(local_, by);
    peer->updateGroup(groupId, name, changed(peer, "rename", {}, done));
  }
  void addMember(const std::string& by, const std::string& groupId, const std::string& who,
                 Done done) override {
    done = awaitingArrivals(std::move(done));
    auto peer = SpokenFor::peer(local_, by);
    peer->addMembers(groupId, {who}, changed(peer, "add", {}, done));
  }
  void removeMember(const std::string& by, const std::string& groupId, const std::string& who,
                    Done done) override {
    done = awaitingArrivals(std::move(done));
    auto peer = SpokenFor::peer(local_, by);
    peer->removeMembers(groupId, {who}, changed(peer, "remove", who, done));
  }
  void leaveGroup(const std::string& by, const std::string& groupId, Done done) override {
    done = awaitingArrivals(std::move(done));
    auto peer = SpokenFor::peer(local_, by);
    // Told when he is in the group as his device keeps it; he then holds
    // the group without the one who left (or ended, when he owned it).
    auto here = groupHere(groupId);
    const bool told = here && hasMember(here->members, local_.deviceUser());
    peer->leaveGroup(
        groupId,
        answered(peer, "leave", [told, groupId, by, done, deadline = deadline_](auto error) {
          if (error || !told) return done(error, false);
          DeviceHolds::await(
              [groupId, by] {
                auto seen = groupHere(groupId);
                return seen && !hasMember(seen->members, by);
              },
              deadline, [done](bool held) { done(std::nullopt, !held); });
        }));
  }
  void failNextSend(int code) override {
    if (auto* scripted = services::Im::scripted())
      scripted->failNext(services::ImCall::SendMessage, code, "the service refused the message");
  }
  void holdNextSend() override {
    if (auto* scripted = services::Im::scripted())
      scripted->holdNext(services::ImCall::SendMessage);
  }
  std::size_t releaseHeldSends() override {
    auto* scripted = services::Im::scripted();
    if (!scripted) return 0;
    const std::size_t held = scripted->heldCount();
    scripted->releaseHeld();
    return held;
  }

 private:
  // Until the verb ends, what reaches this phone from the server is the
  // verb's work (the phone's long poll is no action's): the verb then ends
  // once the phone has shown what it holds (a row, its picture), not only
  // once its history holds it.
  template <typename Callback>
  static Callback awaitingArrivals(Callback done) {
    auto action = sys::Activity::current();
    sys::Activity::awaitArrivals(action);
    return [action, done](const auto&... outcome) {
      sys::Activity::endAwaitingArrivals(action.get());
      done(outcome...);
    };
  }
  // The server's answer, written to the log, then handed to `then`; the
  // peer lives until it has come.
  static services::ImServer::Done answered(std::shared_ptr<services::ImPeer> peer, std::string what,
                                           services::ImServer::Done then) {
    return [peer, what, then](const std::optional<services::ImError>& error) {
      sys::Log::write("im: " + what + " by " + peer->userName() +
                      (error ? " refused: " + std::to_string(error->code) + " " + error->description
                             : std::string(" done")));
      then(error);
    };
  }
  static services::ImServer::GroupDone groupAnswered(std::shared_ptr<services::ImPeer> peer,
                                                     std::string what,
                                                     services::ImServer::GroupDone then) {
    return [peer, what, then](const std::optional<services::ChatGroup>& group,
                              const std::optional<services::ImError>& error) {
      answered(peer, what + (group ? " of group " + group->groupId : std::string()),
               [](const std::optional<services::ImError>&) {})(error);
      if (!error && !group) {
        return then(std::nullopt, services::ImError{services::kImErrorServerInternal,
                                                    "the IM server's answer holds no group"});
      }
      then(group, error);
    };
  }
  // A change of a group: done once the server answered and, when the member
  // here is told (in the group as it is now, or the one removed), his device
  // keeps the group as the server answered it.
  services::ImServer::GroupDone changed(std::shared_ptr<services::ImPeer> peer, std::string what,
                                        std::string removed, Done done) {
    const std::string me = local_.deviceUser();
    return groupAnswered(std::move(peer), std::move(what),
                         [me, removed, done, deadline = deadline_](auto group, auto error) {
                           if (error) return done(error, false);
                           const bool told = hasMember(group->members, me) || removed == me;
                           if (!told) return done(std::nullopt, false);
                           DeviceHolds::await([group = *group] { return deviceSees(group); },
                                              deadline,
                                              [done](bool held) { done(std::nullopt, !held); });
                         });
  }

  services::LocalImClient& local_;
  DeviceHolds::Clock::time_point deadline_;
};

// The backstage of the IM service the client talks to, for a verb that
// waits for this device at most until `deadline`.
std::shared_ptr<services::ImBackstage> backstageHere(DeviceHolds::Clock::time_point deadline) {
  auto* local = dynamic_cast<services::LocalImClient*>(&services::Im::client());
  if (local && !local->inProcess()) return std::make_shared<ServerBackstage>(*local, deadline);
  return services::ImBackstage::current();
}

// Why the service did not do what a verb asked: " (its description, its
// code)".
std::string because(const std::optional<services::ImError>& error) {
  return error ? " (" + error->description + ", " + std::to_string(error->code) + ")"
               : std::string();
}

// The end of a verb that waits for the service's answer (VerbCall::later):
// it acted when the service did it, else it missed with `refused` and the
// reason. What it says when done is `said()` (nothing when empty); when the
// service did it but this phone does not hold it yet, it says so after
// `took()` (what the service did), so that the member does not ask for it
// again. Always in a later turn, even for a service that answers inside the
// call.
services::ImBackstage::Done answerEnds(VerbCall& call, std::string refused,
                                       std::function<std::string()> took,
                                       std::function<std::string()> said = {}) {
  return [finish = call.later(), refused = std::move(refused), took = std::move(took),
          said = std::move(said)](const std::optional<services::ImError>& error, bool notHeldYet) {
    sys::RunLoop::main().post([finish, refused, took, said, error, notHeldYet] {
      finish([&](VerbCall& done) {
        if (error) {
          done.miss(refused + because(error));
          return;
        }
        if (notHeldYet) {
          done.say(took() + "; " + kNotHeldYet);
        } else if (const std::string text = said ? said() : std::string(); !text.empty()) {
          done.say(text);
        }
        done.acted();
      });
    });
  };
}

// im send TO TEXT: the member logged in here sends a text to TO through his
// own IM client, as the conversation screen's send does: it goes into his
// history and to TO's device, wherever that runs. The verb ends once the
// service has answered whether TO can be written to: a partner it does not
// know (no IM account) gets nothing, and the verb misses, saying why.
void sendAsMember(VerbCall& call) {
  if (call.args().size() != 3) {
    call.miss("im send needs TO TEXT (quote a text with blanks: \"...\")");
    return;
  }
  auto& client = services::Im::client();
  if (!client.isLoggedIn()) {
    call.miss("nobody is logged in to IM");
    return;
  }
  const std::string partner = services::LocalImBackstage().userNamed(call.arg(1));
  client.getConversation(
      services::kConversationSingle, partner,
      [partner, text = call.arg(2), finish = call.later()](
          const std::optional<services::ChatConversation>& conversation,
          const std::optional<services::ImError>& error) {
        finish([&](VerbCall& done) {
          if (!conversation) {
            const bool unknown =
                error && (error->code == services::kImErrorUnknownUser ||
                          error->code == services::kImErrorInvalidConversationUser);
            done.miss(
                "nothing sent: " +
                (unknown ? partner + " has no IM account" : "no conversation with " + partner) +
                because(error));
            return;
          }
          services::Im::client().sendMessage(conversation->conversationId(),
                                             services::ChatMessage::textMessage(text));
          done.say("sending to " + partner);
          done.acted();
        });
      });
}

constexpr const char* kUsage =
    "im needs receive FROM TEXT, image FROM FILE, voice FROM SECONDS (each may end in GROUP), "
    "group ..., fail [CODE], hold or release";

// A picture file as the phone's photo library holds them: PNG, JPEG or GIF.
bool isPicture(const std::string& bytes) {
  return images::pictureKind(bytes) != images::PictureKind::None;
}

// The sender named by user id, mobile number or IM name; empty (and said)
// when no member has that number.
std::string sender(VerbCall& call, services::ImBackstage& backstage, const std::string& who) {
  const std::string name = backstage.userNamed(who);
  if (name.empty()) call.miss("no member has the mobile number " + who);
  return name;
}

// The names a group goes by on the screens: the title of its row in the
// conversation list, and the conversation's own title, its name ("群聊"
// for a group without one) with its member count ("群聊(3)") or without.
std::vector<std::string> shownGroupNames(const services::ChatConversation& conversation) {
  std::vector<std::string> names = {ORVOConversationListCell::displayTitle(conversation)};
  if (const auto& group = conversation.targetGroup) {
    names.push_back(ORVOConversationViewController::groupTitleName(*group));
    names.push_back(ORVOConversationViewController::groupTitle(*group));
  }
  std::erase(names, std::string());
  return names;
}

// The group of the member logged in that `named` names: its id, or a name
// it goes by on the screens (shownGroupNames). Empty, and said with his
// groups, when none or several match.
std::string groupNamed(VerbCall& call, const std::string& named) {
  struct Known {
    std::string id;
    std::vector<std::string> names;
  };
  std::vector<Known> groups;
  for (const auto& conversation : services::Im::client().conversations()) {
    if (!conversation.isGroup()) continue;
    if (conversation.targetId == named) return named;
    groups.push_back({conversation.targetId, shownGroupNames(conversation)});
  }
  std::vector<std::string> matching;
  for (const auto& group : groups) {
    if (std::find(group.names.begin(), group.names.end(), named) != group.names.end())
      matching.push_back(group.id);
  }
  if (matching.size() == 1) return matching.front();
  std::string listed;
  for (const auto& group : groups) {
    listed += (listed.empty() ? "" : ", ") +
              (group.names.empty() ? group.id : group.names.front()) + " (" + group.id + ")";
  }
  call.miss((matching.empty() ? "no group of the member logged in is \"" + named + "\""
                              : "several groups are called \"" + named + "\": name one by its id") +
            (groups.empty() ? std::string("; he is in none") : "; his groups: " + listed));
  return {};
}

// im receive|image|voice FROM WHAT [in GROUP]
void receive(VerbCall& call, services::ImBackstage& backstage) {
  auto args = call.args();
  std::string groupId;
  if (args.size() == 5 && args[3] == "in") {
    groupId = groupNamed(call, args[4]);
    if (groupId.empty()) return;
    args.resize(3);
  }
  const std::string& verb = args[0];
  if (args.size() != 3) {
    call.miss(std::string(args.size() > 3 ? "too many arguments" : "missing argument") + ": im " +
              verb + " FROM " +
              (verb == "voice"   ? "SECONDS"
               : verb == "image" ? "FILE"
                                 : "TEXT") +
              " [in GROUP] (quote a text with blanks: \"...\")");
    return;
  }
  const std::string& what = args[2];
  services::ChatMessagePtr message;
  if (verb == "receive") {
    message = services::ChatMessage::textMessage(what);
  } else if (verb == "image") {
    std::string bytes;
    if (!sys::readFile(what, bytes)) {
      call.miss("cannot read " + what);
      return;
    }
    if (!isPicture(bytes)) {
      call.miss(what + " is not a picture (PNG, JPEG or GIF)");
      return;
    }
    message = services::ChatMessage::imageMessage(bytes);
  } else {
    const int seconds = sys::intValue(std::string_view(what));
    if (seconds < 1 || seconds > 60) {
      call.miss("a voice lasts 1 to 60 seconds");
      return;
    }
    message = services::ChatMessage::voiceMessage(services::silentWav(seconds), seconds);
  }
  const std::string from = sender(call, backstage, args[1]);
  if (from.empty()) return;
  const std::string to =
      groupId.empty() ? std::string("to the member logged in") : "into " + groupId;
  backstage.send(from, groupId, message,
                 answerEnds(call, "nothing sent: " + from + " cannot send " + to,
                            [from, to] { return "sent: " + from + " " + to; }));
}

// im group create FROM NAME | rename FROM GROUP NAME | add FROM GROUP WHO |
// remove FROM GROUP WHO | leave FROM GROUP: another member changes a group at
// the service; its members hear of it as they would from any member.
void group(VerbCall& call, services::ImBackstage& backstage) {
  static const char* usage =
      "im group needs create FROM NAME, rename FROM GROUP NAME, add FROM GROUP WHO, "
      "remove FROM GROUP WHO or leave FROM GROUP";
  const std::string verb = call.arg(1);
  const std::size_t count = call.args().size();
  if (call.arg(2).empty()) {
    call.miss(usage);
    return;
  }
  const std::string by = sender(call, backstage, call.arg(2));
  if (by.empty()) return;
  if (verb == "create" && count == 4) {
    auto made = std::make_shared<std::string>();
    const auto said = [made] { return "group " + *made + " made"; };
    auto finish = answerEnds(call, "the group was not made", said, said);
    backstage.createGroup(by, call.arg(3),
                          [made, finish](const std::optional<services::ImError>& error,
                                         const std::string& groupId, bool notHeldYet) {
                            *made = groupId;
                            finish(error, notHeldYet);
                          });
    return;
  }
  const std::string groupId = call.arg(3), tail = call.arg(4);
  const bool renames = verb == "rename" && count == 5;
  const bool changesMember = (verb == "add" || verb == "remove") && count == 5;
  const bool leaves = verb == "leave" && count == 4;
  if (!renames && !changesMember && !leaves) {
    call.miss(usage);
    return;
  }
  const std::string who = changesMember ? sender(call, backstage, tail) : std::string();
  if (changesMember && who.empty()) return;
  auto finish =
      answerEnds(call, "the group did not change", [] { return std::string("the group changed"); });
  if (renames) {
    backstage.renameGroup(by, groupId, tail, finish);
  } else if (verb == "add") {
    backstage.addMember(by, groupId, who, finish);
  } else if (verb == "remove") {
    backstage.removeMember(by, groupId, who, finish);
  } else {
    backstage.leaveGroup(by, groupId, finish);
  }
}

void im(VerbCall& call) {
  const std::string verb = call.arg(0);
  if (verb == "send") {
    sendAsMember(call);
    return;
  }
  // The phone is waited for no longer than the front end waits for any
  // action's answers (five seconds at a terminal), and at most
  // kDeviceHoldsWithin (a replay, whose next line counts on it).
  const double holdWait = std::min(call.answerWait(), kDeviceHoldsWithin);
  auto backstage = backstageHere(DeviceHolds::Clock::now() +
                                 std::chrono::duration_cast<DeviceHolds::Clock::duration>(
                                     std::chrono::duration<double>(holdWait)));
  if (!backstage) {
    call.miss("the IM service here takes nothing from the front end");
    return;
  }
  if (verb == "fail" || verb == "hold" || verb == "release") {
    if (call.args().size() > (verb == "fail" ? 2u : 1u)) {
      call.miss(kUsage);
      return;
    }
    if (verb == "fail") {
      const std::string code = call.arg(1);
      const int value = code.empty() ? 860015 : sys::intValue(std::string_view(code));
      backstage->failNextSend(value);
      call.say("the next send fails with " + std::to_string(value));
    } else if (verb == "hold") {
      backstage->holdNextSend();
      call.say("the next send is held until im release");
    } else {
      const std::size_t released = backstage->releaseHeldSends();
      call.say(released == 0 ? "nothing is held" : std::to_string(released) + " released");
      if (released > 0) call.acted();
    }
    return;
  }
  if (backstage->deviceUser().empty()) {
    call.miss("nobody is logged in to IM");
    return;
  }
  if (verb == "group") {
    group(call, *backstage);
  } else if (verb == "receive" || verb == "image" || verb == "voice") {
    receive(call, *backstage);
  } else {
    call.miss(kUsage);
  }
}

}  // namespace

std::vector<Verb> imVerbs() {
  return {
      {.name = "im",
       .least = 1,
       .most = 5,
       .usage = "im receive|image|voice|group|fail|hold|release ...",
       .help = {{"im receive FROM TEXT",
                 "member FROM (a user id, a mobile number or an IM name)\n"
                 "sends a text to the member logged in"},
                {"im image FROM FILE", "... a picture file (PNG, JPEG or GIF)"},
                {"im voice FROM SECONDS", "... a voice of 1 to 60 seconds"},
                {"im receive FROM TEXT in GROUP", "... into a group (image and voice too)"},
                {"im group create FROM NAME | rename FROM GROUP NAME | add FROM GROUP WHO |\n"
                 "    remove FROM GROUP WHO | leave FROM GROUP",
                 "member FROM changes a group"},
                {"im send TO TEXT", "the member logged in here sends TO a text"},
                {"im fail [CODE]", "the next message sent fails (860015 unless CODE)"},
                {"im hold", "the next message sent waits at the service ..."},
                {"im release", "... until this"}},
       .overAlert = true,
       .run = im},
  };
}

}  // namespace haldren
