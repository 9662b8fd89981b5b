#pragma once
// The start of a test that runs client logic: every process-wide service
// reset (the platform reset list), a fresh temporary app home (user defaults,
// keychain, Documents), a silent empty log and the virtual clock with nothing
// queued. Returns the home's path.
#include <filesystem>

namespace support {

std::filesystem::path startCleanRun();

}  // namespace support
