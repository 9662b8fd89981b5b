// The client's JSON reader against nlohmann's parser: both accept the same
// arrays and objects (within the reader's depth limit) and read the same
// values; the reader never accepts a text the parser refuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/JsonText.h"

namespace {

// Nesting depth of a parsed value.
std::size_t depth(const sys::Value& value) {
  std::size_t deepest = 0;
  if (value.is_structured()) {
    for (const auto& child : value) deepest = std::max(deepest, depth(child));
    return deepest + 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto ours = sys::JsonText::read(text);
  sys::Value theirs = sys::Value::parse(text, nullptr, false);
  if (ours) {
    // What the reader accepts, the parser accepts too, as the same value.
    if (theirs.is_discarded() || *ours != theirs) std::abort();
    if (!ours->is_structured()) std::abort();
  } else if (!theirs.is_discarded() && theirs.is_structured() && depth(theirs) <= 500 &&
             text.find('\0') == std::string_view::npos) {
    // A plain array or object the parser reads must not be refused. (The
    // parser takes a NUL byte for the end of the text; the reader refuses
    // what follows it, so such texts are not compared.)
    std::abort();
  }
  return 0;
}
