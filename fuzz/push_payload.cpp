// Push payloads come from outside. A payload is kept only when it nests no
// deeper than the limit: the depth check is compared with the depth counted
// on the text itself (brackets outside strings), and a kept payload is
// described (as the alert and the log do) within a size bound that follows
// from the limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/foundation/Value.h"

namespace {

// The deepest bracket nesting of a JSON text, strings skipped.
int textDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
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
  const auto text = fuzz::text(data, size);
  const sys::Value payload = sys::Value::parse(text, nullptr, false);
  if (payload.is_discarded()) return 0;
  const int depth = textDepth(text);
  fuzz::expect(sys::nestingWithin(payload) == (depth <= sys::kMaxNesting),
               "the nesting check differs from the depth of the text");
  if (depth <= sys::kMaxNesting) {
    // Each element is on a line of its own, indented four blanks a level.
    const std::string described = sys::describe(payload);
    const std::size_t bound = (size + 2) * (8 + 4 * static_cast<std::size_t>(depth)) * 4;
    fuzz::expect(described.size() <= bound, "a description grew past its bound");
  }
  return 0;
}
