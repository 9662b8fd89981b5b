/*
 * Implements the shared helpers the project screens use to turn values into text and numbers. They
 * cover printf formatting through vsnprintf, product line names, record times read with one shared
 * date format, and UTF-16 lengths for fitting a font. They also give a clamped raise ratio, exact
 * money parsing into cents, and bid limits read from the stored defaults. Command-server answers
 * are read as arrays, with the return code taken through returnCodeOf and the record at element 1.
 * Session values and the logged-in member are read from the user defaults on every call.
 */
#include "projects/ProjectText.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/text/Text.h"
#include "shared/rules/BidRules.h"
#include "shell/command/PZAlertView.h"
#include "shell/utilities/ShownValue.h"

namespace haldren::projecttext {

std::string format(const char* pattern, ...) {
  va_list arguments;
  va_start(arguments, pattern);
  va_list copy;
  va_copy(copy, arguments);
  // The first pass measures with a null buffer. A va_list used by one vsnprintf cannot be reused,
  // so the second pass needs this copy.
  const int size = std::vsnprintf(nullptr, 0, pattern, copy);
  va_end(copy);
  std::string text;
  // A format error (negative size) and an empty result both give the empty text.
  if (size > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    // The buffer holds size + 1 bytes for the terminator, and the text is taken without it.
    std::vsnprintf(buffer.data(), buffer.size(), pattern, arguments);
    text.assign(buffer.data(), static_cast<std::size_t>(size));
  }
  va_end(arguments);
  return text;
}

std::string formatNumber(const char* pattern, double value) {
  char buffer[64];
  // snprintf cuts longer output to 63 bytes and always ends the buffer with a terminator.
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

std::optional<std::string> productLineName(long long projectType) {
  switch (projectType) {
    case 1:
      return "Corvix";
    case 2:
      return "转让项目";
    case 3:
      return "Pellion";
    case 4:
      return "Sarvok";
    case 5:
    case 6:
      return "Dalmero";
    default:
      return std::nullopt;
  }
}

std::int64_t secondsOf(const sys::Value& time) {
  if (!time.is_string()) return 0;
  // The formatter is built once on first use and shared by every later call.
  static const sys::DateFormatter formatter("yyyy-MM-dd HH:mm:ss");
  auto seconds = formatter.dateFromString(time.get<std::string>());
  // An unreadable time gives 0, the epoch, so it compares as earlier than any real time.
  return seconds ? static_cast<std::int64_t>(*seconds) : 0;
}

std::int64_t nowSeconds() {
  return static_cast<std::int64_t>(sys::CalendarClock::now());
}

std::string prefix(const sys::Value& value, std::size_t count) {
  const std::string text = shownText(value);
  return ui::substring(text, {0, count});
}

std::size_t length(const std::string& text) {
  return ui::utf16Length(text);
}

int fittingFontSize(const std::string& text, int largest, int smallest, int step, double width) {
  const double characters = static_cast<double>(length(text));
  for (int size = largest; size >= smallest; size -= step) {
    // Each character is counted as `size` points wide. For example, "10.10" (5 characters) in
    // width 80, going from 20 down by 2, gives 16: 20×5 = 100 and 18×5 = 90 are too wide, and 16×5
    // = 80 fits.
    if (size * characters <= width) return size;
  }
  return 0;
}

std::optional<float> raiseRatio(const sys::Value& actualAmount, const sys::Value& applyAmount) {
  const float applied = sys::floatValue(applyAmount);
  // The negated test also catches NaN, because !(NaN > 0) is true.
  if (!(applied > 0)) return std::nullopt;
  const float ratio = sys::floatValue(actualAmount) / applied;
  // A NaN or negative ratio shows 0. A ratio above 1 is clamped, e.g. 120 raised of 100 gives 1.
  if (!(ratio >= 0)) return 0.0f;
  return ratio > 1 ? 1.0f : ratio;
}

std::optional<std::int64_t> moneyCents(const sys::Value& amount) {
  if (amount.is_number_integer()) return amount.get<std::int64_t>() * 100;
  // A float is rounded to the nearest cent, e.g. 12.5 gives 1250.
  if (amount.is_number_float())
    return static_cast<std::int64_t>(std::llround(amount.get<double>() * 100));
  if (!amount.is_string()) return std::nullopt;
  const std::string text = amount.get<std::string>();
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  std::int64_t whole = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // The check runs before each new digit, so `whole` stops growing long before the cents could
    // overflow int64.
    if (whole > 100000000000000LL) return std::nullopt;
    whole = whole * 10 + (text[i] - '0');
  }
  std::int64_t fraction = 0;
  std::size_t decimals = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) {
      // A third decimal rejects the whole text: "1.234" gives nothing rather than 123.
      if (decimals == 2) return std::nullopt;
      fraction = fraction * 10 + (text[i] - '0');
    }
  }
  // Trailing characters, or a text with no digits at all ("", "-", "."), are rejected. "12."
  // passes and gives 1200.
  if (i != text.size() || digits + decimals == 0) return std::nullopt;
  // A single decimal counts tenths: "12.5" gives fraction 50 and 1250 cents.
  if (decimals == 1) fraction *= 10;
  const std::int64_t cents = whole * 100 + fraction;
  return negative ? -cents : cents;
}

std::optional<BidLimits> bidLimits(long long projectType) {
  auto stored = sys::UserDefaults::standard().objectForKey("controlLine");
  const sys::Value* limits = stored ? sys::at(*stored, 1) : nullptr;
  if (!limits || !limits->is_object()) return std::nullopt;
  // Lines that have keys read the stored object. For the others the limits come from the settings.
  const auto keys = rules::bidLimitKeys(projectType);
  BidLimits result;
  if (keys) {
    const sys::Value* least = sys::find(*limits, keys->least);
    const sys::Value* unit = sys::find(*limits, keys->unit);
    // If either key is missing the whole result is absent; it does not fall back to the settings.
    if (!least || !unit) return std::nullopt;
    result.least = *least;
    result.unit = *unit;
  } else {
    const auto& settings = sys::Settings::current();
    result.least = settings.otherInvestLeast;
    result.unit = settings.otherInvestUnit;
  }
  result.leastAmount = sys::integerValue(result.least);
  result.unitAmount = sys::integerValue(result.unit);
  // A step of 0 or less and a negative least bid are both refused.
  if (result.leastAmount < 0 || result.unitAmount <= 0) return std::nullopt;
  return result;
}

sys::Value sessionToken() {
  auto token = sys::UserDefaults::standard().objectForKey("token");
  // A stored null counts the same as no token.
  return token && !token->is_null() ? *token : sys::Value("");
}

sys::Value sessionUserId() {
  auto userId = sys::UserDefaults::standard().objectForKey("userId");
  return userId && !userId->is_null() ? *userId : sys::Value(0);
}

bool isMember(const sys::Value& userId) {
  if (userId.is_null()) return false;
  // A stored userId of 0 means nobody is logged in, and then no record matches.
  const long long member = sys::UserDefaults::standard().integerForKey("userId");
  return member != 0 && sys::integerValue(userId) == member;
}

bool answerSucceeded(const std::optional<sys::Value>& answer, AbsentCode absent) {
  return returnCodeOf(answer, absent) == 0;
}

void showRefusal(const std::optional<sys::Value>& answer) {
  // -1 lies outside the table: the default text. The alert table itself
  // takes a missing code as 0, which shows nothing.
  PZAlertView::showAlertView(answer ? returnCodeOf(*answer, AbsentCode::countsAsZero).value_or(0)
                                    : -1);
}

const sys::Value* recordOf(const std::optional<sys::Value>& answer) {
  if (!answer) return nullptr;
  const sys::Value* record = sys::at(*answer, 1);
  // An answer that is not an array, is too short, or has a non-object at element 1 gives null.
  return record && record->is_object() ? record : nullptr;
}

}  // namespace haldren::projecttext
