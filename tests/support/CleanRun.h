#pragma once
// The start of a test that runs client logic: every process-wide service
// reset (the platform reset list), a fresh temporary app home (user defaults,
// keychain, Documents), a silent empty log, the virtual clock with nothing
// queued, and the start-up installed as the app's frame, as the app's start
// installs it. Returns the home's path.
#include <filesystem>

namespace support {

std::filesystem::path startCleanRun();

}  // namespace support
