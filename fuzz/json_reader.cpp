// The platform's JSON reader against nlohmann's parser: what the reader
// takes, the parser takes to the same value; the reader's own refusals
// (top-level scalars, nesting past 512 levels) are the only ones the parser
// does not share. Every value read is written in both of the writer's forms
// and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::text(data, size);
  const auto read = sys::JsonText::read(text);
  const sys::Value parsed = sys::Value::parse(text, nullptr, false);
  if (read) {
    fuzz::expect(!parsed.is_discarded(), "the reader took text the parser refuses");
    fuzz::expect(*read == parsed, "the reader and the parser read different values");
    for (const auto& written : {sys::JsonText::write(*read), sys::JsonText::writeCompact(*read)}) {
      fuzz::expect(written.has_value(), "a value read cannot be written");
      const auto back = sys::JsonText::read(*written);
      fuzz::expect(back && *back == *read, "a value written reads back differently");
    }
  }
  return 0;
}
