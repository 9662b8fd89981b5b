/*
 * Gives calendar time and calendar arithmetic in the client's zone. now() reads the system clock,
 * or on a virtual main loop a stored base plus the loop's virtual seconds. Each calculation builds
 * a fresh ICU Gregorian calendar at the moment and zone, edits its fields and reads seconds back.
 * Zone lookups take a mutex-guarded test override before the setting.
 */
#include "platform/foundation/CalendarClock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace sys {

namespace {
// Added to the loop's virtual seconds: with the base at fixedTestTime and the loop advanced by 60,
// now() is fixedTestTime + 60.
std::atomic<double> virtualBase{CalendarClock::fixedTestTime};
std::mutex zoneMutex;
std::string zoneOverride;

std::unique_ptr<icu::Calendar> calendarAt(double secondsSince1970,
                                          const std::string& zoneId = CalendarClock::timeZone()) {
  UErrorCode status = U_ZERO_ERROR;
  auto zone = std::unique_ptr<icu::TimeZone>(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
  // The members' region, as the phone's current calendar there: weeks start on Monday.
  auto calendar =
      std::make_unique<icu::GregorianCalendar>(zone.release(), icu::Locale("zh_CN"), status);
  calendar->setTime(secondsSince1970 * 1000.0, status);
  return calendar;
}

double secondsOf(const icu::Calendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  return calendar.getTime(status) / 1000.0;
}
}  // namespace

double CalendarClock::now() {
  auto& loop = RunLoop::main();
  if (loop.isVirtual()) return virtualBase.load() + loop.now();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void CalendarClock::setNow(double secondsSince1970) {
  auto& loop = RunLoop::main();
  if (!loop.isVirtual()) return;
  // Subtracting the loop's time makes now() return exactly the argument. With the loop at 30 and
  // setNow(1000), the base is 970, so now() is 1000, and 1060 after advance(60).
  virtualBase = secondsSince1970 - loop.now();
}

std::string CalendarClock::timeZone() {
  {
    std::lock_guard lock(zoneMutex);
    // The lock covers only the override; the setting is read after it is released.
    if (!zoneOverride.empty()) return zoneOverride;
  }
  return Settings::current().timeZone;
}

void CalendarClock::setTimeZone(const std::string& zoneId) {
  std::lock_guard lock(zoneMutex);
  zoneOverride = zoneId;
}

bool CalendarClock::isKnownTimeZone(const std::string& zoneId) {
  if (zoneId.empty()) return false;
  std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
  icu::UnicodeString id;
  zone->getID(id);
  // An unknown id still yields a zone, whose id is the unknown-zone id, so this comparison is what
  // tells unknown ids apart.
  return id != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

double CalendarClock::startOfDay(double secondsSince1970) {
  return startOfDay(secondsSince1970, timeZone());
}

double CalendarClock::startOfDay(double secondsSince1970, const std::string& zoneId) {
  auto calendar = calendarAt(secondsSince1970, zoneId);
  calendar->set(UCAL_HOUR_OF_DAY, 0);
  calendar->set(UCAL_MINUTE, 0);
  calendar->set(UCAL_SECOND, 0);
  calendar->set(UCAL_MILLISECOND, 0);
  return secondsOf(*calendar);
}

double CalendarClock::startOfToday() {
  return startOfDay(now());
}

double CalendarClock::startOfDaysAgo(int days) {
  auto calendar = calendarAt(now());
  UErrorCode status = U_ZERO_ERROR;
  // Steps whole calendar days across month ends. From March 1 with days 1 this lands on February's
  // last day, before the time is cleared.
  calendar->add(UCAL_DATE, -days, status);
  calendar->set(UCAL_HOUR_OF_DAY, 0);
  calendar->set(UCAL_MINUTE, 0);
  calendar->set(UCAL_SECOND, 0);
  calendar->set(UCAL_MILLISECOND, 0);
  return secondsOf(*calendar);
}

DateParts CalendarClock::parts(double secondsSince1970) {
  auto calendar = calendarAt(secondsSince1970);
  UErrorCode status = U_ZERO_ERROR;
  DateParts p;
  p.year = calendar->get(UCAL_EXTENDED_YEAR, status);
  // ICU months count from 0, so January 0 becomes 1.
  p.month = calendar->get(UCAL_MONTH, status) + 1;
  p.day = calendar->get(UCAL_DATE, status);
  p.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
  p.minute = calendar->get(UCAL_MINUTE, status);
  p.second = calendar->get(UCAL_SECOND, status);
  p.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
  p.weekOfYear = calendar->get(UCAL_WEEK_OF_YEAR, status);
  p.yearForWeekOfYear = calendar->get(UCAL_YEAR_WOY, status);
  return p;
}

void CalendarClock::reset() {
  virtualBase = fixedTestTime;
  // The empty id drops the override, so timeZone() reads the setting again.
  setTimeZone("");
}

}  // namespace sys
