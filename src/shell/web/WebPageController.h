#pragma once
// What the screens that show one page of the web server have in common: a
// small spinner as the navigation bar's right item while the page loads, a
// web view filling the screen below the bar, and the notice "网络出现问题"
// when the page fails to load (the spinner item stays, stopped). A subclass
// names the address and what follows a finished load.
#include <memory>
#include <string>

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/WebView.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class WebPageController : public BaseViewController, public ui::WebViewDelegate {
 public:
  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }

  void webViewDidStartLoad(ui::WebView& webView) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void didFailLoad(ui::WebView& webView, const ui::WebError& error) override;

  // `url` as an address: a path gets the web server of the settings in front.
  static std::string addressFor(const std::string& url);

 protected:
  // Builds the spinner item and the web view and starts loading `url`; the
  // subclass's load step calls it once.
  void loadPage(const std::string& url);

 private:
  std::shared_ptr<ui::WebView> webView_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
};

}  // namespace haldren
