#include "projects/SecKillController.h"

namespace haldren {

void SecKillController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("首页");
}

}  // namespace haldren
