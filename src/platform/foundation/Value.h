#pragma once
// Values as the platform passes them around: server answers, dictionaries,
// user-defaults entries and push payloads. Key order is kept and integers,
// reals and texts stay apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sys {

using Value = nlohmann::ordered_json;

// Number readings of a text, as the platform reads them: leading blanks are
// skipped, an optional sign, then leading digits; "12abc" reads 12, a text
// without digits reads 0, and values past the type's range saturate.
int intValue(std::string_view text);
long long integerValue(std::string_view text);
float floatValue(std::string_view text);
double doubleValue(std::string_view text);
// True for a text whose first non-blank character is Y, y, T, t or a digit 1-9
// (after an optional sign and leading zeros).
bool boolValue(std::string_view text);
// True for a text of ASCII digits 0-9 only, at least one (no sign, blank or
// point): an id, a code or a payment password as typed.
bool isDigits(std::string_view text);

// The same readings of a value: numbers convert (reals truncate toward zero,
// saturating), booleans read 1 or 0, texts read as above, anything else is 0.
int intValue(const Value& value);
long long integerValue(const Value& value);
float floatValue(const Value& value);
double doubleValue(const Value& value);
bool boolValue(const Value& value);

// The "%@" text of a value: a text as it is, a number in its shortest decimal
// form, a boolean as 1 or 0, null as "<null>", arrays and dictionaries in the
// platform's description form.
// Linear in the length of the text it writes, and without recursion.
std::string describe(const Value& value);

// How deep a value read from outside may nest (an array or object is one
// level): deeper values are refused where they enter, as every copy and
// description of a value walks it level by level.
inline constexpr int kMaxNesting = 512;
// Whether `value` nests no deeper than `levels`; checked without recursion.
bool nestingWithin(const Value& value, int levels = kMaxNesting);

// Member lookup that treats a missing key, a non-object and JSON null alike.
const Value* find(const Value& object, std::string_view key);
// Element i of an array, or nullptr.
const Value* at(const Value& array, std::size_t index);

// An object's member as text when it is a text; absent otherwise.
std::optional<std::string> stringAt(const Value& object, std::string_view key);

}  // namespace sys
