/*
 * Reads element 0's returnCode from an answer: the optional overload turns an absent answer into
 * nothing and hands the rest to the value overload, which uses AbsentCode only for a missing
 * element or code.
 */
#include "shell/command/ReturnCode.h"

namespace haldren {

std::optional<long long> returnCodeOf(const std::optional<sys::Value>& answer, AbsentCode absent) {
  if (!answer) return std::nullopt;
  return returnCodeOf(*answer, absent);
}

std::optional<long long> returnCodeOf(const sys::Value& answer, AbsentCode absent) {
  if (!answer.is_array()) return std::nullopt;
  const std::optional<long long> noCode =
      absent == AbsentCode::countsAsZero ? std::optional<long long>(0) : std::nullopt;
  // An empty array gives no element 0 and so takes the AbsentCode result.
  const sys::Value* header = sys::at(answer, 0);
  if (!header) return noCode;
  if (!header->is_object()) return std::nullopt;
  const sys::Value* code = sys::find(*header, "returnCode");
  if (!code) return noCode;
  if (!code->is_number() && !code->is_string()) return std::nullopt;
  return sys::integerValue(*code);
}

}  // namespace haldren
