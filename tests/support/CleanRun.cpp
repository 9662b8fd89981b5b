#include "support/CleanRun.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace support {

std::filesystem::path startCleanRun() {
  sys::Log::setEcho(false);
  sys::Log::clear();
  sys::RunLoop::main().useVirtualClock();
  sys::CalendarClock::reset();
  return sys::AppHome::setTemporary();
}

}  // namespace support
