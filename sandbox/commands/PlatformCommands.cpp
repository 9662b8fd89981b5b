// Commands about the platform as a whole.
#include "commands/CommandRegistry.h"

namespace sandbox {
namespace {

// Element 1: the least bid and the bid step of each product line.
sys::Value controlLine(CommandRequest& request) {
  return answer(0, request.store.figure("controlLine").value_or(sys::Value::object()));
}

const CommandRegistration controlLineRegistration(haldren::Command::controlLine, controlLine);

// The client's report of a command that met a server error (5xx): the
// server takes it in (the log names its parameters) and answers 0. It comes
// from members and visitors alike, so it needs no session.
sys::Value serverErrorReport(CommandRequest&) {
  return answer(0);
}

const CommandRegistration serverErrorReportRegistration(haldren::Command::serverErrorReport,
                                                        serverErrorReport);

}  // namespace
}  // namespace sandbox
