#pragma once
// The text front end's commands for the phone services that bring their own
// screens, kept apart from the finger commands:
//
//   sms send|cancel|fail   answers the open SMS composer as the member (or
//                          the network, for fail) would
//   im receive FROM TEXT   another member (FROM: a member id or an IM name)
//   im image FROM FILE     sends a text, a picture file or a voice to the
//   im voice FROM SECONDS  member logged in to IM
//   share PLATFORM|cancel  picks a platform on the open share panel (by the
//                          name the panel prints) or closes it
//
// The address-book permission is an alert: `alert 好` or `alert 不允许`.
#include <optional>
#include <string>

namespace haldren {

struct ServiceCommandResult {
  bool acted = false;   // something changed on screen
  std::string message;  // to print (why nothing happened); may be empty
};

// Runs `command` with `args` when it is one of the service commands (inside
// the caller's loop turn); absent otherwise.
std::optional<ServiceCommandResult> runServiceCommand(const std::string& command,
                                                      const std::string& args);
// The lines of the front end's help for these commands.
std::string serviceCommandsHelp();
// What the services show over the screen (the open share panel), one line
// each; empty when nothing.
std::string renderServicePanels();

}  // namespace haldren
