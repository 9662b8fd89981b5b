/*
 * Amounts are converted to and from whole int64 cents. `cents` reads server values, and
 * `typedCents` strictly checks what the member types. `text` prints cents with two decimals. `add`
 * sums with saturation. Callers keep all arithmetic in cents and only format at the end.
 */
#include "funds/Money.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace haldren::money {

namespace {

// These limits are the saturation values returned by `add` and both `cents` overloads.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::int64_t add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // Overflow needs both operands to share a sign, so the sign of `b` tells which limit was
  // crossed.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMax : kMin;
  return sum;
}

std::int64_t cents(std::string_view amount) {
  std::size_t i = 0;
  while (i < amount.size() && std::isspace(static_cast<unsigned char>(amount[i]))) ++i;
  bool negative = false;
  // The sign is read only once, right after leading blanks; a second sign ends the number.
  if (i < amount.size() && (amount[i] == '-' || amount[i] == '+')) negative = amount[i++] == '-';
  std::int64_t whole = 0;
  bool saturated = false;
  std::size_t digits = 0;
  for (; i < amount.size() && isDigit(amount[i]); ++i, ++digits) {
    // This bound keeps `whole * 100 + 99` within int64 once the next digit is appended. Further
    // digits are skipped but still counted, so the fraction is still found after them.
    if (whole > (kMax / 100 - 9) / 10) {
      saturated = true;
      continue;
    }
    whole = whole * 10 + (amount[i] - '0');
  }
  int fraction = 0;
  std::size_t decimals = 0;
  bool roundUp = false;
  if (i < amount.size() && amount[i] == '.') {
    for (++i; i < amount.size() && isDigit(amount[i]); ++i, ++decimals) {
      if (decimals < 2) {
        fraction = fraction * 10 + (amount[i] - '0');
      } else if (decimals == 2) {
        // Only the third decimal decides rounding, and later digits are ignored. For example,
        // "1.2349" gives 123 and "1.235" gives 124.
        roundUp = amount[i] >= '5';
      }
    }
  }
  // With no digit on either side of the point (for example "", "-" or "."), the result is 0 and
  // not a signed value.
  if (digits + decimals == 0) return 0;
  if (saturated) return negative ? kMin : kMax;
  // A single decimal is in tenths. For example, "1.5" reads fraction 5, which becomes 50, giving
  // 150 cents.
  if (decimals == 1) fraction *= 10;
  // Rounding is applied to the magnitude before the sign, so "-1.235" gives -124: rounding is away
  // from zero.
  std::int64_t value = whole * 100 + fraction + (roundUp ? 1 : 0);
  return negative ? -value : value;
}

std::int64_t cents(const sys::Value& amount) {
  // A string is read with the text parser above, so "12.345abc" gives 1235.
  if (amount.is_string()) return cents(std::string_view(amount.get_ref<const std::string&>()));
  if (amount.is_number_integer()) {
    if (amount.is_number_unsigned()) {
      auto value = amount.get<std::uint64_t>();
      // An unsigned value above int64 max / 100 would overflow once multiplied by 100, so it
      // saturates instead.
      return value > static_cast<std::uint64_t>(kMax / 100)
                 ? kMax
                 : static_cast<std::int64_t>(value) * 100;
    }
    auto value = amount.get<std::int64_t>();
    if (value > kMax / 100) return kMax;
    if (value < kMin / 100) return kMin;
    return value * 100;
  }
  if (amount.is_number_float()) {
    // The value is scaled before rounding. For example, 0.125 becomes 12.5 and rounds to 13; a
    // value that is not exact in binary may land one cent off.
    const double value = std::round(amount.get<double>() * 100);
    if (!std::isfinite(value)) return 0;
    // 9.2e18 is just under int64 max (about 9.223e18), so the cast below never overflows.
    if (value >= 9.2e18) return kMax;
    if (value <= -9.2e18) return kMin;
    return static_cast<std::int64_t>(value);
  }
  if (amount.is_boolean()) return amount.get<bool>() ? 100 : 0;
  return 0;
}

// There are no blanks, no sign and nothing trailing. Leading zeros are accepted, so "007" gives
// 700.
std::optional<std::int64_t> typedCents(std::string_view text) {
  std::size_t i = 0;
  std::int64_t whole = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    if (i >= 15) return std::nullopt;  // far beyond any balance
    whole = whole * 10 + (text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  int fraction = 0;
  if (i < text.size() && text[i] == '.') {
    std::size_t decimals = 0;
    for (++i; i < text.size() && isDigit(text[i]); ++i, ++decimals) {
      // A third decimal refuses the whole text instead of rounding it.
      if (decimals >= 2) return std::nullopt;
      fraction = fraction * 10 + (text[i] - '0');
    }
    // "12." has a point but no digits after it, so it is refused.
    if (decimals == 0) return std::nullopt;
    if (decimals == 1) fraction *= 10;
  }
  // Any character left over, such as a letter, a second point or a space, refuses the text.
  if (i != text.size()) return std::nullopt;
  return whole * 100 + fraction;
}

std::string text(std::int64_t cents) {
  const bool negative = cents < 0;
  // Negating in unsigned arithmetic keeps int64 min representable, since its magnitude does not
  // fit in int64.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string fraction = std::to_string(magnitude % 100);
  // The cents are padded to two digits. For example, -5 gives magnitude 5, fraction "05", and so
  // "-0.05".
  if (fraction.size() < 2) fraction.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

}  // namespace haldren::money
