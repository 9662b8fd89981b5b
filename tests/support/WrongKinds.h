#pragma once
// Values a faulty server may send where a screen expects a text or a figure.
// A screen shows each of them as it shows a missing value, never as its
// description ("<null>", "(1, 2)", "{...}").
#include <vector>

#include "platform/foundation/Value.h"

namespace support {

// Of another kind than a text or a number: shown as missing in every field.
inline std::vector<sys::Value> valuesOfNoKindShown() {
  return {nullptr, true, sys::Value::array({1, 2}), sys::Value{{"amount", "1.00"}}};
}

// Not a figure: the above and words where a number belongs.
inline std::vector<sys::Value> valuesThatAreNoFigure() {
  std::vector<sys::Value> values = valuesOfNoKindShown();
  values.insert(values.end(), {sys::Value("abc"), sys::Value(""), sys::Value("12abc")});
  return values;
}

}  // namespace support
