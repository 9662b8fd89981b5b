#include "funds/FundFlowTimes.h"

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"

namespace haldren::fundtimes {

std::string dayStartText(std::int64_t secondsBack) {
  const double when = sys::CalendarClock::now() - static_cast<double>(secondsBack);
  return sys::DateFormatter("yyyy-MM-dd").stringFromDate(when) + " 00:00:00";
}

std::string nowText() {
  return sys::DateFormatter("yyyy-MM-dd HH:mm:ss").stringFromDate(sys::CalendarClock::now());
}

}  // namespace haldren::fundtimes
