#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <cmath>
#include <string_view>
#include <unordered_set>

#include "platform/foundation/RunLoop.h"

namespace net {
namespace {

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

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
  auto startsWith = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const char c = url[i];
      if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != scheme[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

long milliseconds(double seconds) {
  if (!(seconds > 0)) return 0;
  return static_cast<long>(std::ceil(seconds * 1000.0));
}

}  // namespace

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

struct HttpClient::Transfer {
  Request request;
  Completion completion;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  std::string body;
  char errorText[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (headers) curl_slist_free_all(headers);
    if (mime) curl_mime_free(mime);
  }
};

HttpClient::HttpClient() {
  globalInit();
  // The main loop must outlive this client: completions are posted to it.
  sys::RunLoop::main();
  multi_ = curl_multi_init();
  worker_ = std::thread([this] { run(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  worker_.join();
  for (void* easy : idleHandles_) curl_easy_cleanup(static_cast<CURL*>(easy));
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient& HttpClient::shared() {
  static HttpClient client;
  return client;
}

void HttpClient::send(Request request, Completion completion) {
  // The exchange stays open until its completion is gone: run, or dropped
  // unrun (the client stopping, a main loop that is reset).
  struct Open {
    explicit Open(std::shared_ptr<std::atomic<std::size_t>> count) : count(std::move(count)) {
      ++*this->count;
    }
    ~Open() { --*count; }
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;
    std::shared_ptr<std::atomic<std::size_t>> count;
  };
  completion = [open = std::make_shared<Open>(open_),
                inner = std::move(completion)](Response response) { inner(std::move(response)); };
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
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(transfer));
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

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
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t->body);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
  const long timeout = milliseconds(r.timeout);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
  if (timeout > 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);

  for (const auto& header : r.headers) {
    t->headers = curl_slist_append(t->headers, (header.name + ": " + header.value).c_str());
  }
  // No "Expect: 100-continue" round trip before larger bodies.
  t->headers = curl_slist_append(t->headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);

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
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    if (r.method == "POST" || !r.body.empty()) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
    if (r.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }

  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    owned.release();
    finish(t, CURLE_FAILED_INIT);
    return;
  }
  active_.insert(owned.release());  // owned here until finish()
}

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

void HttpClient::run() {
  auto* multi = static_cast<CURLM*>(multi_);
  for (;;) {
    std::vector<std::unique_ptr<Transfer>> incoming;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      incoming.swap(pending_);
    }
    for (auto& transfer : incoming) start(std::move(transfer));

    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
      finish(t, message->data.result);
    }
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }

  // Exchanges still running end here without their completions.
  for (Transfer* t : active_) {
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    delete t;
  }
  active_.clear();
  std::lock_guard lock(mutex_);
  pending_.clear();
}

}  // namespace net
