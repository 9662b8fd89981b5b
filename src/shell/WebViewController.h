#pragma once
// A web page that ends a road: while the page at `urlStr` loads, a spinner
// stands as the navigation bar's right item; once it has loaded, the item
// becomes the button "确认". "确认" goes back to the screen that opened the
// page when `isFinancing` is set (the payment screen), else to the root of
// the navigation stack. An address that starts with "/" is a path on the
// web server of the settings. A page that fails to load shows the notice
// "网络出现问题" and keeps the spinner item, stopped.
#include <memory>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/WebView.h"
#include "shell/BaseViewController.h"

namespace haldren {

class WebViewController : public BaseViewController, public ui::WebViewDelegate {
 public:
  WebViewController() = default;

  const std::string& urlStr() const { return urlStr_; }
  void setUrlStr(const std::string& url) { urlStr_ = url; }
  bool isFinancing() const { return isFinancing_; }
  void setIsFinancing(bool financing) { isFinancing_ = financing; }

  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }

  void viewDidLoad() override;

  void webViewDidStartLoad(ui::WebView& webView) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void didFailLoad(ui::WebView& webView, const ui::WebError& error) override;

  // "确认".
  void confirmAction();

 private:
  std::string urlStr_;
  bool isFinancing_ = false;
  std::shared_ptr<ui::WebView> webView_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
};

}  // namespace haldren
