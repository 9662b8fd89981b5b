#pragma once
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

// A virtual clock, an empty notification centre and an empty log per test.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::RunLoop::main().useVirtualClock();
    sys::NotificationCenter::standard().reset();
    sys::Log::setEcho(false);
    sys::Log::clear();
  }
  void TearDown() override {
    sys::RunLoop::main().reset();
    sys::NotificationCenter::standard().reset();
  }
  static bool logHolds(const std::string& fragment) { return sys::Log::contains(fragment); }
};
