/*
 * Loads the page in a web view the screen's width and 64 points shorter than the screen. The web
 * view's delegate calls drive the bar's right item: the spinner turns on start and stops on
 * failure, and on finish a "确认" item takes its place.
 */
#include "shell/WebViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/InfoDetailController.h"
#include "shell/ProgressIndicator.h"

namespace haldren {

void WebViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();

  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  indicator_->setFrame({0, 0, 20, 20});
  // The spinner item is in the bar before loadRequest(), so the load's start shows in it.
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(indicator_));

  const ui::Rect screen = ui::Screen::main().bounds();
  webView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, screen.width(), screen.height() - 64));
  webView_->setDelegate(ui::Weak<ui::WebViewDelegate>(this));
  webView_->setScalesPageToFit(true);
  view()->addSubview(webView_);
  ui::URLRequest request;
  // Uses the same address rule as InfoDetailController.
  request.url = InfoDetailController::addressFor(urlStr_);
  webView_->loadRequest(request);
}

void WebViewController::webViewDidStartLoad(ui::WebView&) {
  indicator_->startAnimating();
}

void WebViewController::webViewDidFinishLoad(ui::WebView&) {
  indicator_->stopAnimating();
  // Each finished load sets a new "确认" item, including later loads inside the page. After the
  // first, the spinner is no longer in the bar.
  auto confirm = ui::BarButtonItem::withTitle("确认");
  confirm->setTarget(this, &WebViewController::confirmAction);
  navigationItem()->setRightBarButtonItem(confirm);
}

void WebViewController::didFailLoad(ui::WebView&, const ui::WebError& error) {
  sys::Log::write("error=" + error.description);
  indicator_->stopAnimating();
  ProgressIndicator::showMessage("网络出现问题", view());
}

void WebViewController::confirmAction() {
  auto navigation = navigationController();
  // Without a navigation controller the button does nothing.
  if (!navigation) return;
  if (isFinancing_)
    navigation->popViewController(true);
  else
    navigation->popToRootViewController(true);
}

}  // namespace haldren
