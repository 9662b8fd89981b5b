/*
 * Sorts a command's answer by its return code into success, refusal or unreadable, keeps element 1
 * for field reads, and maps each kind to the alert it shows.
 */
#include "account/CommandAnswer.h"

#include "shell/command/PZAlertView.h"

namespace haldren {

CommandAnswer CommandAnswer::read(const std::optional<sys::Value>& answer, AbsentCode absent) {
  CommandAnswer result;
  const std::optional<long long> code = returnCodeOf(answer, absent);
  // With no code, kind stays unreadable and element1 stays null, so text() then returns nothing.
  if (!code) return result;
  result.returnCode = *code;
  result.kind = result.returnCode == 0 ? Kind::success : Kind::refused;
  if (const sys::Value* element = sys::at(*answer, 1)) result.element1 = *element;
  return result;
}

std::optional<std::string> CommandAnswer::text(const char* key) const {
  if (!hasElement1()) return std::nullopt;
  const sys::Value* value = sys::find(element1, key);
  // Objects and arrays are refused as well as null, so only scalar values become text.
  if (!value || value->is_null() || value->is_structured()) return std::nullopt;
  return sys::describe(*value);
}

void CommandAnswer::showFailure() const {
  switch (kind) {
    case Kind::success:
      return;
    case Kind::refused:
      PZAlertView::showAlertView(returnCode);
      return;
    case Kind::unreadable:
      // Any code outside the table shows the default text.
      PZAlertView::showAlertView(-1);
      return;
  }
}

}  // namespace haldren
