#pragma once
// A web view. It fetches the page over the HTTP client (net::HttpClient) and
// keeps what came back; it runs no script and draws nothing. The delegate is
// asked whether to start, then told of the start and of the finish or the
// failure. A "tel:" (or "telprompt:") address the delegate lets through is
// not fetched: it goes to Application::openURL, as the phone dials it, and
// the page on screen stays. A test or the front end may replace the loader.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/ui/lists/ScrollView.h"

namespace ui {

class WebView;

struct URLRequest {
  URLRequest() = default;
  URLRequest(std::string address) : url(std::move(address)) {}  // NOLINT: a request is its URL
  URLRequest(const char* address) : url(address) {}             // NOLINT

  std::string url;
  std::string method = "GET";
  std::vector<net::Header> headers;
  std::string body;
  double timeout = 60;
  bool operator==(const URLRequest& o) const {
    return url == o.url && method == o.method && body == o.body;
  }
};

enum class WebNavigationType {
  LinkClicked,
  FormSubmitted,
  BackForward,
  Reload,
  FormResubmitted,
  Other
};

struct WebError {
  int code = 0;             // the HTTP client's error code number, or the HTTP status
  std::string domain;       // "NSURLErrorDomain" or "WebKitErrorDomain"
  std::string description;  // the "%@" text
};

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool shouldStartLoad(WebView&, const URLRequest&, WebNavigationType) { return true; }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void didFailLoad(WebView&, const WebError&) {}
};

class WebView : public View {
 public:
  using Loader = std::function<void(const URLRequest&, std::function<void(net::Response)>)>;

  WebView();
  explicit WebView(const Rect& frame);
  ~WebView() override;

  // Asks the delegate, then (if allowed) starts the fetch and tells the
  // delegate it started; the answer arrives on the main loop.
  void loadRequest(const URLRequest& request);
  // Shows an HTML text at once (start and finish are told in the next turn).
  void loadHTMLString(const std::string& html, const std::string& baseURL = {});
  void reload();
  void stopLoading();
  bool canGoBack() const { return history_.size() > 1; }
  void goBack();

  const std::optional<URLRequest>& request() const { return request_; }
  bool isLoading() const { return loading_; }
  // What the last finished load brought: status, content type and body.
  long statusCode() const { return status_; }
  const std::string& content() const { return content_; }
  // The page's <title>, when it has one.
  std::string documentTitle() const;
  // No script runs: the answer is always the empty text.
  std::string stringByEvaluatingJavaScript(const std::string& script);

  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool s) { scalesPageToFit_ = s; }
  std::shared_ptr<ScrollView> scrollView();

  Weak<WebViewDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<WebViewDelegate> d) { delegate_ = std::move(d); }

  // The fetch used by every web view (default: net::HttpClient::shared()).
  static void setLoader(Loader loader);
  static void resetLoader();

  std::string dumpDetails() const override;

 private:
  void start(const URLRequest& request, bool record);

  std::optional<URLRequest> request_;
  std::vector<URLRequest> history_;
  bool loading_ = false;
  long status_ = 0;
  std::string content_;
  bool scalesPageToFit_ = false;
  std::shared_ptr<ScrollView> scrollView_;
  Weak<WebViewDelegate> delegate_;
  int generation_ = 0;  // only the latest load, until stopped, may answer
};

}  // namespace ui
