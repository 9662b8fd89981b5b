// The session's verbs: waiting, showing the screen, the help, the end.
#include "client/ArgumentRule.h"
#include "client/ScreenPrintout.h"
#include "client/TextFrontEnd.h"
#include "client/Verb.h"

namespace haldren {

namespace {

// The verb's least and most are both 1, so execute has already checked that args()[0] exists.
void wait(VerbCall& call) {
  const auto seconds = wholeNumber(call.args()[0]);
  // Rejects words that are not whole numbers and values outside 0 to 3600: "wait 90" holds, while
  // "wait -1" and "wait 4000" miss.
  if (!seconds || *seconds < 0 || *seconds > 3600) {
    call.miss("wait needs a number of seconds (0 to 3600)");
    return;
  }
  // execute sees heldFor() of 0 or more, drops the action, and prints the screen once that many
  // seconds have passed on the loop.
  call.hold(*seconds);
}

// Options may come in any order or repeat ("--tree --tree" means tree alone); the verb's most of 2
// caps their number.
void show(VerbCall& call) {
  bool full = false, tree = false;
  for (const auto& option : call.args()) {
    if (option == "--full") {
      full = true;
    } else if (option == "--tree") {
      tree = true;
    } else {
      call.miss("show takes only --full and --tree");
      return;
    }
  }
  // Printed here at once: show never marks the call as acted, so execute does not print the screen
  // after it settles.
  call.out() << renderScreen(full, tree) << std::flush;
}

}  // namespace

std::vector<Verb> sessionVerbs() {
  // quit and exit share this lambda; exit has no help, so verbNames leaves it out of the listed
  // names.
  auto quit = [](VerbCall& call) { call.quit(); };
  return {
      {.name = "wait",
       .least = 1,
       .most = 1,
       .usage = "wait SECONDS",
       .help = {{"wait SECONDS", "let the client run, then show the screen"}},
       .overAlert = true,
       .run = wait},
      {.name = "show",
       .most = 2,
       .usage = "show [--full] [--tree]",
       .help = {{"show [--full] [--tree]",
                 "show the screen (--full: long texts whole; --tree: every\n"
                 "visible view with its class and frame, as a tree)"}},
       .overAlert = true,
       .run = show},
      {.name = "help",
       .most = kAnyNumber,
       .usage = "help",
       .help = {{"help", "this text"}},
       .overAlert = true,
       .run = [](VerbCall& call) { call.out() << TextFrontEnd::helpText() << std::flush; }},
      {.name = "quit", .usage = "quit", .help = {{"quit", "end"}}, .overAlert = true, .run = quit},
      {.name = "exit", .usage = "exit", .overAlert = true, .run = quit},
  };
}

}  // namespace haldren
