#pragma once
// What the fuzz targets share: the settings they run under, and a check that
// stops the run with a message when two implementations disagree.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/Settings.h"

namespace fuzz {

// Test settings made current once (key, IV and marker of the tests).
inline const sys::Settings& settings() {
  static const sys::Settings current = [] {
    sys::Settings s = sys::Settings::forTests();
    sys::Settings::setCurrent(s);
    return s;
  }();
  return current;
}

// A disagreement is a finding: abort so that libFuzzer keeps the input.
inline void expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

inline std::string_view text(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
