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
#include <string>

#include "shell/web/WebPageController.h"

namespace haldren {

class InfoDetailController : public WebPageController {
 public:
  InfoDetailController() = default;

  const std::string& url() const { return url_; }
  void setUrl(const std::string& url) { url_ = url; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  std::string url_;
};

}  // namespace haldren
