#pragma once
// What the funds screens read of an answer and of the session keys, and how
// they open the screens of other areas.
#include <cstdint>
#include <optional>

#include "platform/foundation/Value.h"
#include "platform/ui/controllers/ViewController.h"
#include "shell/command/ReturnCode.h"

namespace haldren::funds {

// Element 0's `returnCode` (returnCodeOf(); `absent` says what an element 0
// without one is), or -1 for an answer that cannot be read: its alert is
// the default "请求超时".
std::int64_t codeOf(const std::optional<sys::Value>& answer, AbsentCode absent);

// A session key as the user defaults hold it (null when absent).
sys::Value stored(const char* key);

// {token, userId} as stored, in this order.
sys::Value sessionParameters();

// Pushes the screen of `className` (by the screen registry, with the
// opener's properties) on `from`'s navigation stack, animated; a class not
// registered yet is logged and nothing opens.
void pushByName(ui::ViewController& from, const std::string& className,
                const sys::Value& properties = sys::Value::object());

}  // namespace haldren::funds
