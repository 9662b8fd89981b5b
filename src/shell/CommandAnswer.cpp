/*
 * Reads a command's answer. returnCode() takes element 0's `returnCode`, whether it is a number or
 * a string, and isSuccess() and showFailure() both build on it. rowsFrom() copies the answer's
 * later elements into a new array.
 */
#include "shell/CommandAnswer.h"

#include "platform/ui/AlertView.h"
#include "shell/PZAlertView.h"

namespace haldren {

std::optional<std::int64_t> CommandAnswer::returnCode(const std::optional<sys::Value>& answer) {
  if (!answer) return std::nullopt;
  const sys::Value* header = sys::at(*answer, 0);
  const sys::Value* code = header ? sys::find(*header, "returnCode") : nullptr;
  // A code of any other kind counts as absent, so showFailure() falls back to the connection
  // alert.
  if (!code || !(code->is_number() || code->is_string())) return std::nullopt;
  return sys::integerValue(*code);
}

void CommandAnswer::showFailure(const std::optional<sys::Value>& answer) {
  const auto code = returnCode(answer);
  if (!code) {
    showConnectionFailure();
    return;
  }
  PZAlertView::showAlertView(*code);
}

void CommandAnswer::showConnectionFailure() {
  ui::AlertView::show(PZAlertView::kDefaultText, "", {}, std::string(PZAlertView::kButtonTitle));
}

sys::Value CommandAnswer::rowsFrom(const std::optional<sys::Value>& answer, std::size_t first) {
  sys::Value rows = sys::Value::array();
  if (!answer || !answer->is_array()) return rows;
  // A `first` past the end, for example 3 on a two-element answer, skips the loop and leaves the
  // array empty.
  for (std::size_t i = first; i < answer->size(); ++i) rows.push_back((*answer)[i]);
  return rows;
}

}  // namespace haldren
