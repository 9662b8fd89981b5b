#pragma once
// Money as the funds screens add and show it: whole cents, never floating
// point, so 1234567.89 stays 1234567.89 however many amounts are summed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace haldren::money {

// The cents of an amount as the server sends it: a number, or a text read
// the way the platform reads a number out of text (leading blanks, a sign,
// digits, a fraction; whatever follows is ignored). A third decimal and
// beyond round half away from zero. Anything without a number (null, "",
// "abc", an object) is 0. Far too large amounts saturate.
std::int64_t cents(const sys::Value& amount);
std::int64_t cents(std::string_view amount);

// An amount typed by the member: digits with at most two decimals ("12",
// "12.5", "12.50", ".5" is refused), nothing else; absent otherwise.
std::optional<std::int64_t> typedCents(std::string_view text);

// Two decimals: "1234.50", "-0.05", "0.00".
std::string text(std::int64_t cents);

// Sum with saturation at the int64 limits.
std::int64_t add(std::int64_t a, std::int64_t b);

}  // namespace haldren::money
