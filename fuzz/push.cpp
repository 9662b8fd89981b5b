// The push payload as the platform hands it over: the depth rule that refuses
// a payload nested too deeply agrees with the depth counted on the text, and
// what the client does with an accepted payload before routing it (its log
// line, its alert text, its type, the screen that type opens) never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "shell/base/BaseViewController.h"
#include "shell/start/AppDelegate.h"

namespace {

// The deepest bracket nesting of a JSON text, strings skipped: a second
// count of what nestingWithin measures on the parsed value.
int textDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The parser stops at a NUL byte; the text count would not.
  if (text.find('\0') != std::string_view::npos) return 0;
  const sys::Value payload = sys::Value::parse(text, nullptr, false);
  if (payload.is_discarded()) return 0;

  const bool accepted = haldren::AppDelegate::acceptPayload(payload);
  if (accepted != (textDepth(text) <= sys::kMaxNesting)) std::abort();
  if (!accepted) return 0;

  // What the routing reads, in the order it reads it.
  (void)sys::describe(payload);
  if (const sys::Value* aps = sys::find(payload, "aps")) {
    if (const sys::Value* alert = sys::find(*aps, "alert")) {
      const std::string shown =
          alert->is_string() ? alert->get<std::string>() : sys::describe(*alert);
      if (alert->is_string() && shown != alert->get<std::string>()) std::abort();
    }
  }
  const sys::Value* type = sys::find(payload, "type");
  const long long kind = type ? sys::integerValue(*type) : 0;
  const auto target = haldren::BaseViewController::pushTargetForType(kind);
  // Only the follow, fan and investment messages open a screen.
  if (target.has_value() != (kind == 1 || kind == 2 || kind == 5)) std::abort();
  return 0;
}
