#pragma once
// What the funds screens read of an answer and of the session keys.
#include <cstdint>
#include <optional>

#include "platform/foundation/Value.h"

namespace haldren::funds {

// Element 0's `returnCode`, or -1 for an answer that cannot be read (no
// array, no element 0, no code): its alert is the default "请求超时".
std::int64_t returnCodeOf(const std::optional<sys::Value>& answer);

// A session key as the user defaults hold it (null when absent).
sys::Value stored(const char* key);

// {token, userId} as stored, in this order.
sys::Value sessionParameters();

}  // namespace haldren::funds
