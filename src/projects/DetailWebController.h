#pragma once
// A page of the platform's web server about a project: the safety page of
// its product line or the page on its collateral. The opener sets `url` (a
// path on the web server, or a whole address) and, for a safety page, the
// product-line number that picks the title: "1" and "2" "Corvix", "3"
// "Pellion", "4" "Sarvok", "5" and "6" "Dalmero", "7" "安全保障", anything
// else (or none) "质押物". A spinner stands as the bar's right item while the
// page loads; a page that fails to load only stops it and writes the error
// to the log. Hides the tab bar when pushed; never routes push messages.
#include <optional>
#include <string>

#include "shell/web/WebPageController.h"

namespace haldren {

class DetailWebController : public WebPageController {
 public:
  DetailWebController();

  const std::string& url() const { return url_; }
  void setUrl(const std::string& url) { url_ = url; }
  const std::optional<std::string>& projectType() const { return projectType_; }
  void setProjectType(const std::string& projectType) { projectType_ = projectType; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didFailLoad(ui::WebView& webView, const ui::WebError& error) override;

  // The title for a product-line number.
  static std::string titleFor(const std::optional<std::string>& projectType);

 private:
  std::string url_;
  std::optional<std::string> projectType_;
};

}  // namespace haldren
