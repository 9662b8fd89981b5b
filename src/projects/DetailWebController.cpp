/*
 * Shows a project's web page with the tab bar hidden. `viewDidLoad` sets the title from `titleFor`
 * and then loads `url_`.
 */
#include "projects/DetailWebController.h"

#include "platform/foundation/Log.h"

namespace haldren {

DetailWebController::DetailWebController() {
  setHidesBottomBarWhenPushed(true);
}

std::string DetailWebController::titleFor(const std::optional<std::string>& projectType) {
  if (!projectType) return "质押物";
  // The string is read as an integer; "1" and "2" share a title, as do "5" and "6".
  switch (sys::integerValue(std::string_view(*projectType))) {
    case 1:
    case 2:
      return "Corvix";
    case 3:
      return "Pellion";
    case 4:
      return "Sarvok";
    case 5:
    case 6:
      return "Dalmero";
    case 7:
      return "安全保障";
    default:
      return "质押物";
  }
}

void DetailWebController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(titleFor(projectType_));
  loadPage(url_);
}

void DetailWebController::viewWillAppear(bool animated) {
  // A plain page: it takes no part in push routing.
  ui::ViewController::viewWillAppear(animated);
}

void DetailWebController::didFailLoad(ui::WebView&, const ui::WebError& error) {
  sys::Log::write("error=" + error.description);
  // The spinner is stopped only when the controller has one.
  if (indicator()) indicator()->stopAnimating();
}

}  // namespace haldren
