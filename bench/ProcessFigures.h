#pragma once
// What a benchmark's process has spent: its processor time and the fields of
// /proc/self/status (its resident memory and the peak of it), read in the
// process (a forked child measures one road alone).
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

// The processor time of every thread of this process, in seconds.
inline double processorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); -1 when absent.
inline long statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size() + 1, field + ":") == 0)
      return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

}  // namespace bench
