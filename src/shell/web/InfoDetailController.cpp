#include "shell/web/InfoDetailController.h"

#include "platform/ui/controllers/NavigationController.h"

namespace haldren {

void InfoDetailController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("详情");
  loadPage(url_);
}

void InfoDetailController::viewWillAppear(bool animated) {
  // The platform's step only: this screen never routes push messages.
  ui::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

}  // namespace haldren
