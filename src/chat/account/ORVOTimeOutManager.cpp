/*
 * Holds the one time-out instance in a function-local unique_ptr: ins() makes it on demand,
 * releaseMemery() drops it, and the platform's reset list drops it at the screens stage. The
 * timer's callback goes through exists() and ins() instead of capturing this, so a fire after the
 * instance was dropped touches nothing.
 */
#include "chat/account/ORVOTimeOutManager.h"

#include "platform/foundation/ResetList.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

namespace {

std::unique_ptr<ORVOTimeOutManager>& shared() {
  static std::unique_ptr<ORVOTimeOutManager> instance;
  return instance;
}

const sys::ResetRegistration resetTimeOut("chat account time-out", sys::ResetStage::screens,
                                          [] { ORVOTimeOutManager::releaseMemery(); });

}  // namespace

ORVOTimeOutManager& ORVOTimeOutManager::ins() {
  auto& instance = shared();
  if (!instance) instance.reset(new ORVOTimeOutManager());
  return *instance;
}

bool ORVOTimeOutManager::exists() {
  return shared() != nullptr;
}

void ORVOTimeOutManager::releaseMemery() {
  // Moved out first: the instance's end may release the last hold on a
  // screen, whose teardown must find no half-dropped instance.
  auto instance = std::move(shared());
}

ORVOTimeOutManager::~ORVOTimeOutManager() {
  Gtimer_.cancel();
}

void ORVOTimeOutManager::startTimerWithVC(const ui::ViewControllerPtr& screen) {
  Gtimer_.cancel();
  viewController_ = screen;
  Gtimer_ = sys::RunLoop::main().after(kSeconds, [] {
    if (exists()) ins().timerFired();
  });
}

void ORVOTimeOutManager::stopTimer() {
  Gtimer_.cancel();
  releaseMemery();
}

void ORVOTimeOutManager::timerFired() {
  // The screen is moved out first, so releaseMemery below does not free the hold in use here; its
  // view is only asked for when it is already loaded.
  auto screen = std::move(viewController_);
  if (screen && screen->isViewLoaded()) ProgressIndicator::hideAll(screen->view(), true);
  Gtimer_.cancel();
  releaseMemery();
}

}  // namespace haldren
