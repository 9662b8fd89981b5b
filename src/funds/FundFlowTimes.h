#pragma once
// The times the fund-flow queries carry, in the client's time zone: the start
// of a day ("yyyy-MM-dd 00:00:00") and now ("yyyy-MM-dd HH:mm:ss").
#include <cstdint>
#include <string>

namespace haldren::fundtimes {

// 00:00:00 of the date `secondsBack` seconds before now.
std::string dayStartText(std::int64_t secondsBack = 0);
// Now, to the second.
std::string nowText();

// Yesterday on the calendar clock, as a query's `fromTime` and `toTime`:
// its 00:00:00 and its last second (the server includes both ends, so
// nothing of today is counted).
struct Period {
  std::string fromTime;
  std::string toTime;
};
Period yesterday();

}  // namespace haldren::fundtimes
