#pragma once
// The card number rule both sides apply: the client refuses a number before
// it binds the card, the sandbox when the binding comes.
#include <cstddef>
#include <string>

namespace haldren::rules {

// The digits of a card number the platform binds.
inline constexpr std::size_t kCardNumberDigits = 19;

// The Luhn check: the last digit checks the others, every second one from
// the right doubled. Anything but digits fails (a letter never counts as 0).
bool passesLuhn(const std::string& number);
// A number the platform binds: kCardNumberDigits digits passing the Luhn
// check.
bool isCardNumber(const std::string& number);

}  // namespace haldren::rules
