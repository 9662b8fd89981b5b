#pragma once
// JSON text as the platform's writer and reader produce and accept it.
//
// The writer's indented form: one member or element a line, two blanks of
// indentation a level, " : " between key and value, "," at the end of every
// line but a container's last, keys in insertion order, every "/" escaped as
// "\/", non-ASCII text as UTF-8, and an empty container as its brackets around
// an empty line. For example [{"a": 1}, {}] is written as
//
//   [
//     {
//       "a" : 1
//     },
//     {
//
//     }
//   ]
//
// The reader takes only an array or an object at the top level.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace sys {

class JsonText {
 public:
  // The indented text of `value`; absent when it cannot be written (a number
  // that is not finite, text that is not UTF-8, binary values).
  static std::optional<std::string> write(const Value& value);
  // The indented text with its line breaks dropped and nothing else changed:
  // the indentation blanks stay ("[  {    "a" : 1  },  {  }]"). Texts never
  // hold a raw line break (they are escaped), so this is the one line that
  // removing the line breaks from write() gives, written directly.
  static std::optional<std::string> writeOneLine(const Value& value);
  // writeOneLine() of the array [first, second], without building the array.
  static std::optional<std::string> writeOneLine(const Value& first, const Value& second);
  // The same form without line breaks and indentation ("[{"a":1},{}]"), for
  // servers and stores.
  static std::optional<std::string> writeCompact(const Value& value);

  // The array or object that `text` holds; absent for anything else
  // (malformed text, a top-level text, number, boolean or null, bytes that
  // are not UTF-8).
  static std::optional<Value> read(std::string_view text);
};

}  // namespace sys
