/*
 * Keeps the handler table keyed by command number, finds the member a request's session names, and
 * builds answer arrays. Static registrations in other files call add, which turns the client's
 * command into its number; find looks a number up, and names lists every entry for display. The
 * one-argument answer builds the header element, and the two-argument form appends element 1 to
 * it.
 */
#include "commands/CommandRegistry.h"

#include <map>
#include <utility>

#include "platform/foundation/PercentEscape.h"

namespace sandbox {

namespace {
// A function-local static is created on first use, so registrations in other files' static
// initializers never reach an unbuilt map.
std::map<int, CommandHandler>& table() {
  static std::map<int, CommandHandler> handlers;
  return handlers;
}
}  // namespace

std::optional<std::int64_t> CommandRequest::sessionMember() const {
  auto token = sys::stringAt(secondDic, "token");
  if (!token) return std::nullopt;
  auto member = store.memberForToken(*token);
  if (!member) return std::nullopt;
  // A session names one member: a userId that is not the token's owner is
  // refused rather than trusted.
  if (const sys::Value* userId = sys::find(secondDic, "userId")) {
    if (sys::integerValue(*userId) != *member) return std::nullopt;
  }
  return member;
}

void CommandRegistry::add(haldren::Command command, CommandHandler handler) {
  // Adding a number again replaces its earlier handler.
  table()[haldren::CommandTable::alias(command)] = std::move(handler);
}

void CommandRegistry::remove(haldren::Command command) {
  table().erase(haldren::CommandTable::alias(command));
}

const CommandHandler* CommandRegistry::find(int alias) {
  auto it = table().find(alias);
  // The pointer stays valid until that number is removed, because map entries do not move.
  return it == table().end() ? nullptr : &it->second;
}

std::vector<std::string> CommandRegistry::names() {
  std::vector<std::string> names;
  for (const auto& [alias, handler] : table()) {
    auto command = haldren::CommandTable::byAlias(alias);
    // A number with no known command is listed as "?".
    names.push_back(std::string(command ? haldren::CommandTable::name(*command) : "?") + " " +
                    std::to_string(alias));
  }
  return names;
}

std::optional<std::string> unescapedText(const sys::Value& object, const char* key) {
  const auto escaped = sys::stringAt(object, key);
  if (!escaped) return std::nullopt;
  return sys::removingPercentEscapes(*escaped);
}

sys::Value answer(int returnCode) {
  sys::Value header = sys::Value::object();
  header["returnCode"] = returnCode;
  sys::Value result = sys::Value::array();
  result.push_back(std::move(header));
  return result;
}

sys::Value answer(int returnCode, sys::Value element1) {
  sys::Value result = answer(returnCode);
  result.push_back(std::move(element1));
  return result;
}

}  // namespace sandbox
