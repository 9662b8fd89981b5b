#pragma once
// The sandbox's commands: a table from command name to handler. A command is
// added by a source file of its own area with a static registration:
//
//   namespace {
//   sys::Value controlLine(sandbox::CommandRequest& request) { ... }
//   const sandbox::CommandRegistration reg("controlLine", controlLine);
//   }
//
// A handler gets the request and the store and returns the whole answer
// array, element 0 the header with `returnCode`. Handlers run one at a time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SandboxStore.h"
#include "platform/foundation/Value.h"

namespace sandbox {

// Code of every command the sandbox does not know.
inline constexpr int kUnknownCommandCode = 99;

struct CommandRequest {
  std::string name;  // firstDic's `command`
  int alias = 0;     // firstDic's `alias`
  sys::Value firstDic;
  sys::Value secondDic;
  SandboxStore& store;
  std::int64_t tokenLifetime;  // seconds a fresh session token stays valid

  // The member whose valid session `token` (and `userId`, when given) names;
  // absent for an unknown, expired or mismatched session.
  std::optional<std::int64_t> sessionMember() const;
};

using CommandHandler = std::function<sys::Value(CommandRequest& request)>;

class CommandRegistry {
 public:
  static void add(const std::string& name, CommandHandler handler);
  // Null when no handler is registered for `name`.
  static const CommandHandler* find(const std::string& name);
  static std::vector<std::string> names();
};

struct CommandRegistration {
  CommandRegistration(const char* name, CommandHandler handler) {
    CommandRegistry::add(name, std::move(handler));
  }
};

// [{"returnCode": code}] and [{"returnCode": code}, element1].
sys::Value answer(int returnCode);
sys::Value answer(int returnCode, sys::Value element1);

}  // namespace sandbox
