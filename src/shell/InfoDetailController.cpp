#include "shell/InfoDetailController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/ProgressIndicator.h"

namespace haldren {

std::string InfoDetailController::addressFor(const std::string& url) {
  if (!url.empty() && url.front() == '/') return sys::Settings::current().webServer + url;
  return url;
}

void InfoDetailController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("详情");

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
  request.url = addressFor(url_);
  webView_->loadRequest(request);
}

void InfoDetailController::viewWillAppear(bool animated) {
  // The platform's step only: this screen never routes push messages.
  ui::ViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

void InfoDetailController::webViewDidStartLoad(ui::WebView&) {
  indicator_->startAnimating();
}

void InfoDetailController::webViewDidFinishLoad(ui::WebView&) {
  indicator_->stopAnimating();
}

void InfoDetailController::didFailLoad(ui::WebView&, const ui::WebError& error) {
  sys::Log::write("error=" + error.description);
  indicator_->stopAnimating();
  // A page that did not come must not look like an empty page.
  ProgressIndicator::showMessage("网络出现问题", view());
}

}  // namespace haldren
