/*
 * Keeps one process-wide list of named resets in a function-local static guarded by a mutex. Both
 * are built on first use, so registrations made by static initializers in other files can add to
 * it whatever order files are initialized in. runAll and names work on a copy sorted by stage with
 * stable_sort, which keeps registration order within a stage.
 */
#include "platform/foundation/ResetList.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace sys {

namespace {
struct Entry {
  std::string name;
  ResetStage stage;
  ResetList::Reset reset;
};

std::mutex& listMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<Entry>& entries() {
  static std::vector<Entry> list;
  return list;
}

std::vector<Entry> ordered() {
  std::lock_guard lock(listMutex());
  // The copy is taken under the lock and the resets run after it is released, so a reset that
  // calls add does not deadlock. Such an entry only runs on a later runAll.
  auto list = entries();
  std::stable_sort(list.begin(), list.end(),
                   [](const Entry& a, const Entry& b) { return a.stage < b.stage; });
  return list;
}

// The foundation's own services.
const ResetRegistration notifications("notification centre", ResetStage::foundation,
                                      [] { NotificationCenter::standard().reset(); });
// These registrations share one file, so they are initialized in the order written and keep that
// order within the foundation stage.
const ResetRegistration settings("settings", ResetStage::foundation,
                                 [] { Settings::setCurrent(Settings::forTests()); });
const ResetRegistration log("log", ResetStage::foundation, [] { Log::clear(); });
const ResetRegistration calendar("calendar clock", ResetStage::foundation,
                                 [] { CalendarClock::reset(); });
// Last: drops what the resets before it posted or scheduled.
const ResetRegistration loop("run loop", ResetStage::foundation, [] { RunLoop::main().reset(); });
}  // namespace

void ResetList::add(std::string name, ResetStage stage, Reset reset) {
  std::lock_guard lock(listMutex());
  entries().push_back({std::move(name), stage, std::move(reset)});
}

void ResetList::runAll() {
  for (const auto& entry : ordered()) entry.reset();
}

std::vector<std::string> ResetList::names() {
  std::vector<std::string> out;
  for (const auto& entry : ordered()) out.push_back(entry.name);
  return out;
}

}  // namespace sys
