// Commands about the platform as a whole.
#include "CommandRegistry.h"

namespace sandbox {
namespace {

// Element 1: the least bid and the bid step of each product line.
sys::Value controlLine(CommandRequest& request) {
  return answer(0, request.store.figure("controlLine").value_or(sys::Value::object()));
}

const CommandRegistration controlLineRegistration(haldren::Command::controlLine, controlLine);

}  // namespace
}  // namespace sandbox
