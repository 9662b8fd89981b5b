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
#include <vector>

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

// One object's compact text written a member at a time, byte for byte as
// JsonText::writeCompact() writes the object holding the same members in the
// same order, without building the value first: a store's record written for
// every message.
class JsonObjectText {
 public:
  enum class Texts {
    checked,   // a text that is not UTF-8 leaves the object unwritten
    repaired,  // ... is written with U+FFFD in place of each bad sequence
  };
  explicit JsonObjectText(Texts texts = Texts::checked);
  JsonObjectText& text(std::string_view name, std::string_view value);
  JsonObjectText& integer(std::string_view name, std::int64_t value);
  JsonObjectText& boolean(std::string_view name, bool value);
  // A member's object or array, as another JsonObjectText (or array()) wrote
  // it; absent leaves this object unwritten too.
  JsonObjectText& json(std::string_view name, std::optional<std::string> json);
  // The text; absent when something could not be written.
  std::optional<std::string> take();
  // The compact array of these compact texts; absent when one is.
  static std::optional<std::string> array(const std::vector<std::optional<std::string>>& items);

 private:
  void key(std::string_view name);
  std::string out_;
  bool repair_;
  bool first_ = true;
  bool ok_ = true;
};

}  // namespace sys
