#pragma once
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"

// Every process-wide service reset (an empty notification centre and log
// among them) and a virtual clock per test.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::ResetList::runAll();
    sys::RunLoop::main().useVirtualClock();
    sys::Log::setEcho(false);
  }
  void TearDown() override { sys::ResetList::runAll(); }
  static bool logHolds(const std::string& fragment) { return sys::Log::contains(fragment); }
};
