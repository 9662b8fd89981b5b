#include "client/ServiceCommands.h"

#include "platform/services/MessageComposeViewController.h"

namespace haldren {

std::optional<ServiceCommandResult> runServiceCommand(const std::string& command,
                                                      const std::string& args) {
  if (command != "sms") return std::nullopt;
  using services::MessageComposeResult;
  std::optional<MessageComposeResult> result;
  if (args == "send") result = MessageComposeResult::Sent;
  if (args == "cancel") result = MessageComposeResult::Cancelled;
  if (args == "fail") result = MessageComposeResult::Failed;
  if (!result) return ServiceCommandResult{false, "sms needs send, cancel or fail"};
  std::string why;
  if (!services::MessageComposeViewController::answerShowing(*result, &why)) {
    return ServiceCommandResult{false, why};
  }
  return ServiceCommandResult{true, {}};
}

std::string serviceCommandsHelp() {
  return "  sms send|cancel|fail answer the open SMS composer\n";
}

}  // namespace haldren
