#pragma once
// How a screen shows a personal value it must not show whole (a borrower's
// real name, the member's identity-card number): its first character, then
// one "*" for every further character. A value of one character shows whole.
#include <string>

namespace haldren {

std::string maskedAfterFirst(const std::string& text);

}  // namespace haldren
