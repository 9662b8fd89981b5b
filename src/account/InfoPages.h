#pragma once
// The information pages any member opens from the settings list (and the
// Mine tab): the contact page built in the app, and the help centre and the
// about page of the web server, each with a small grey spinner at the right
// of the navigation bar while its page loads.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/controls/WebView.h"
#include "platform/ui/lists/TableView.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

// The web page screens' shared part: the spinner item and a web view that
// loads `path` of the web server once, when the view loads.
class InfoWebPageController : public BaseViewController, public ui::WebViewDelegate {
 public:
  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& activityView() const { return activityView_; }

  void webViewDidStartLoad(ui::WebView&) override;
  void webViewDidFinishLoad(ui::WebView&) override;
  void didFailLoad(ui::WebView&, const ui::WebError& error) override;

 protected:
  void loadPage(const std::string& path, const ui::Rect& frame, bool scalesToFit);

  std::shared_ptr<ui::WebView> webView_;
  std::shared_ptr<ui::ActivityIndicatorView> activityView_;
};

// "帮助中心": "/wap/help_rzd".
class HelpCenterViewController : public InfoWebPageController {
 public:
  static constexpr const char* kPath = "/wap/help_rzd";
  HelpCenterViewController();
  void viewDidLoad() override;
};

// The about page "/wap/aboutUs", titled by its opener; every request the
// page makes starts the spinner again.
class AboutViewController : public InfoWebPageController {
 public:
  static constexpr const char* kPath = "/wap/aboutUs";
  void viewDidLoad() override;
  bool shouldStartLoad(ui::WebView&, const ui::URLRequest&, ui::WebNavigationType) override;
};

// The contact page's table: the hotline card (the service number of the
// settings) and five channels whose values copy on a long press.
class ContactTableView : public ui::TableView,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate {
 public:
  explicit ContactTableView(const ui::Rect& frame);

  const std::vector<std::string>& leftArray() const { return leftArray_; }
  const std::vector<std::string>& rightArray() const { return rightArray_; }

  long numberOfSections(ui::TableView&) override { return 2; }
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView&,
                                                        const ui::IndexPath&) override {
    return std::nullopt;
  }

  void callAction();
  // A long press on the value of row `row` (0 to 4).
  void longPressAction(ui::LongPressGestureRecognizer& press);
  // The web view that dials (made by the first call).
  const std::shared_ptr<ui::WebView>& phoneCallWebView() const { return callWebView_; }

 private:
  std::vector<std::string> leftArray_, rightArray_;
  std::shared_ptr<ui::WebView> callWebView_;
};

class ContactController : public BaseViewController {
 public:
  ContactController();
  void viewDidLoad() override;
  const std::shared_ptr<ContactTableView>& tableView() const { return tableView_; }

 private:
  std::shared_ptr<ContactTableView> tableView_;
};

}  // namespace haldren
