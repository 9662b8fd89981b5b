#pragma once
// Comparing what a caller presents with a secret (a shared secret, a stored
// password hash) in time that does not depend on where the two first differ,
// so the answer's timing tells nothing of how much of a guess was right.
#include <string_view>

namespace crypto {

// Whether `given` is `expected`, compared in constant time for texts of one
// length; never when `expected` is empty (there is no secret to match).
bool sameSecret(std::string_view given, std::string_view expected);

}  // namespace crypto
