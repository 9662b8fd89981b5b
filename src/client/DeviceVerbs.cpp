// The device's verbs: the member's answer to the microphone permission, the
// phone held to the ear and taken away, and the pasteboard.
#include "client/ArgumentRule.h"
#include "client/Verb.h"
#include "platform/services/Audio.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/ui/text/MenuController.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {

void microphone(VerbCall& call) {
  const std::string answer = call.arg(0);
  // Any answer other than these two is refused before the audio session is touched.
  if (answer != "allow" && answer != "deny") {
    call.miss("mic needs allow or deny");
    return;
  }
  auto& session = services::AudioSession::shared();
  // The pending count is read before the answer is given, so the note below reflects what was
  // waiting when the answer came.
  const bool asked = session.pendingPermissionRequests() > 0;
  session.answerRecordPermission(answer == "allow");
  // With nothing pending, the answer is still given and the verb still counts as acted; the note
  // is only information.
  if (!asked) call.say("nothing asked for the microphone; later asks get this answer");
  call.acted();
}

void proximity(VerbCall& call) {
  const std::string state = call.arg(0);
  if (state != "near" && state != "far") {
    call.miss("proximity needs near (held to the ear) or far");
    return;
  }
  auto& device = ui::Device::current();
  // Monitoring being off only adds a note; the state is set anyway.
  if (!device.isProximityMonitoringEnabled()) call.say("(the app does not watch the sensor now)");
  device.setProximityState(state == "near" ? ui::ProximityState::Near : ui::ProximityState::Far);
  call.acted();
}

// pasteboard text TEXT | picture N | clear
void pasteboard(VerbCall& call) {
  auto& board = ui::Pasteboard::general();
  const std::string what = call.arg(0);
  // Each branch checks both the subcommand and the argument count, so "clear x" or a lone "text"
  // falls through to the usage miss.
  if (what == "clear" && call.args().size() == 1) {
    board.clear();
  } else if (what == "text" && call.args().size() == 2) {
    board.setString(call.arg(1));
  } else if (what == "picture" && call.args().size() == 2) {
    auto& library = services::PhotoLibrary::client();
    const auto assets = library.fetchAssets();
    // N counts from 1 in the order fetchAssets returns. With three assets, "picture 3" takes
    // assets[2], while "0", "4" and "2x" are refused. With an empty library every N is refused,
    // and the message reads "from 1 to 0".
    const auto number = wholeInteger(call.arg(1));
    if (!number || *number < 1 || static_cast<std::size_t>(*number) > assets.size()) {
      call.miss("pasteboard picture needs a number from 1 to " + std::to_string(assets.size()) +
                " (the photo library's pictures)");
      return;
    }
    auto picture = library.fullScreenImage(assets[static_cast<std::size_t>(*number) - 1]);
    // The library may give no image for an asset that exists; the pasteboard is left unchanged
    // then.
    if (!picture) {
      call.miss("the photo library gave no picture " + call.arg(1));
      return;
    }
    board.setImage(picture);
  } else {
    call.miss("pasteboard needs text TEXT, picture N or clear");
    return;
  }
  // Reached only by the three branches that changed the pasteboard.
  call.acted();
}

}  // namespace

// All three verbs set overAlert, and each declares the least and most argument counts it takes
// alongside its usage and help.
std::vector<Verb> deviceVerbs() {
  return {
      {.name = "mic",
       .least = 1,
       .most = 1,
       .usage = "mic allow|deny",
       .help = {{"mic allow|deny", "answer the app's ask for the microphone"}},
       .overAlert = true,
       .run = microphone},
      {.name = "proximity",
       .least = 1,
       .most = 1,
       .usage = "proximity near|far",
       .help = {{"proximity near|far", "the phone held to the ear, or taken away"}},
       .overAlert = true,
       .run = proximity},
      {.name = "pasteboard",
       .least = 1,
       .most = 2,
       .usage = "pasteboard text TEXT|picture N|clear",
       .help = {{"pasteboard text TEXT", "put TEXT on the pasteboard (as copying it elsewhere)"},
                {"pasteboard picture N", "... picture N of the photo library"},
                {"pasteboard clear", "empty it"}},
       .overAlert = true,
       .run = pasteboard},
  };
}

}  // namespace haldren
