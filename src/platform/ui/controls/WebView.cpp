/*
 * Fetches pages for a web view through one loader shared by every view, falling back to the shared
 * HTTP client, and keeps the status and body of the last finished load. loadRequest, reload and
 * goBack all go through start. start asks the delegate, hands tel and telprompt addresses to the
 * application, records history when told to, and bumps a generation counter. loadHTMLString takes
 * the same steps but answers on the next main-loop turn. An answer is applied only while the
 * counter still matches, so stopLoading or a newer load drops it.
 */
#include "platform/ui/controls/WebView.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/Application.h"

namespace ui {

namespace {
// The loader lives in a function-local static, so every WebView shares one slot; an empty slot
// means start falls back to defaultLoad.
WebView::Loader& loaderSlot() {
  static WebView::Loader loader;
  return loader;
}

// Copies method, URL, headers, body and timeout field by field into a net::Request and passes the
// completion straight to the shared HTTP client.
void defaultLoad(const URLRequest& r, std::function<void(net::Response)> done) {
  net::Request req;
  req.method = r.method;
  req.url = r.url;
  req.headers = r.headers;
  req.body = r.body;
  req.timeout = r.timeout;
  net::HttpClient::shared().send(std::move(req), std::move(done));
}
}  // namespace

WebView::WebView() {
  setBackgroundColor(Color::whiteColor());
}

WebView::WebView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::whiteColor());
}

WebView::~WebView() = default;

void WebView::setLoader(Loader loader) {
  loaderSlot() = std::move(loader);
}
void WebView::resetLoader() {
  loaderSlot() = nullptr;
}

// Created on the first call, sized to the current bounds and set to follow width and height
// changes; later calls return the same view.
std::shared_ptr<ScrollView> WebView::scrollView() {
  if (!scrollView_) {
    scrollView_ = std::make_shared<ScrollView>(bounds());
    scrollView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    addSubview(scrollView_);
  }
  return scrollView_;
}

namespace {
bool isHandedToTheSystem(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  const std::string scheme = sys::asciiLower(url.substr(0, colon));
  return scheme == "tel" || scheme == "telprompt";
}
}  // namespace

void WebView::loadRequest(const URLRequest& request) {
  start(request, true);
}

// record is false for reload and goBack, so those do not push another history entry.
void WebView::start(const URLRequest& request, bool record) {
  // Holds the view, when a shared pointer owns it, so that a delegate call cannot drop the last
  // reference while start is still running.
  auto keep = weak_from_this().lock();
  // A refusing delegate leaves request_, history_ and the loading state untouched.
  if (auto* d = delegate_.get())
    if (!d->shouldStartLoad(*this, request, WebNavigationType::Other)) return;
  if (isHandedToTheSystem(request.url)) {
    // A phone number is dialled by the phone, not shown as a page: the page
    // on screen stays as it is.
    Application::shared().openURL(request.url);
    return;
  }
  request_ = request;
  if (record) history_.push_back(request);
  loading_ = true;
  // The callback captures this number and ignores the answer once a later load or stopLoading has
  // moved the counter. For example, with loads 1 and 2 both in flight, only load 2's answer is
  // applied.
  int gen = ++generation_;
  if (auto* d = delegate_.get()) d->webViewDidStartLoad(*this);
  // A page view need not be held by a shared pointer, so the answer checks
  // the view's life and holds it, where it can, only while the delegate runs.
  auto done = whileAlive(this, checkOnly, [this, gen](net::Response response) {
    if (generation_ != gen) return;  // stopped or superseded
    auto keepSelf = weak_from_this().lock();
    loading_ = false;
    // On failure the previous status_ and content_ are kept; only loading_ is cleared before
    // didFailLoad, and the code is the client's error code cast to int.
    if (response.error) {
      WebError e;
      e.code = static_cast<int>(response.error->code);
      e.domain = "NSURLErrorDomain";
      e.description = response.error->description();
      if (auto* d = delegate_.get()) d->didFailLoad(*this, e);
      return;
    }
    status_ = response.status;
    content_ = std::move(response.body);
    if (auto* d = delegate_.get()) d->webViewDidFinishLoad(*this);
  });
  // The slot is read at call time, so replacing the loader later does not affect a load already
  // handed off.
  if (loaderSlot())
    loaderSlot()(request, done);
  else
    defaultLoad(request, done);
}

// An empty baseURL is recorded as "about:blank"; history_ is not touched, so goBack returns to the
// recorded requests.
void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  auto keep = weak_from_this().lock();
  URLRequest r;
  r.url = baseURL.empty() ? "about:blank" : baseURL;
  if (auto* d = delegate_.get())
    if (!d->shouldStartLoad(*this, r, WebNavigationType::Other)) return;
  request_ = r;
  loading_ = true;
  int gen = ++generation_;
  if (auto* d = delegate_.get()) d->webViewDidStartLoad(*this);
  // Finishing is posted to the main run loop, so the delegate hears of the start and the finish in
  // separate turns; the status is always 200.
  sys::RunLoop::main().post(whileAlive(this, checkOnly, [this, gen, html] {
    if (generation_ != gen) return;
    loading_ = false;
    status_ = 200;
    content_ = html;
    if (auto* d = delegate_.get()) d->webViewDidFinishLoad(*this);
  }));
}

// Does nothing until a first request has been made.
void WebView::reload() {
  if (request_) start(*request_, false);
}

// Only the counter moves: a pending answer returns early, no delegate call is made, and the
// current content stays.
void WebView::stopLoading() {
  ++generation_;
  loading_ = false;
}

// The last entry is the current page. With [A,B,C], C is popped and B is loaded without being
// recorded again, leaving [A,B].
void WebView::goBack() {
  if (history_.size() < 2) return;
  history_.pop_back();
  start(history_.back(), false);
}

// Searches a lowercased copy but cuts from the original, which relies on asciiLower keeping byte
// positions. For example, "<TITLE x>Hi</Title>" gives "Hi".
std::string WebView::documentTitle() const {
  const std::string lower = sys::asciiLower(content_);
  auto open = lower.find("<title");
  if (open == std::string::npos) return {};
  auto start = lower.find('>', open);
  auto end = lower.find("</title>", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  return content_.substr(start + 1, end - start - 1);
}

std::string WebView::stringByEvaluatingJavaScript(const std::string&) {
  return {};
}

// Appended to this view's dump line; the status is omitted while it is 0, before any load has
// finished.
std::string WebView::dumpDetails() const {
  std::string s = " url=" + (request_ ? request_->url : std::string("(none)"));
  if (loading_) s += " loading";
  if (status_) s += " status=" + std::to_string(status_);
  if (scalesPageToFit_) s += " scalesToFit";
  return s;
}

namespace {
// At the toolkit reset stage, every web view goes back to the default HTTP client.
const sys::ResetRegistration webLoaderReset("web page loader", sys::ResetStage::toolkit,
                                            [] { WebView::resetLoader(); });
}  // namespace

}  // namespace ui
