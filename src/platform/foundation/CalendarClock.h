#pragma once
// Calendar time: the seconds since 1970 that every date shown or sent is
// made from. When the main loop runs on the real clock it is the system's
// calendar clock; when the loop runs on the virtual clock (tests) it is a
// settable base plus the loop's virtual time, so advance(60) moves the date a
// minute and no test ever reads the machine's date. Dates are read and shown
// in the client's time zone: the `timeZone` setting unless a test sets
// another here. Nothing else in the client reads the wall clock.
//
//   sys::CalendarClock::setNow(sys::CalendarClock::fixedTestTime);
//   sys::RunLoop::main().advance(86400);            // one day later
//   double midnight = sys::CalendarClock::startOfToday();
#include <string>

namespace sys {

// Broken-down calendar fields of a moment in the client's time zone
// (Gregorian calendar; weeks as the members' region, China, counts them:
// Monday first).
struct DateParts {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;   // 0-23
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 1 Sunday .. 7 Saturday
  int weekOfYear = 0;
  int yearForWeekOfYear = 0;
};

class CalendarClock {
 public:
  // The calendar time a virtual clock starts from until a test sets one:
  // 2016-06-15 10:00:00 in Asia/Shanghai (a Wednesday).
  static constexpr double fixedTestTime = 1465956000;

  // Seconds since 1970 now (fractions kept).
  static double now();
  // Virtual clock only: makes the calendar time now `secondsSince1970`; it
  // then moves with the loop's virtual time. Ignored on the real clock.
  static void setNow(double secondsSince1970);

  // The IANA id of the zone dates are read and shown in.
  static std::string timeZone();
  // Overrides the setting (tests); an empty id goes back to the setting.
  static void setTimeZone(const std::string& zoneId);
  // Whether ICU knows `zoneId` (an unknown id would silently read as GMT).
  static bool isKnownTimeZone(const std::string& zoneId);

  // 00:00:00 of the day of `secondsSince1970` in the client's zone.
  static double startOfDay(double secondsSince1970);
  static double startOfDay(double secondsSince1970, const std::string& zoneId);
  // 00:00:00 today, and of the day `days` calendar days before today (a
  // calendar day may be 23 or 25 hours long where the zone has summer time).
  static double startOfToday();
  static double startOfDaysAgo(int days);
  // The calendar fields of a moment in the client's zone.
  static DateParts parts(double secondsSince1970);

  // Back to the fixed test time and the setting's zone (the platform reset).
  static void reset();
};

}  // namespace sys
