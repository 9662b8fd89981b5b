// The record model and the number readings. A row read from the input fills
// a record: every field named by a key holds that key's last value (null
// empties it), every other field stays empty. The readings of each text are
// compared with a reference written from their rules: leading blanks, an
// optional sign, leading digits, saturation at the type's range.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Value.h"
#include "shell/PZBaseModel.h"

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

long long referenceInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulates as a negative number, which reaches LLONG_MIN.
  long long value = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (value < (LLONG_MIN + digit) / 10) {
      saturated = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? LLONG_MIN : LLONG_MAX;
  if (negative) return value;
  return value == LLONG_MIN ? LLONG_MAX : -value;
}

int referenceInt(std::string_view text) {
  const long long v = referenceInteger(text);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::text(data, size);
  fuzz::expect(sys::integerValue(text) == referenceInteger(text),
               "integerValue differs from its written rules");
  fuzz::expect(sys::intValue(text) == referenceInt(text),
               "intValue differs from its written rules");

  const auto row = sys::JsonText::read(text);
  if (!row || !row->is_object()) return 0;
  haldren::PZBaseModel record;
  record.setValuesForKeysWithDictionary(*row);
  for (const auto& name : haldren::PZBaseModel::fieldNames()) {
    const std::string key(name);
    const auto it = row->find(key);
    const sys::Value expected = it == row->end() ? sys::Value() : *it;
    fuzz::expect(record.valueForKey(name) == expected, "a field does not hold its key's value");
  }
  for (auto it = row->begin(); it != row->end(); ++it) {
    if (it->is_string()) {
      const std::string& s = it->get_ref<const std::string&>();
      fuzz::expect(sys::integerValue(*it) == referenceInteger(s),
                   "integerValue of a text value differs from the text's reading");
    }
  }
  return 0;
}
