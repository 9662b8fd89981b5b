#pragma once
// Internal to the drivers (Driver.cpp, TableDriver.cpp): how one action runs
// and how it tells why it could not happen.
#include <string>

#include "platform/foundation/RunLoop.h"

namespace ui::testing::detail {

// Lays out the key window's view tree (nothing without one).
void layoutWindow();

// One driver's actions and the reason the last of them failed.
class ActionLog {
 public:
  const std::string& error() const { return error_; }
  void clear() { error_.clear(); }
  // Records the reason; false, so that a step reads `return fail("...");`.
  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }
  // One action: a loop turn, then its posted work and a layout pass.
  template <class F>
  auto act(F f) -> decltype(f()) {
    error_.clear();
    layoutWindow();
    decltype(f()) result{};
    sys::RunLoop::main().turn([&] { result = f(); });
    sys::RunLoop::main().drain();
    layoutWindow();
    return result;
  }

 private:
  std::string error_;
};

}  // namespace ui::testing::detail
