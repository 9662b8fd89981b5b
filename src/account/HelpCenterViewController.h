#pragma once
// The help centre and the about page: pages of the web server with a small
// spinner in the navigation bar while they load. A page that does not load
// leaves the web view empty; the spinner stops and the error is logged.
#include "shell/WebPageController.h"

namespace haldren {

class HelpCenterViewController : public WebPageController {
 public:
  static constexpr const char* kPath = "/wap/help_rzd";
  HelpCenterViewController() { setHidesBottomBarWhenPushed(true); }
  void viewDidLoad() override;
  void didFailLoad(ui::WebView& webView, const ui::WebError& error) override;
};

// No title of its own: the opener gives one (or none).
class AboutViewController : public WebPageController {
 public:
  static constexpr const char* kPath = "/wap/aboutUs";
  void viewDidLoad() override;
  // Every request is allowed and starts the spinner, links included.
  bool shouldStartLoad(ui::WebView& webView, const ui::URLRequest& request,
                       ui::WebNavigationType type) override;
  void didFailLoad(ui::WebView& webView, const ui::WebError& error) override;
};

}  // namespace haldren
