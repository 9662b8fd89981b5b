#pragma once
// The screen for one page of the platform's web server (agreements, the web
// site): titled "详情" whatever the page's own title, with a small spinner as
// the navigation bar's right item while the page loads. The opener sets
// `url` before the push; the screen reads it once, when its view loads. An
// address that starts with "/" is a path on the web server of the settings.
//
// It makes its navigation bar opaque each time it appears and never
// registers for push routing. A page that fails to load shows the notice
// "网络出现问题".
#include <memory>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/WebView.h"
#include "shell/BaseViewController.h"

namespace haldren {

class InfoDetailController : public BaseViewController, public ui::WebViewDelegate {
 public:
  InfoDetailController() = default;

  const std::string& url() const { return url_; }
  void setUrl(const std::string& url) { url_ = url; }

  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicator() const { return indicator_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void webViewDidStartLoad(ui::WebView& webView) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void didFailLoad(ui::WebView& webView, const ui::WebError& error) override;

  // `url` as an address: a path gets the web server of the settings in front.
  static std::string addressFor(const std::string& url);

 private:
  std::string url_;
  std::shared_ptr<ui::WebView> webView_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
};

}  // namespace haldren
