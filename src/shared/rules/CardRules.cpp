/*
 * Checks card numbers: digits only, the Luhn sum and, for binding, a fixed length.
 */
#include "shared/rules/CardRules.h"

#include <cctype>

namespace haldren::rules {

bool passesLuhn(const std::string& number) {
  // An empty string fails here, so it is never accepted with a sum of 0.
  if (number.empty()) return false;
  int sum = 0;
  for (std::size_t i = 0; i < number.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(number[i]))) return false;
    int digit = number[i] - '0';
    // Counting from the right starting at 0, odd positions are doubled. In "79927398713", the 1,
    // 8, 3, 2, 9 become 2, 7, 6, 4, 9, and the sum is 70, which passes.
    if ((number.size() - 1 - i) % 2 == 1) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
  }
  return sum % 10 == 0;
}

bool isCardNumber(const std::string& number) {
  return number.size() == kCardNumberDigits && passesLuhn(number);
}

}  // namespace haldren::rules
