// The IM verbs: other members acting at the IM service towards the member
// logged in here, and the service refusing or holding this device's sends.
// They reach the service through its backstage (ImBackstage), whatever
// carries it.
#include <optional>
#include <string>
#include <vector>

#include "client/Verb.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Value.h"
#include "platform/services/Audio.h"
#include "platform/services/ImBackstage.h"

namespace haldren {

namespace {

constexpr const char* kUsage =
    "im needs receive FROM TEXT, image FROM FILE, voice FROM SECONDS (each may end in GROUP), "
    "group ..., fail [CODE], hold or release";

// A picture file as the phone's photo library holds them: PNG, JPEG or GIF.
bool isPicture(const std::string& bytes) {
  return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("\xFF\xD8\xFF") ||
         bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
}

// The sender named by user id, mobile number or IM name; empty (and said)
// when no member has that number.
std::string sender(VerbCall& call, services::ImBackstage& backstage, const std::string& who) {
  const std::string name = backstage.userNamed(who);
  if (name.empty()) call.say("no member has the mobile number " + who);
  return name;
}

// im receive|image|voice FROM WHAT [in GROUP]
void receive(VerbCall& call, services::ImBackstage& backstage) {
  auto args = call.args();
  std::string groupId;
  if (args.size() == 5 && args[3] == "in") {
    groupId = args[4];
    args.resize(3);
  }
  const std::string& verb = args[0];
  if (args.size() != 3) {
    call.say(std::string(args.size() > 3 ? "too many arguments" : "missing argument") + ": im " +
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
      call.say("cannot read " + what);
      return;
    }
    if (!isPicture(bytes)) {
      call.say(what + " is not a picture (PNG, JPEG or GIF)");
      return;
    }
    message = services::ChatMessage::imageMessage(bytes);
  } else {
    const int seconds = sys::intValue(std::string_view(what));
    if (seconds < 1 || seconds > 60) {
      call.say("a voice lasts 1 to 60 seconds");
      return;
    }
    message = services::ChatMessage::voiceMessage(services::silentWav(seconds), seconds);
  }
  const std::string from = sender(call, backstage, args[1]);
  if (from.empty()) return;
  if (auto error = backstage.send(from, groupId, message)) {
    call.say(from + " cannot send " +
             (groupId.empty() ? "to the member logged in" : "into " + groupId) + ": " +
             error->description + " (" + std::to_string(error->code) + ")");
    return;
  }
  call.acted();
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
    call.say(usage);
    return;
  }
  const std::string by = sender(call, backstage, call.arg(2));
  if (by.empty()) return;
  if (verb == "create" && count == 4) {
    std::string groupId;
    if (auto error = backstage.createGroup(by, call.arg(3), &groupId)) {
      call.say("the group was not made: " + error->description);
      return;
    }
    call.say("group " + groupId + " made");
    call.acted();
    return;
  }
  const std::string groupId = call.arg(3), tail = call.arg(4);
  std::optional<services::ImError> error;
  if (verb == "rename" && count == 5) {
    error = backstage.renameGroup(by, groupId, tail);
  } else if ((verb == "add" || verb == "remove") && count == 5) {
    const std::string who = sender(call, backstage, tail);
    if (who.empty()) return;
    error = verb == "add" ? backstage.addMember(by, groupId, who)
                          : backstage.removeMember(by, groupId, who);
  } else if (verb == "leave" && count == 4) {
    error = backstage.leaveGroup(by, groupId);
  } else {
    call.say(usage);
    return;
  }
  if (error) {
    call.say("the group did not change: " + error->description);
    return;
  }
  call.acted();
}

void im(VerbCall& call) {
  const std::string verb = call.arg(0);
  auto backstage = services::ImBackstage::current();
  if (!backstage) {
    call.say("the IM service here takes nothing from the front end");
    return;
  }
  if (verb == "fail" || verb == "hold" || verb == "release") {
    if (call.args().size() > (verb == "fail" ? 2u : 1u)) {
      call.say(kUsage);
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
    call.say("nobody is logged in to IM");
    return;
  }
  if (verb == "group") {
    group(call, *backstage);
  } else if (verb == "receive" || verb == "image" || verb == "voice") {
    receive(call, *backstage);
  } else {
    call.say(kUsage);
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
                {"im fail [CODE]", "the next message sent fails (860015 unless CODE)"},
                {"im hold", "the next message sent waits at the service ..."},
                {"im release", "... until this"}},
       .overAlert = true,
       .run = im},
  };
}

}  // namespace haldren
