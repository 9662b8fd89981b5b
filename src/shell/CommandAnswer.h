#pragma once
// Reading a command's answer the one way every screen does: element 0's
// `returnCode`, the rows from the element the command fixes, and the notice
// of a failure (the code's alert, or "请求超时" when the answer could not be
// read or the request could not connect).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/foundation/Value.h"

namespace haldren {

class CommandAnswer {
 public:
  // Element 0's `returnCode`; absent when the answer, element 0 or the code
  // is missing.
  static std::optional<std::int64_t> returnCode(const std::optional<sys::Value>& answer);
  static bool isSuccess(const std::optional<sys::Value>& answer) { return returnCode(answer) == 0; }
  // The code's alert (nothing for 0), or the default alert when the answer
  // carries no code.
  static void showFailure(const std::optional<sys::Value>& answer);
  // The default alert ("请求超时").
  static void showConnectionFailure();
  // The elements from `first` on (an empty array when there are none).
  static sys::Value rowsFrom(const std::optional<sys::Value>& answer, std::size_t first);
};

}  // namespace haldren
