/*
 * Builds ICU formatters lazily and caches them in `icu_`: each setter calls changed() to drop the
 * cache, and the next icu() builds them again from the pattern, locale and styles. The cache also
 * remembers which zone it last adopted, so a change in the client's zone is picked up without
 * rebuilding. stringFromDate names days within two of today in the locale's words and writes every
 * other date with the main format. dateFromString parses with that same format and accepts only
 * input it consumes whole.
 */
#include "platform/foundation/DateFormatter.h"

#include <cmath>

#include <unicode/datefmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "platform/foundation/CalendarClock.h"

namespace sys {

namespace {
// The pattern with every unquoted "Y" read as "y" (calendar year).
icu::UnicodeString calendarYearPattern(const std::string& pattern) {
  // Quotes toggle a literal run, so in "'Y'YYYY" the quoted Y stays and the rest become "yyyy"; a
  // doubled quote toggles twice and leaves the state as it was.
  std::string out;
  out.reserve(pattern.size());
  bool quoted = false;
  for (char c : pattern) {
    if (c == '\'') quoted = !quoted;
    out.push_back(!quoted && c == 'Y' ? 'y' : c);
  }
  return icu::UnicodeString::fromUTF8(out);
}

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
  switch (style) {
    case DateFormatter::Style::none:
      return icu::DateFormat::kNone;
    case DateFormatter::Style::shortStyle:
      return icu::DateFormat::kShort;
    case DateFormatter::Style::mediumStyle:
      return icu::DateFormat::kMedium;
    case DateFormatter::Style::longStyle:
      return icu::DateFormat::kLong;
    case DateFormatter::Style::fullStyle:
      return icu::DateFormat::kFull;
  }
  // Reached only by a value outside the enum's named cases.
  return icu::DateFormat::kNone;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}
}  // namespace

struct DateFormatter::Icu {
  std::unique_ptr<icu::DateFormat> format;
  std::unique_ptr<icu::DateFormat> timeOnly;  // relative wording: the time part
  std::string zone;                           // the zone `format` stands in
};

DateFormatter::DateFormatter() = default;
DateFormatter::DateFormatter(std::string pattern) : pattern_(std::move(pattern)) {}
DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

// Only drops the cache; nothing is rebuilt until the next icu().
void DateFormatter::changed() {
  icu_.reset();
}

void DateFormatter::setDateFormat(std::string pattern) {
  pattern_ = std::move(pattern);
  changed();
}
void DateFormatter::setLocale(std::string localeId) {
  locale_ = std::move(localeId);
  changed();
}
void DateFormatter::setTimeZone(std::string zoneId) {
  zone_ = std::move(zoneId);
  changed();
}
void DateFormatter::setDateStyle(Style style) {
  dateStyle_ = style;
  changed();
}
void DateFormatter::setTimeStyle(Style style) {
  timeStyle_ = style;
  changed();
}
void DateFormatter::setDoesRelativeDateFormatting(bool relative) {
  relative_ = relative;
  changed();
}

DateFormatter::Icu& DateFormatter::icu() const {
  // Worked out on every call, not cached, because with no zone set the client's zone may change
  // while the cached formatters live on.
  const std::string zone = zone_.empty() ? CalendarClock::timeZone() : zone_;
  if (!icu_) {
    icu_ = std::make_unique<Icu>();
    const icu::Locale locale(locale_.c_str());
    UErrorCode status = U_ZERO_ERROR;
    // An empty pattern with both styles none also takes this branch, giving a SimpleDateFormat
    // with an empty pattern.
    if (!pattern_.empty() || (dateStyle_ == Style::none && timeStyle_ == Style::none)) {
      icu_->format =
          std::make_unique<icu::SimpleDateFormat>(calendarYearPattern(pattern_), locale, status);
      // A pattern ICU refuses falls back to an empty pattern, so `format` is still set afterwards.
      if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        icu_->format =
            std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(), locale, status);
      }
    } else {
      icu_->format.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle_),
                                                                 icuStyle(timeStyle_), locale));
      // Made only for relative wording, where the time is written after the day's word.
      if (relative_ && timeStyle_ != Style::none) {
        icu_->timeOnly.reset(icu::DateFormat::createTimeInstance(icuStyle(timeStyle_), locale));
      }
    }
    // What the phone does: the whole text must be a date of the pattern.
    icu_->format->setLenient(false);
  }
  // adoptTimeZone takes ownership of the zone passed in, so each formatter gets a zone object of
  // its own.
  if (icu_->zone != zone) {
    icu_->zone = zone;
    icu_->format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    if (icu_->timeOnly) {
      icu_->timeOnly->adoptTimeZone(
          icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    }
  }
  return *icu_;
}

std::string DateFormatter::stringFromDate(double secondsSince1970) const {
  auto& formats = icu();
  // Relative wording applies only in style mode: a pattern always wins, and a date style is
  // needed.
  if (relative_ && pattern_.empty() && dateStyle_ != Style::none) {
    // Whole calendar days between the date and today, in the formatter's zone.
    const std::string zone = zone_.empty() ? CalendarClock::timeZone() : zone_;
    // Rounding absorbs days that are not 86400 seconds long: a 23-hour day gives -82800 / 86400 =
    // -0.958, which rounds to -1 (yesterday).
    const double days = std::round((CalendarClock::startOfDay(secondsSince1970, zone) -
                                    CalendarClock::startOfDay(CalendarClock::now(), zone)) /
                                   86400.0);
    static const UDateDirection directions[] = {UDAT_DIRECTION_LAST_2, UDAT_DIRECTION_LAST,
                                                UDAT_DIRECTION_THIS, UDAT_DIRECTION_NEXT,
                                                UDAT_DIRECTION_NEXT_2};
    if (days >= -2 && days <= 2) {
      UErrorCode status = U_ZERO_ERROR;
      icu::RelativeDateTimeFormatter words(icu::Locale(locale_.c_str()), status);
      icu::UnicodeString text;
      if (U_SUCCESS(status)) {
        // The offset maps days -2..2 onto indexes 0..4, e.g. -1 → LAST.
        words.format(directions[static_cast<int>(days) + 2], UDAT_ABSOLUTE_DAY, text, status);
      }
      // If ICU fails or gives no words, control falls through to the plain format below.
      if (U_SUCCESS(status) && !text.isEmpty()) {
        if (formats.timeOnly) {
          icu::UnicodeString time;
          // ICU's UDate counts milliseconds, hence the factor of 1000.
          formats.timeOnly->format(secondsSince1970 * 1000.0, time);
          text.append(u' ').append(time);
        }
        return utf8(text);
      }
    }
  }
  icu::UnicodeString text;
  formats.format->format(secondsSince1970 * 1000.0, text);
  return utf8(text);
}

std::optional<double> DateFormatter::dateFromString(std::string_view text) const {
  auto& formats = icu();
  const auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  icu::ParsePosition position(0);
  const UDate date = formats.format->parse(input, position);
  // A parse that stops early fails: "2016-06-15 10:00:00x" stops before the "x", so the index is
  // not the input's length and nothing is returned.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length() || input.isEmpty()) {
    return std::nullopt;
  }
  return date / 1000.0;
}

}  // namespace sys
