/*
 * Brings the process to a known start for a client test and returns the fresh home.
 */
#include "support/CleanRun.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "shell/start/AppDelegate.h"

namespace support {

std::filesystem::path startCleanRun() {
  // Runs first, so the log, clock, frame and home below are set on services already reset.
  sys::ResetList::runAll();
  sys::Log::setEcho(false);
  sys::RunLoop::main().useVirtualClock();
  haldren::AppDelegate::installFrame();
  return sys::AppHome::setTemporary();
}

}  // namespace support
