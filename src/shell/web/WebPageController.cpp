#include "shell/web/WebPageController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

std::string WebPageController::addressFor(const std::string& url) {
  if (!url.empty() && url.front() == '/') return sys::Settings::current().webServer + url;
  return url;
}

void WebPageController::loadPage(const std::string& url) {
  // The spinner stands in the bar before the load starts, so that the start
  // is shown.
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  indicator_->setFrame({0, 0, 20, 20});
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(indicator_));

  const ui::Rect screen = ui::Screen::main().bounds();
  webView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, screen.width(), screen.height() - 64));
  webView_->setDelegate(ui::Weak<ui::WebViewDelegate>(this));
  webView_->setScalesPageToFit(true);
  view()->addSubview(webView_);
  ui::URLRequest request;
  request.url = addressFor(url);
  webView_->loadRequest(request);
}

void WebPageController::webViewDidStartLoad(ui::WebView&) {
  indicator_->startAnimating();
}

void WebPageController::webViewDidFinishLoad(ui::WebView&) {
  indicator_->stopAnimating();
}

void WebPageController::didFailLoad(ui::WebView&, const ui::WebError& error) {
  sys::Log::write("error=" + error.description);
  indicator_->stopAnimating();
  // A page that did not come must not look like an empty page.
  ProgressIndicator::showMessage("网络出现问题", view());
}

}  // namespace haldren
