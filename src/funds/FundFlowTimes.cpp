#include "funds/FundFlowTimes.h"

#include <ctime>

namespace haldren::fundtimes {

namespace {

std::string format(std::time_t when, const char* pattern) {
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[32] = {};
  std::strftime(buffer, sizeof buffer, pattern, &local);
  return buffer;
}

}  // namespace

std::string dayStartText(std::int64_t secondsBack) {
  return format(std::time(nullptr) - static_cast<std::time_t>(secondsBack), "%Y-%m-%d 00:00:00");
}

std::string nowText() {
  return format(std::time(nullptr), "%Y-%m-%d %H:%M:%S");
}

}  // namespace haldren::fundtimes
