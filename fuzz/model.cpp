// The record model and the number readings: any JSON row fills a record
// without crashing, and the readings of a text agree with a plain second
// implementation of the platform's rules (leading blanks, a sign, leading
// digits, saturation).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/foundation/Value.h"
#include "shell/models/PZBaseModel.h"

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

long long referenceInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Magnitudes past the range saturate.
  unsigned long long magnitude = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude > (std::numeric_limits<unsigned long long>::max() - 9) / 10) {
      saturated = true;
      continue;
    }
    magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
  }
  const auto max = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  if (negative) {
    if (saturated || magnitude > max) return std::numeric_limits<long long>::min();
    return -static_cast<long long>(magnitude);
  }
  if (saturated || magnitude > max) return std::numeric_limits<long long>::max();
  return static_cast<long long>(magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (sys::integerValue(text) != referenceInteger(text)) std::abort();
  const long long wide = referenceInteger(text);
  const int narrow = sys::intValue(text);
  if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max() &&
      narrow != static_cast<int>(wide)) {
    std::abort();
  }
  (void)sys::doubleValue(text);
  (void)sys::boolValue(text);

  sys::Value row = sys::Value::parse(text, nullptr, false);
  if (!row.is_discarded() && row.is_object()) {
    haldren::PZBaseModel model;
    model.setValuesForKeysWithDictionary(row);
    (void)sys::describe(row);
  }
  return 0;
}
