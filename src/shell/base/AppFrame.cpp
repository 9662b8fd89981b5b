/*
 * Keeps the installed Start in a function-local static. shared() and becomeRoot() forward to its
 * two functions.
 */
#include "shell/base/AppFrame.h"

#include <stdexcept>
#include <utility>

namespace haldren {

namespace {
AppFrame::Start& installedStart() {
  static AppFrame::Start start;
  return start;
}

const AppFrame::Start& start() {
  const AppFrame::Start& given = installedStart();
  // Both functions must be set. Using either static before install(), or after installing an empty
  // Start, throws std::logic_error.
  if (!given.shared || !given.becomeRoot)
    throw std::logic_error("the app's start-up is not installed");
  return given;
}
}  // namespace

std::shared_ptr<AppFrame> AppFrame::shared() {
  return start().shared();
}

void AppFrame::becomeRoot(const std::shared_ptr<ui::Window>& window, long tab) {
  start().becomeRoot(window, tab);
}

void AppFrame::install(Start start) {
  installedStart() = std::move(start);
}

}  // namespace haldren
