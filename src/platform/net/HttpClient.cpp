/*
 * Runs HTTP exchanges through libcurl's multi interface on the main run loop. send wraps each
 * completion so the exchange is counted in open_ and runs under the sender's activity, then starts
 * the transfer directly on the loop thread or posts the start there. start sets up a pooled or new
 * easy handle and adds it to the multi handle. onSocket and onTimer turn curl's socket and timer
 * requests into loop watches and a real-time timer, both of which call act. act drives curl and
 * passes each ended transfer to finish, which builds the Response, returns the handle to the idle
 * pool and posts the completion.
 */
#include "platform/net/HttpClient.h"

#include "platform/foundation/Activity.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"

namespace net {
namespace {

// call_once makes curl_global_init run once per process even if clients are built on several
// threads; each constructor calls this before curl_multi_init.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Write callback: appends each received chunk to the transfer's body. Returning the full byte
// count tells curl everything was taken; any other count would make curl abort the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Any result not listed here, such as a receive error, is reported as a lost connection.
Error::Code codeFor(CURLcode result) {
  switch (result) {
    case CURLE_URL_MALFORMAT:
      return Error::Code::badURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return Error::Code::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return Error::Code::timedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return Error::Code::secureConnectionFailed;
    default:
      return Error::Code::networkConnectionLost;
  }
}

// Only http and https are spoken; anything else never reaches libcurl.
bool hasWebScheme(const std::string& url) {
  return sys::startsWithIgnoringCase(url, "http://") ||
         sys::startsWithIgnoringCase(url, "https://");
}

// Rounds up so a small positive timeout never becomes 0, which curl takes as no limit: 0.0004 s
// gives 1 ms and 2.5 s gives 2500 ms. Zero, negatives and NaN all give 0, because !(NaN > 0) is
// true.
long milliseconds(double seconds) {
  if (!(seconds > 0)) return 0;
  return static_cast<long>(std::ceil(seconds * 1000.0));
}

}  // namespace

// A value outside the enum skips every case and gets "unknown".
const char* codeName(Error::Code code) {
  switch (code) {
    case Error::Code::badURL:
      return "bad URL";
    case Error::Code::cannotConnect:
      return "cannot connect";
    case Error::Code::timedOut:
      return "timed out";
    case Error::Code::secureConnectionFailed:
      return "secure connection failed";
    case Error::Code::networkConnectionLost:
      return "network connection lost";
    case Error::Code::badStatus:
      return "bad status";
    case Error::Code::unacceptableContentType:
      return "unacceptable content type";
    case Error::Code::cannotWriteRequest:
      return "cannot write request";
  }
  return "unknown";
}

std::string Error::description() const {
  return message + " (" + codeName(code) + ")";
}

// One exchange in flight, held in active_ from start until finish. curl keeps pointers to headers,
// mime, body and errorText rather than copies, so they must live as long as the transfer.
// errorText starts zeroed, so an empty first byte means curl wrote no detail.
struct HttpClient::Transfer {
  Request request;
  Completion completion;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  std::string body;
  char errorText[CURL_ERROR_SIZE] = {};

  // The easy handle is not freed here: finish moves it to idleHandles_, and abandonAll cleans it
  // up itself.
  ~Transfer() {
    if (headers) curl_slist_free_all(headers);
    if (mime) curl_mime_free(mime);
  }
};

// self_ lets starts posted from other threads find out whether the client still exists. `this` is
// registered as the data of both callbacks, so curl's socket and timer requests reach this client.
HttpClient::HttpClient() : self_(std::make_shared<HttpClient*>(this)) {
  globalInit();
  // The main loop must outlive this client: it watches the client's sockets.
  sys::RunLoop::main();
  multi_ = curl_multi_init();
  auto* multi = static_cast<CURLM*>(multi_);
  curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &HttpClient::onSocket);
  curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &HttpClient::onTimer);
  curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
}

// self_ is nulled first so that starts already posted do nothing. Transfers are detached before
// the multi handle is cleaned up. The timer and socket watches, whose callbacks hold `this`, are
// dropped last.
HttpClient::~HttpClient() {
  *self_ = nullptr;
  auto* multi = static_cast<CURLM*>(multi_);
  // Exchanges still running end here without their completions.
  abandonAll();
  // Idle handles are already detached from the multi handle, so they are cleaned up directly.
  for (void* easy : idleHandles_) curl_easy_cleanup(static_cast<CURL*>(easy));
  curl_multi_cleanup(multi);
  timer_.cancel();
  auto& loop = sys::RunLoop::main();
  for (int fd : watched_) loop.unwatch(fd);
}

// Each Transfer is deleted with its completion unrun. That releases the completion's Open count
// and its activity hold. A handle is removed from the multi handle before it is cleaned up.
void HttpClient::abandonAll() {
  auto* multi = static_cast<CURLM*>(multi_);
  for (Transfer* t : active_) {
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    delete t;
  }
  active_.clear();
}

HttpClient& HttpClient::shared() {
  static HttpClient client;
  return client;
}

// Whether the wrapped completion runs or is destroyed unrun, open_ drops exactly once for the
// exchange.
void HttpClient::send(Request request, Completion completion) {
  // The exchange stays open until its completion is gone: run, or dropped
  // unrun (the client stopping, a main loop that is reset).
  struct Open {
    // The count rises on construction and falls on destruction. Copying is deleted so one exchange
    // cannot change the count twice. The shared counter survives the client.
    explicit Open(std::shared_ptr<std::atomic<std::size_t>> count) : count(std::move(count)) {
      ++*this->count;
    }
    ~Open() { --*count; }
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;
    std::shared_ptr<std::atomic<std::size_t>> count;
  };
  // Sent under an activity (a member's action), the exchange counts as its
  // work until the completion is gone, and the completion runs under it, so
  // what it sends in turn counts too. A background exchange (a long poll)
  // is nobody's answer.
  auto activity = request.background ? nullptr : sys::Activity::current();
  // open is shared, so the count drops only when the last copy of the completion is destroyed.
  // held keeps the activity's work open for as long as the completion lives. activity is entered
  // again while inner runs.
  completion = [open = std::make_shared<Open>(open_), held = activity ? activity->hold() : nullptr,
                activity, inner = std::move(completion)](Response response) {
    sys::Activity::Scope scope(activity);
    inner(std::move(response));
  };
  if (!hasWebScheme(request.url)) {
    Response response;
    response.error = Error{Error::Code::badURL, "unsupported URL: " + request.url, 0};
    sys::RunLoop::main().post([completion = std::move(completion), response]() mutable {
      completion(std::move(response));
    });
    return;
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->request = std::move(request);
  transfer->completion = std::move(completion);
  auto& loop = sys::RunLoop::main();
  if (loop.isLoopThread()) {
    start(std::move(transfer));
    return;
  }
  // If the client is destroyed (self_ expired) or being destroyed (pointer nulled), the posted
  // start does nothing. The transfer then dies with the lambda, which releases its open count
  // without running the completion.
  std::weak_ptr<HttpClient*> self = self_;
  auto held = std::make_shared<std::unique_ptr<Transfer>>(std::move(transfer));
  loop.post([self, held] {
    auto client = self.lock();
    if (client && *client) (*client)->start(std::move(*held));
  });
}

// curl's socket callback. CURL_POLL_REMOVE stops the loop watching fd. Other values register the
// read and write interest curl asked for. Ready events are translated back to CURL_CSELECT bits
// and passed to act. watched_ lists each fd once, so the destructor can unwatch the ones still
// registered.
int HttpClient::onSocket(void* /*easy*/, int fd, int what, void* data, void* /*socketData*/) {
  auto* client = static_cast<HttpClient*>(data);
  auto& loop = sys::RunLoop::main();
  if (what == CURL_POLL_REMOVE) {
    loop.unwatch(fd);
    std::erase(client->watched_, fd);
    return 0;
  }
  unsigned events = 0;
  if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= sys::RunLoop::ioRead;
  if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= sys::RunLoop::ioWrite;
  loop.watch(fd, events, [client](int ready, unsigned happened) {
    int mask = 0;
    if (happened & sys::RunLoop::ioRead) mask |= CURL_CSELECT_IN;
    if (happened & sys::RunLoop::ioWrite) mask |= CURL_CSELECT_OUT;
    if (happened & sys::RunLoop::ioError) mask |= CURL_CSELECT_ERR;
    client->act(ready, mask);
  });
  if (std::find(client->watched_.begin(), client->watched_.end(), fd) == client->watched_.end()) {
    client->watched_.push_back(fd);
  }
  return 0;
}

// A negative timeout only cancels the timer. Otherwise the previous timer is replaced: 250 ms
// schedules act after 0.25 s, and 0 schedules it for the next loop turn.
int HttpClient::onTimer(void* /*multi*/, long timeoutMs, void* data) {
  auto* client = static_cast<HttpClient*>(data);
  client->timer_.cancel();
  if (timeoutMs < 0) return 0;
  // curl may not be called back from inside its own callback: the timer runs
  // in a loop turn, on the real clock (curl's time-outs pass in tests too).
  client->timer_ = sys::RunLoop::main().afterRealTime(
      static_cast<double>(timeoutMs) / 1000.0, [client] { client->act(CURL_SOCKET_TIMEOUT, 0); });
  return 0;
}

// inCurl_ marks the call into curl so that start does not call into curl again while curl is
// running.
void HttpClient::act(int fd, int events) {
  auto* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  inCurl_ = true;
  curl_multi_socket_action(multi, fd, events, &running);
  inCurl_ = false;
  int queued = 0;
  // Drains every queued message after each action. CURLINFO_PRIVATE gives back the Transfer that
  // start stored with the handle.
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
    finish(t, message->data.result);
  }
}

// curl_easy_reset clears the previous exchange's options but keeps the handle's caches and open
// connections, so reused handles can reuse connections.
void HttpClient::start(std::unique_ptr<Transfer> owned) {
  Transfer* t = owned.get();
  CURL* easy;
  if (!idleHandles_.empty()) {
    easy = static_cast<CURL*>(idleHandles_.back());
    idleHandles_.pop_back();
    curl_easy_reset(easy);
  } else {
    easy = curl_easy_init();
  }
  t->easy = easy;
  const Request& r = t->request;

  curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
  // Limits the transfer to the same two schemes that hasWebScheme accepts in send.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Stops curl from using signals, for example for DNS time-outs.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Checks the peer's certificate; the value 2 on the next line also requires the host name to
  // match it.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t->body);
  // Lets act map an ended easy handle back to its Transfer.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
  // The same limit applies to the whole exchange and to connecting. With 0, the exchange has no
  // limit and connecting keeps curl's default.
  const long timeout = milliseconds(r.timeout);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
  if (timeout > 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);

  // Each header is sent as a "Name: value" line.
  for (const auto& header : r.headers) {
    t->headers = curl_slist_append(t->headers, (header.name + ": " + header.value).c_str());
  }
  // No "Expect: 100-continue" round trip before larger bodies.
  t->headers = curl_slist_append(t->headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);

  // Form fields come first, then the file part; the request's method and body are not used.
  // curl_mime_data copies the bytes into the part.
  if (r.filePart) {
    t->mime = curl_mime_init(easy);
    for (const auto& field : r.formFields) {
      curl_mimepart* part = curl_mime_addpart(t->mime);
      curl_mime_name(part, field.name.c_str());
      curl_mime_data(part, field.value.data(), field.value.size());
    }
    curl_mimepart* part = curl_mime_addpart(t->mime);
    curl_mime_name(part, r.filePart->name.c_str());
    curl_mime_filename(part, r.filePart->fileName.c_str());
    curl_mime_type(part, r.filePart->contentType.c_str());
    curl_mime_data(part, r.filePart->data.data(), r.filePart->data.size());
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, t->mime);
  } else if (r.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (r.method == "HEAD") {
    // NOBODY makes curl request no response body.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    // For example, PUT with a body sends it under CUSTOMREQUEST "PUT", DELETE with an empty body
    // sends no body, and POST with an empty body sends size 0. POSTFIELDS is not copied; the body
    // stays in the Transfer's request.
    if (r.method == "POST" || !r.body.empty()) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
    if (r.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }

  // On failure, finish takes ownership. CURLE_FAILED_INIT maps to networkConnectionLost, and the
  // completion is still posted.
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    owned.release();
    finish(t, CURLE_FAILED_INIT);
    return;
  }
  active_.insert(owned.release());  // owned here until finish()
  // The request leaves now rather than at the timer's turn: curl is told its
  // time has come (it is not inside a call of its own here).
  if (!inCurl_) act(CURL_SOCKET_TIMEOUT, 0);
}

// Takes ownership back from active_. On success it reads the status, the content type (if any) and
// the body. On failure it uses curl's detail text, or curl_easy_strerror when none was written.
// The completion is posted, so it never runs inside act or curl.
void HttpClient::finish(Transfer* raw, int code) {
  std::unique_ptr<Transfer> t(raw);
  active_.erase(raw);
  const auto result = static_cast<CURLcode>(code);
  auto response = std::make_shared<Response>();
  if (result == CURLE_OK) {
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &response->status);
    char* type = nullptr;
    if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
      response->contentType = type;
    }
    response->body = std::move(t->body);
  } else {
    Error error;
    error.code = codeFor(result);
    error.curlCode = code;
    error.message = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
    response->error = std::move(error);
  }
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
  idleHandles_.push_back(t->easy);
  t->easy = nullptr;
  sys::RunLoop::main().post(
      [completion = std::move(t->completion), response] { completion(std::move(*response)); });
}

namespace {

// At the services reset stage, the shared client drops every exchange in flight without answering
// it.
const sys::ResetRegistration httpClientReset("http client", sys::ResetStage::services,
                                             [] { HttpClient::shared().abandonAll(); });

}  // namespace
}  // namespace net
