/*
 * Formats calendar-clock times in the client's zone as query text, either a day's start or to the
 * second.
 */
#include "funds/FundFlowTimes.h"

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"

namespace haldren::fundtimes {

namespace {

std::string secondText(double when) {
  return sys::DateFormatter("yyyy-MM-dd HH:mm:ss").stringFromDate(when);
}

}  // namespace

std::string dayStartText(std::int64_t secondsBack) {
  // 86400 seconds back gives the previous calendar day's date, followed by a literal midnight.
  const double when = sys::CalendarClock::now() - static_cast<double>(secondsBack);
  return sys::DateFormatter("yyyy-MM-dd").stringFromDate(when) + " 00:00:00";
}

std::string nowText() {
  return secondText(sys::CalendarClock::now());
}

Period yesterday() {
  // One second before today's start is yesterday's 23:59:59.
  return {secondText(sys::CalendarClock::startOfDaysAgo(1)),
          secondText(sys::CalendarClock::startOfToday() - 1)};
}

}  // namespace haldren::fundtimes
