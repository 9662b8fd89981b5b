#pragma once
// How a screen reads the answer of a command it sent: the one rule of every
// sender. A screen stores values or moves on only for a present answer whose
// element 0 carries `returnCode` 0; another code is the server's refusal; an
// absent or unreadable answer (no array, no element 0, no return code) is a
// failure, which shows the alert table's default text and stores nothing.
// The code is read by returnCodeOf(), and what an element 0 without one
// means (a failure on most screens) is the caller's to state.
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "shell/command/ReturnCode.h"

namespace haldren {

struct CommandAnswer {
  enum class Kind { success, refused, unreadable };
  Kind kind = Kind::unreadable;
  long long returnCode = 0;
  sys::Value element1;  // element 1 when the answer has one, else null

  static CommandAnswer read(const std::optional<sys::Value>& answer, AbsentCode absent);

  bool succeeded() const { return kind == Kind::success; }
  bool hasElement1() const { return element1.is_object(); }
  // Text of element 1's `key` ("%@" form for a number), absent when missing
  // or null.
  std::optional<std::string> text(const char* key) const;

  // A refusal shows the alert of its return code, an unreadable answer the
  // default text "请求超时"; a success shows nothing.
  void showFailure() const;
};

}  // namespace haldren
