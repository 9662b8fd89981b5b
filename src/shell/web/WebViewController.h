#pragma once
// A web page that ends a road: while the page at `urlStr` loads, a spinner
// stands as the navigation bar's right item; once it has loaded, the item
// becomes the button "确认". "确认" goes back to the screen that opened the
// page when `isFinancing` is set (the payment screen), else to the root of
// the navigation stack. An address that starts with "/" is a path on the
// web server of the settings. A page that fails to load shows the notice
// "网络出现问题" and keeps the spinner item, stopped.
#include <string>

#include "shell/web/WebPageController.h"

namespace haldren {

class WebViewController : public WebPageController {
 public:
  WebViewController() = default;

  const std::string& urlStr() const { return urlStr_; }
  void setUrlStr(const std::string& url) { urlStr_ = url; }
  bool isFinancing() const { return isFinancing_; }
  void setIsFinancing(bool financing) { isFinancing_ = financing; }

  void viewDidLoad() override;
  void webViewDidFinishLoad(ui::WebView& webView) override;

  // "确认".
  void confirmAction();

 private:
  std::string urlStr_;
  bool isFinancing_ = false;
};

}  // namespace haldren
