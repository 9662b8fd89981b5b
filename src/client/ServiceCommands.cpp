/*
 * Carries out the front end's im, share and sms commands against the platform's services.
 * runServiceCommand picks a handler by command word. im arguments are cut word by word with
 * firstWord, and member ids become IM names through imUserName. With an in-process local IM
 * client, other members' messages and group changes go straight into it or its ImService;
 * otherwise an ImPeer logs in at the server as that member, and its answers reach only the log.
 */
#include "client/ServiceCommands.h"

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/IMAccount.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "platform/services/Im.h"
#include "platform/services/ImPeer.h"
#include "platform/services/ImService.h"
#include "platform/services/LocalImClient.h"
#include "platform/services/MessageComposeViewController.h"
#include "platform/services/Sharing.h"

namespace haldren {

namespace {

// The first word of `text` and the rest after one blank.
std::pair<std::string, std::string> firstWord(const std::string& text) {
  // Splits at the first blank only, so the rest keeps its own blanks: "create 42 Team A" gives
  // "create" and "42 Team A". With no blank, the whole text is the word and the rest is empty.
  auto blank = text.find(' ');
  if (blank == std::string::npos) return {text, {}};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

// A member's IM user name: "HDQ" and the member id, or a name given whole.
std::string imUserName(const std::string& who) {
  // Only a non-empty, all-digit string counts as a member id: "42" becomes "HDQ42", while "HDQ42",
  // "4a" and an empty string come back unchanged.
  bool digits = !who.empty();
  for (unsigned char c : who) digits = digits && std::isdigit(c);
  return digits ? "HDQ" + who : who;
}

// im group create FROM NAME | rename FROM GROUP NAME | add FROM GROUP WHO |
// remove FROM GROUP WHO | leave FROM GROUP: another member changes a group at
// the service; its members hear of it as they would from any member.
ServiceCommandResult runImGroup(services::LocalImClient& local, const std::string& args) {
  static const char* usage =
      "im group needs create FROM NAME, rename FROM GROUP NAME, add FROM GROUP WHO, "
      "remove FROM GROUP WHO or leave FROM GROUP";
  // The arguments are cut three words deep: "add 42 g1 7" gives verb "add", from "42" and what "g1
  // 7". Every verb needs FROM, and only leave may lack what follows it.
  auto [verb, rest] = firstWord(args);
  auto [from, what] = firstWord(rest);
  if (from.empty() || (what.empty() && verb != "leave")) return {false, usage};
  const std::string by = imUserName(from);
  services::ImService& service = local.service();
  if (verb == "create") {
    // ensureAccount is called for the creator before createGroup, which gets the creator and the
    // device's user as members. NAME is the whole remainder, blanks included.
    service.ensureAccount(by);
    services::ChatGroup created;
    auto error = service.createGroup(by, what, {}, {by, local.deviceUser()}, created);
    if (error) return {false, "the group was not made: " + error->description};
    return {true, "group " + created.groupId + " made"};
  }
  // For the other verbs, what splits into the group id and a tail: the new name for rename (blanks
  // kept), or the member for add and remove.
  auto [group, tail] = firstWord(what);
  std::optional<services::ImError> error;
  if (verb == "rename" && !tail.empty()) {
    // Renaming keeps the description the service reports to `by` for this group, or passes an
    // empty one when no group comes back.
    auto current = service.group(group, by);
    error = service.updateGroup(by, group, tail, current ? current->description : "");
  } else if ((verb == "add" || verb == "remove") && !tail.empty()) {
    const std::vector<std::string> who{imUserName(tail)};
    if (verb == "add") service.ensureAccount(who[0]);
    error =
        verb == "add" ? service.addMembers(by, group, who) : service.removeMembers(by, group, who);
  } else if (verb == "leave" && !group.empty() && tail.empty()) {
    error = service.leaveGroup(by, group);
  } else {
    return {false, usage};
  }
  if (error) return {false, "the group did not change: " + error->description};
  return {true, {}};
}

// Another member acting at the IM server from a connection of his own, as his
// own device would: logged in with his IM credentials (made as the account
// code makes them), his account registered first when he has none. The
// answer is written to the log; the member sees its effect arrive.
std::shared_ptr<services::ImPeer> peerFor(services::LocalImClient& local, const std::string& who) {
  // The password comes from the member id, so a leading "HDQ" is dropped: both "42" and "HDQ42"
  // log in as HDQ42 with IMAccount::password("42"). A name without the prefix is used whole.
  const std::string name = imUserName(who);
  const std::string id = name.rfind("HDQ", 0) == 0 ? name.substr(3) : name;
  return std::make_shared<services::ImPeer>(local.server().another(), name,
                                            IMAccount::password(id));
}

services::ImServer::Done logAnswer(std::shared_ptr<services::ImPeer> peer, std::string what) {
  // The callback holds its own shared_ptr to the peer, which keeps the peer alive until the answer
  // comes. It logs a line such as "im: text by HDQ42 done", or " refused: " followed by the
  // error's code and description.
  return [peer, what](const std::optional<services::ImError>& error) {
    sys::Log::write("im: " + what + " by " + peer->userName() +
                    (error ? " refused: " + std::to_string(error->code) + " " + error->description
                           : std::string(" done")));
  };
}

services::ImServer::GroupDone logGroupAnswer(std::shared_ptr<services::ImPeer> peer,
                                             std::string what) {
  // Logs through logAnswer, adding the group's id when one came back: "im: create of group g1 by
  // HDQ42 done".
  return [peer, what](const std::optional<services::ChatGroup>& group,
                      const std::optional<services::ImError>& error) {
    logAnswer(peer, what + (group ? " of group " + group->groupId : std::string()))(error);
  };
}

ServiceCommandResult runImThroughServer(services::LocalImClient& local, const std::string& verb,
                                        const std::string& rest) {
  auto [from, what] = firstWord(rest);
  const std::string me = local.deviceUser();
  if (verb == "group") {
    // For group, rest is cut again from its start, because its first word is the group verb rather
    // than FROM: "create 42 Team" gives "create", "42" and "Team".
    auto [groupVerb, groupRest] = firstWord(rest);
    auto [by, args] = firstWord(groupRest);
    auto [group, tail] = firstWord(args);
    if (by.empty() || (args.empty() && groupVerb != "leave")) {
      return {false,
              "im group needs create FROM NAME, rename FROM GROUP NAME, add FROM GROUP WHO, "
              "remove FROM GROUP WHO or leave FROM GROUP"};
    }
    auto peer = peerFor(local, by);
    if (groupVerb == "create") {
      peer->createGroup(args, {me}, logGroupAnswer(peer, "create"));
    } else if (groupVerb == "rename" && !tail.empty()) {
      peer->updateGroup(group, tail, logGroupAnswer(peer, "rename"));
    } else if (groupVerb == "add" && !tail.empty()) {
      peer->addMembers(group, {imUserName(tail)}, logGroupAnswer(peer, "add"));
    } else if (groupVerb == "remove" && !tail.empty()) {
      peer->removeMembers(group, {imUserName(tail)}, logGroupAnswer(peer, "remove"));
    } else if (groupVerb == "leave" && !group.empty() && tail.empty()) {
      peer->leaveGroup(group, logAnswer(peer, "leave"));
    } else {
      return {false, "im group needs create, rename, add, remove or leave"};
    }
    // The reply only says what was asked; whether the server took the change is written to the log
    // by the callback.
    return {true, "asked the IM server as " + peer->userName()};
  }
  auto peer = peerFor(local, from);
  // runIm has already required FROM and what. Logged in as HDQ42, "receive 42 hi" is refused,
  // because "42" maps to that same name.
  if (peer->userName() == me) return {false, "nobody receives from themselves"};
  if (verb == "receive") {
    peer->sendText(me, what, logAnswer(peer, "text"));
  } else if (verb == "image") {
    std::string bytes;
    // The file is read whole and its bytes are sent as the picture; an unreadable path is refused
    // before any peer call.
    if (!sys::readFile(what, bytes)) return {false, "cannot read " + what};
    peer->sendImage(me, bytes, logAnswer(peer, "picture"));
  } else if (verb == "voice") {
    int seconds = sys::intValue(std::string_view(what));
    // The bounds are inclusive: "1" and "60" pass, while "0" and "61" are refused.
    if (seconds < 1 || seconds > 60) return {false, "a voice lasts 1 to 60 seconds"};
    peer->sendVoice(me, seconds, logAnswer(peer, "voice"));
  } else {
    return {false, "im needs receive, image or voice"};
  }
  return {true, "sent through the IM server as " + peer->userName()};
}

// im send TO TEXT: the member logged in here sends a text to TO through his
// own IM client, as the conversation screen's send does: it goes into his
// history and to TO's device, wherever that runs.
ServiceCommandResult runImSend(services::ImClient& client, const std::string& rest) {
  auto [to, text] = firstWord(rest);
  if (to.empty() || text.empty()) return {false, "im send needs TO TEXT"};
  const std::string partner = imUserName(to);
  // The callback keeps its own copy of the text. The returned reply only says that sending was
  // begun; a missing conversation shows in the log, not in the result.
  client.getConversation(
      services::kConversationSingle, partner,
      [text = text](const std::optional<services::ChatConversation>& conversation,
                    const std::optional<services::ImError>& error) {
        if (!conversation) {
          sys::Log::write("im: no conversation: " + (error ? error->description : std::string()));
          return;
        }
        services::Im::client().sendMessage(conversation->conversationId(),
                                           services::ChatMessage::textMessage(text));
      });
  return {true, "sending to " + partner};
}

// im receive FROM TEXT | im image FROM FILE | im voice FROM SECONDS: another
// member sends to the member logged in here; im group ... changes a group;
// im send TO TEXT: the member here sends.
ServiceCommandResult runIm(const std::string& args) {
  auto [verb, rest] = firstWord(args);
  // send is checked first and needs only a logged-in IM client of any kind; every other verb needs
  // the local client.
  if (verb == "send") {
    if (!services::Im::client().isLoggedIn()) return {false, "nobody is logged in to IM"};
    return runImSend(services::Im::client(), rest);
  }
  auto [from, what] = firstWord(rest);
  // group skips this check because its words lie differently and are checked by its own handlers.
  if (verb != "group" && (from.empty() || what.empty())) {
    return {false, "im needs receive FROM TEXT, image FROM FILE or voice FROM SECONDS"};
  }
  auto* local = dynamic_cast<services::LocalImClient*>(&services::Im::client());
  if (!local) return {false, "the IM client here takes nothing from the front end"};
  if (!local->isLoggedIn()) return {false, "nobody is logged in to IM"};
  // Out of process, the in-process ImService is not touched: the other member acts through his own
  // connection to the server.
  if (!local->inProcess()) return runImThroughServer(*local, verb, rest);
  if (verb == "group") return runImGroup(*local, rest);
  const std::string sender = imUserName(from);
  bool sent = false;
  if (verb == "receive") {
    sent = local->receiveText(sender, what);
  } else if (verb == "image") {
    std::string bytes;
    if (!sys::readFile(what, bytes)) return {false, "cannot read " + what};
    sent = local->receiveImage(sender, bytes);
  } else if (verb == "voice") {
    int seconds = sys::intValue(std::string_view(what));
    if (seconds < 1 || seconds > 60) return {false, "a voice lasts 1 to 60 seconds"};
    sent = local->receiveVoice(sender, seconds);
  } else {
    return {false, "im needs receive, image or voice"};
  }
  // A false from receiveText, receiveImage or receiveVoice ends up here, naming the sender.
  if (!sent) return {false, sender + " cannot send to the member logged in"};
  return {true, {}};
}

services::LocalSharingClient* localSharing() {
  // Null when the sharing client is not the local one, so share and the panel printout act only on
  // that client.
  return dynamic_cast<services::LocalSharingClient*>(&services::Sharing::client());
}

// share PLATFORM | share cancel: the member's choice on the open share panel.
ServiceCommandResult runShare(const std::string& args) {
  auto* sharing = localSharing();
  if (!sharing || !sharing->openPanel()) return {false, "no share panel is open"};
  if (args == "cancel") {
    sharing->cancelPanel();
    return {true, {}};
  }
  // Any word other than cancel names a platform. An unknown name and a platform the panel does not
  // offer get the same refusal.
  const auto platform = services::sharePlatformNamed(args);
  if (!platform || !sharing->pickPlatform(*platform)) {
    return {false, "the share panel offers no \"" + args + "\""};
  }
  // After a successful pick, the last entry of sent() is printed, such as [shared to P] "hi"
  // picture "a.png", with " link " and the url added only when there is one.
  const auto& sent = sharing->sent().back();
  std::string line = std::string("[shared to ") + services::sharePlatformName(sent.platform) +
                     "] \"" + sent.data.text + "\" picture \"" + sent.data.imageName + "\"";
  if (!sent.data.url.empty()) line += " link " + sent.data.url;
  return {true, line};
}

}  // namespace

std::optional<ServiceCommandResult> runServiceCommand(const std::string& command,
                                                      const std::string& args) {
  // Only im, share and sms are handled; any other command gives no result at all rather than a
  // refusal.
  if (command == "im") return runIm(args);
  if (command == "share") return runShare(args);
  if (command != "sms") return std::nullopt;
  using services::MessageComposeResult;
  std::optional<MessageComposeResult> result;
  // The argument must match one of three words exactly; anything else, an empty argument included,
  // is refused.
  if (args == "send") result = MessageComposeResult::Sent;
  if (args == "cancel") result = MessageComposeResult::Cancelled;
  if (args == "fail") result = MessageComposeResult::Failed;
  if (!result) return ServiceCommandResult{false, "sms needs send, cancel or fail"};
  std::string why;
  // When answerShowing returns false, the text it put in `why` is passed back as the refusal.
  if (!services::MessageComposeViewController::answerShowing(*result, &why)) {
    return ServiceCommandResult{false, why};
  }
  return ServiceCommandResult{true, {}};
}

std::string serviceCommandsHelp() {
  return "  sms send|cancel|fail answer the open SMS composer\n"
         "  im receive FROM TEXT  member FROM (an id or an IM name) sends a text\n"
         "  im image FROM FILE    ... a picture file\n"
         "  im voice FROM SECONDS ... a voice of 1 to 60 seconds\n"
         "  im group create FROM NAME | rename FROM GROUP NAME | add FROM GROUP WHO |\n"
         "      remove FROM GROUP WHO | leave FROM GROUP   member FROM changes a group\n"
         "  share PLATFORM|cancel pick a platform on the open share panel, or close it\n";
}

std::string renderServicePanels() {
  // Empty when the sharing client is not the local one or no panel is open. Otherwise it is one
  // line, such as [share panel] "hi" picture "a.png" platforms: [A] [B].
  auto* sharing = localSharing();
  const services::SharePanel* panel = sharing ? sharing->openPanel() : nullptr;
  if (!panel) return {};
  std::string line =
      "[share panel] \"" + panel->text + "\" picture \"" + panel->imageName + "\" platforms:";
  for (auto platform : panel->platforms) {
    line += std::string(" [") + services::sharePlatformName(platform) + "]";
  }
  return line + "\n";
}

}  // namespace haldren
