/*
 * Wires the help centre and about pages onto WebPageController. Each loads its kPath in
 * viewDidLoad, and each failed load logs the error's description and stops the indicator.
 */
#include "account/HelpCenterViewController.h"

#include "platform/foundation/Log.h"

namespace haldren {

void HelpCenterViewController::viewDidLoad() {
  WebPageController::viewDidLoad();
  setTitle("帮助中心");
  loadPage(kPath);
}

void HelpCenterViewController::didFailLoad(ui::WebView&, const ui::WebError& error) {
  sys::Log::write("error=" + error.description);
  indicator()->stopAnimating();
}

void AboutViewController::viewDidLoad() {
  WebPageController::viewDidLoad();
  loadPage(kPath);
  // The about page's web view is set to the whole view's bounds after its load has begun.
  webView()->setFrame(view()->bounds());
}

bool AboutViewController::shouldStartLoad(ui::WebView&, const ui::URLRequest&,
                                          ui::WebNavigationType) {
  if (indicator()) indicator()->startAnimating();
  return true;
}

void AboutViewController::didFailLoad(ui::WebView&, const ui::WebError& error) {
  sys::Log::write("error=" + error.description);
  indicator()->stopAnimating();
}

}  // namespace haldren
