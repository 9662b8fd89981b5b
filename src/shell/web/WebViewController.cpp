/*
 * Loads urlStr through WebPageController, replaces the stopped spinner with a "确认" button once the
 * page has loaded, and pops back according to isFinancing when that button is tapped.
 */
#include "shell/web/WebViewController.h"

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"

namespace haldren {

void WebViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  loadPage(urlStr_);
}

void WebViewController::webViewDidFinishLoad(ui::WebView& webView) {
  // The base step stops the spinner before the bar item that holds it is replaced.
  WebPageController::webViewDidFinishLoad(webView);
  auto confirm = ui::BarButtonItem::withTitle("确认");
  confirm->setTarget(this, &WebViewController::confirmAction);
  navigationItem()->setRightBarButtonItem(confirm);
}

void WebViewController::confirmAction() {
  auto navigation = navigationController();
  if (!navigation) return;
  if (isFinancing_)
    navigation->popViewController(true);
  else
    navigation->popToRootViewController(true);
}

}  // namespace haldren
