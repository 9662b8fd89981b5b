#pragma once
// The environment of a process a test starts on a calendar clock of its own
// choosing: the shifted clock (ShiftedClock.c) preloaded into it once, and its
// shift counted from the clock of the test program that starts it. A test
// program may itself run shifted (LD_PRELOAD=... HALDREN_TEST_CLOCK_SHIFT=...
// build/tests/test_sandbox): a moment it picks ("half a second before
// midnight") is a moment of its own clock, so the shift it gives a child adds
// to the one it runs under.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace support {

inline constexpr std::string_view kClockShiftVariable = "HALDREN_TEST_CLOCK_SHIFT=";

// The seconds this process's calendar clock runs off the machine's: 0 unless
// it was started on a shifted clock.
inline double inheritedClockShift() {
  const char* shift = std::getenv("HALDREN_TEST_CLOCK_SHIFT");
  return shift ? std::strtod(shift, nullptr) : 0;
}

// `environment` (NAME=VALUE entries) for a process whose calendar clock runs
// `seconds` off this process's: the shifted clock `library` preloaded before
// the preloads already named (once, if they name it already), and the shift
// this process runs under added to `seconds`.
inline std::vector<std::string> withClockShift(const std::vector<std::string>& environment,
                                               const std::string& library, double seconds) {
  constexpr std::string_view kPreload = "LD_PRELOAD=";
  std::vector<std::string> shifted;
  std::string preload = library;
  for (const std::string& entry : environment) {
    const std::string_view variable(entry);
    if (variable.starts_with(kClockShiftVariable)) continue;
    if (variable.starts_with(kPreload)) {
      const std::string others(variable.substr(kPreload.size()));
      if (!others.empty()) {
        preload = others.find(library) == std::string::npos ? library + ":" + others : others;
      }
      continue;
    }
    shifted.push_back(entry);
  }
  shifted.push_back(std::string(kPreload) + preload);
  char shift[64];
  std::snprintf(shift, sizeof shift, "%.3f", inheritedClockShift() + seconds);
  shifted.push_back(std::string(kClockShiftVariable) + shift);
  return shifted;
}

}  // namespace support
