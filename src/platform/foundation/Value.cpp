/*
 * Converts JSON values and text to numbers, booleans and display text leniently. Text readers skip
 * leading blanks, take an optional sign and the longest numeric prefix, and stop at the first
 * other character. They clamp at the type's limits and give 0 or false rather than failing.
 * describe() renders any value as text, laying out arrays and dictionaries in parentheses and
 * braces with a walk that uses no recursion. The lookup helpers find(), at() and stringAt() return
 * null or an empty optional for a wrong type, missing member or out-of-range index.
 */
#include "platform/foundation/Value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

namespace sys {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::size_t skipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

// Reads [blanks][sign]digits and saturates at the given limits.
template <typename T>
T readInteger(std::string_view text) {
  std::size_t i = skipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate as a negative number so the minimum is reachable.
  constexpr T lo = std::numeric_limits<T>::min();
  constexpr T hi = std::numeric_limits<T>::max();
  // Text with no digits at all, as in "" or "-", leaves acc at 0.
  T acc = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Digits after saturation are still consumed but ignored.
    if (saturated) continue;
    T digit = text[i] - '0';
    // acc*10 - digit must stay at or above lo: for int, acc -214748364 takes digit 8 to exactly
    // -2147483648, while digit 9 trips this test, since (lo+9)/10 truncates to -214748363.
    if (acc < (lo + digit) / 10) {
      saturated = true;
      continue;
    }
    acc = acc * 10 - digit;
  }
  if (saturated) return negative ? lo : hi;
  if (negative) return acc;
  // Unsigned text equal to -lo, such as "2147483648" for int, fills acc to exactly lo; negating it
  // would overflow, so it gives hi.
  return acc == lo ? hi : static_cast<T>(-acc);
}

// The longest prefix of the form [blanks][sign]digits[.digits][e[sign]digits].
std::string floatPrefix(std::string_view text) {
  // Cutting the text first keeps strtod to plain decimals: "inf" or "nan" read as 0, and "0x10"
  // stops at "0".
  std::size_t i = skipBlanks(text);
  std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // No digit on either side of the point, as in "abc" or ".", reads as 0.
  if (digits == 0) return "0";
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t expStart = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // An exponent counts only with digits: "1e" reads as "1", while "2e+5" stays whole.
    if (j > expStart) i = j;
  }
  return std::string(text.substr(start, i - start));
}

template <typename T>
T clampReal(double d) {
  if (std::isnan(d)) return 0;
  // Compared in double, where long long's max rounds up to 2^63, so values that would overflow the
  // cast are clamped first.
  if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (d <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
  return static_cast<T>(d);
}

template <typename T>
T readIntegerValue(const Value& value) {
  // Text goes through readInteger and true counts as 1; null, arrays and objects fall through to
  // 0.
  if (value.is_string()) return readInteger<T>(value.get_ref<const std::string&>());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      auto u = value.get<std::uint64_t>();
      return u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                 ? std::numeric_limits<T>::max()
                 : static_cast<T>(u);
    }
    auto v = value.get<std::int64_t>();
    if (v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
      return std::numeric_limits<T>::max();
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
      return std::numeric_limits<T>::min();
    return static_cast<T>(v);
  }
  if (value.is_number_float()) return clampReal<T>(value.get<double>());
  return 0;
}

std::string shortestReal(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // Whole numbers under 1e15 print without a point, so 3.0 gives "3"; others use to_chars's
  // shortest text that reads back as the same double, such as "0.1".
  if (d == std::floor(d) && std::fabs(d) < 1e15) {
    return std::to_string(static_cast<long long>(d));
  }
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, result.ptr);
}

bool needsQuotes(const std::string& s) {
  if (s.empty()) return true;
  // Bytes 0x80 and up pass unquoted, so UTF-8 names stay bare, while "a b" or "x=y" get quotes.
  for (unsigned char c : s) {
    if (!(std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '/' || c >= 0x80))
      return true;
  }
  return false;
}

void describeText(const std::string& s, std::string& out) {
  if (!needsQuotes(s)) {
    out += s;
    return;
  }
  out += '"';
  for (char c : s) {
    // Only quote and backslash are escaped; a newline stays raw inside the quotes.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// An element of an array or dictionary: texts quoted where needed.
void describeNestedScalar(const Value& value, std::string& out) {
  if (value.is_string()) {
    describeText(value.get_ref<const std::string&>(), out);
  } else {
    out += describe(value);
  }
}

// The description form of an array or dictionary, walked with a stack of its
// open containers: each line's indentation is written straight into `out`.
void describeContainer(const Value& root, std::string& out) {
  // Each frame is an open container with the iterator of its next element, so deep nesting grows
  // this vector rather than the call stack.
  struct Open {
    const Value* container;
    Value::const_iterator next;
  };
  std::vector<Open> open;
  auto start = [&](const Value& container) {
    out += container.is_array() ? "(\n" : "{\n";
    open.push_back({&container, container.cbegin()});
  };
  // After an element: "," between array elements, ";" after every entry.
  auto endElement = [&](Open& frame) {
    ++frame.next;
    if (frame.container->is_object()) {
      out += ";\n";
    } else {
      if (frame.next != frame.container->cend()) out += ',';
      out += '\n';
    }
  };
  start(root);
  while (!open.empty()) {
    Open& frame = open.back();
    // Four spaces per level: [1,[2]] gives the lines "(", "    1,", "    (", "        2", "    )",
    // ")", with no newline after the last.
    const std::size_t indent = (open.size() - 1) * 4;
    const Value& container = *frame.container;
    if (frame.next == container.cend()) {
      out.append(indent, ' ');
      out += container.is_array() ? ')' : '}';
      open.pop_back();
      // Closing a nested container also ends it as an element of its parent, adding the parent's
      // separator.
      if (!open.empty()) endElement(open.back());
      continue;
    }
    out.append(indent + 4, ' ');
    if (container.is_object()) {
      describeText(frame.next.key(), out);
      out += " = ";
    }
    const Value& element = *frame.next;
    if (element.is_array() || element.is_object()) {
      start(element);  // `frame` is not used past this point
      continue;
    }
    describeNestedScalar(element, out);
    endElement(frame);
  }
}

}  // namespace

int intValue(std::string_view text) {
  return readInteger<int>(text);
}
long long integerValue(std::string_view text) {
  return readInteger<long long>(text);
}
double doubleValue(std::string_view text) {
  // strtod sees only the cut prefix, so " 3.5kg" reads 3.5.
  return std::strtod(floatPrefix(text).c_str(), nullptr);
}
float floatValue(std::string_view text) {
  return std::strtof(floatPrefix(text).c_str(), nullptr);
}

// Skips blanks, one sign and leading zeros, then judges one character: "yes", "true" and "007" are
// true, while "0", "no" and "0.5" are false.
bool boolValue(std::string_view text) {
  std::size_t i = skipBlanks(text);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool isDigits(std::string_view text) {
  // Empty text fails, as do signs, points and anything outside ASCII 0-9.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int intValue(const Value& value) {
  return readIntegerValue<int>(value);
}
long long integerValue(const Value& value) {
  return readIntegerValue<long long>(value);
}

double doubleValue(const Value& value) {
  if (value.is_string()) return doubleValue(std::string_view(value.get_ref<const std::string&>()));
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number()) return value.get<double>();
  return 0;
}

float floatValue(const Value& value) {
  if (value.is_string()) return floatValue(std::string_view(value.get_ref<const std::string&>()));
  return static_cast<float>(doubleValue(value));
}

bool boolValue(const Value& value) {
  if (value.is_string()) return boolValue(std::string_view(value.get_ref<const std::string&>()));
  if (value.is_boolean()) return value.get<bool>();
  // Integers go through integerValue, so any nonzero value, however large, is true.
  if (value.is_number_integer()) return integerValue(value) != 0;
  if (value.is_number_float()) return value.get<double>() != 0;
  return false;
}

std::string describe(const Value& value) {
  switch (value.type()) {
    // A top-level string comes back bare; only strings nested in arrays and dictionaries get
    // quoted.
    case Value::value_t::string:
      return value.get<std::string>();
    case Value::value_t::boolean:
      return value.get<bool>() ? "1" : "0";
    case Value::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Value::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Value::value_t::number_float:
      return shortestReal(value.get<double>());
    case Value::value_t::null:
      return "<null>";
    case Value::value_t::array:
    case Value::value_t::object: {
      std::string out;
      describeContainer(value, out);
      return out;
    }
    // Other types, such as a discarded value, describe as empty text.
    default:
      return "";
  }
}

bool nestingWithin(const Value& value, int levels) {
  // Depth starts at 1 for the value itself, and only arrays and objects count: with levels 1,
  // {"a":1} passes but {"a":[1]} fails, since the array sits at level 2.
  std::vector<std::pair<const Value*, int>> pending{{&value, 1}};
  while (!pending.empty()) {
    auto [next, level] = pending.back();
    pending.pop_back();
    if (!next->is_structured()) continue;
    if (level > levels) return false;
    for (const auto& element : *next) pending.emplace_back(&element, level + 1);
  }
  return true;
}

const Value* find(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  // A member holding null counts as absent, as does any key looked up in a non-object.
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

const Value* at(const Value& array, std::size_t index) {
  if (!array.is_array() || index >= array.size()) return nullptr;
  return &array[index];
}

std::optional<std::string> stringAt(const Value& object, std::string_view key) {
  const Value* v = find(object, key);
  // No conversion here: a number under the key gives nothing, unlike UserDefaults::stringForKey.
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

}  // namespace sys
