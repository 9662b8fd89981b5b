#include "support/CleanRun.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace support {

std::filesystem::path startCleanRun() {
  sys::Log::setEcho(false);
  sys::Log::clear();
  sys::RunLoop::main().useVirtualClock();
  return sys::AppHome::setTemporary();
}

}  // namespace support
