#pragma once
// Dates as text and back, on ICU: the patterns of the phone's date formatter
// ("yyyy-MM-dd HH:mm:ss", "yyyyMMddHHmmss", "ahh:mm", "eee", ...) with the
// same meaning, or a date and time style of a locale. A formatter reads and
// writes in the client's time zone (CalendarClock::timeZone(), looked up at
// each call) unless one is set, in the locale "zh_CN" unless one is set.
//
// Two mends of the phone's behaviour:
// - "Y" (week-based year) reads and writes the calendar year: the client's
//   "YYYY-MM-dd" and "YY-MM-dd HH:mm:ss" mean the year as written, which the
//   week-based year gets wrong in the last days of December.
// - Relative wording ("昨天") is decided against CalendarClock::now(), so it
//   follows the virtual clock in tests.
//
// Parsing is strict: the whole text must match the pattern, and "2016-02-30"
// is not a date. A two-letter year reads two digits as 20th/21st-century year
// (ICU's rule) and four digits as written.
//
//   sys::DateFormatter f("yyyy-MM-dd HH:mm:ss");
//   std::string text = f.stringFromDate(sys::CalendarClock::now());
//   std::optional<double> t = f.dateFromString("2016-06-15 10:00:00");
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

class DateFormatter {
 public:
  enum class Style { none, shortStyle, mediumStyle, longStyle, fullStyle };

  DateFormatter();
  explicit DateFormatter(std::string pattern);
  ~DateFormatter();
  DateFormatter(DateFormatter&&) noexcept;
  DateFormatter& operator=(DateFormatter&&) noexcept;

  // A pattern wins over the styles; an empty pattern uses the styles.
  void setDateFormat(std::string pattern);
  const std::string& dateFormat() const { return pattern_; }
  void setLocale(std::string localeId);
  const std::string& locale() const { return locale_; }
  // Empty: the client's zone at each call.
  void setTimeZone(std::string zoneId);
  void setDateStyle(Style style);
  void setTimeStyle(Style style);
  // With a date style: today, yesterday, the day before, tomorrow and the day
  // after are named in words of the locale ("今天", "昨天", ...).
  void setDoesRelativeDateFormatting(bool relative);

  std::string stringFromDate(double secondsSince1970) const;
  // Seconds since 1970 of the text, or absent when it does not match.
  std::optional<double> dateFromString(std::string_view text) const;

 private:
  struct Icu;
  Icu& icu() const;
  void changed();

  std::string pattern_;
  std::string locale_ = "zh_CN";
  std::string zone_;
  Style dateStyle_ = Style::none;
  Style timeStyle_ = Style::none;
  bool relative_ = false;
  mutable std::unique_ptr<Icu> icu_;
};

}  // namespace sys
