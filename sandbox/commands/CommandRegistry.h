#pragma once
// The sandbox's commands: a table from command number (`alias`) to handler,
// as the platform's server tells commands apart by number (two names stand
// with two numbers each: `mobileRecharge` 6311 and 6316,
// `isLoanAmountAvailable` 10000 and 10001). A command is added by a source
// file of its own area with a static registration naming the client's
// command identifier:
//
//   namespace {
//   sys::Value controlLine(sandbox::CommandRequest& request) { ... }
//   const sandbox::CommandRegistration reg(haldren::Command::controlLine, controlLine);
//   }
//
// A request whose name is not the name of its number is refused.
// A handler gets the request and the store and returns the whole answer
// array, element 0 the header with `returnCode`. Handlers run one at a time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "shared/command/CommandTable.h"
#include "shared/command/ReturnCodes.h"
#include "store/SandboxStore.h"

namespace sandbox {

struct CommandRequest {
  std::string name;  // firstDic's `command`
  int alias = 0;     // firstDic's `alias`
  sys::Value firstDic;
  sys::Value secondDic;
  SandboxStore& store;
  std::int64_t tokenLifetime;  // seconds a fresh session token stays valid
  // Who asks: the peer address the sandbox's socket sees, never a field of
  // the command. The throttles count guesses per asker as well as per
  // number, so one asker's guesses never keep another out.
  std::string peer;

  // The member whose valid session `token` (and `userId`, when given) names;
  // absent for an unknown, expired or mismatched session.
  std::optional<std::int64_t> sessionMember() const;
};

using CommandHandler = std::function<sys::Value(CommandRequest& request)>;

class CommandRegistry {
 public:
  static void add(haldren::Command command, CommandHandler handler);
  static void remove(haldren::Command command);
  // Null when no handler is registered for the number `alias`.
  static const CommandHandler* find(int alias);
  // The names of the registered commands, with their numbers ("login 6001").
  static std::vector<std::string> names();
};

struct CommandRegistration {
  CommandRegistration(haldren::Command command, CommandHandler handler) {
    CommandRegistry::add(command, std::move(handler));
  }
};

// [{"returnCode": code}] and [{"returnCode": code}, element1].
sys::Value answer(int returnCode);
sys::Value answer(int returnCode, sys::Value element1);

// The text at `key` of a command's parameters or a stored record; empty when
// it is absent or not a text.
inline std::string text(const sys::Value& object, const char* key) {
  return sys::stringAt(object, key).value_or("");
}

// The text at `key` that the client sends percent-escaped, decoded; absent
// when it is absent, not a text, or not UTF-8 once decoded.
std::optional<std::string> unescapedText(const sys::Value& object, const char* key);

}  // namespace sandbox
