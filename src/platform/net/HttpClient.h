#pragma once
// Asynchronous HTTP on libcurl. One worker thread runs every exchange of a
// client side by side; completions are posted to the main run loop, so they
// run there in their own loop turns. Connections to a host are kept open and
// reused by later requests to the same host. https verifies the server's
// certificate and host name; only http and https are spoken.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace net {

struct Header {
  std::string name;
  std::string value;
};

// The one file part of a multipart/form-data upload.
struct FilePart {
  std::string name;         // the form field's name
  std::string fileName;     // sent as the part's file name
  std::string contentType;  // e.g. "image/png"
  std::string data;
};

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  std::string body;
  // Seconds for the whole exchange, connecting included; 0 waits without
  // limit. 60 by default, as the platform's loader.
  double timeout = 60;
  // Set: the request is a multipart/form-data POST of `formFields` and this
  // part, and `body` is not sent.
  std::optional<FilePart> filePart;
  std::vector<Header> formFields;
};

struct Error {
  enum class Code {
    badURL,         // malformed address or a scheme other than http/https
    cannotConnect,  // host not found, connection refused
    timedOut,
    secureConnectionFailed,
    networkConnectionLost,  // failed while sending or receiving
    badStatus,              // raised by callers that accept only some statuses
    unacceptableContentType,
    cannotWriteRequest,  // the caller could not build the request
  };
  Code code = Code::cannotConnect;
  std::string message;
  int curlCode = 0;  // libcurl's code when it reported the failure
  // The "%@" text: "<message> (<code name>)".
  std::string description() const;
};
const char* codeName(Error::Code code);

struct Response {
  long status = 0;          // 0 when no answer arrived
  std::string contentType;  // as the server sent it, parameters included
  std::string body;
  std::optional<Error> error;  // set when the exchange failed (no answer)
};

class HttpClient {
 public:
  using Completion = std::function<void(Response)>;

  HttpClient();
  // Stops the worker; exchanges still running end without their completions.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The client the app's services share.
  static HttpClient& shared();

  // Thread-safe; returns at once. `completion` runs exactly once on the main
  // run loop, with the answer (any HTTP status) or with an error.
  void send(Request request, Completion completion);

  // Exchanges sent whose completion has not yet run (or been dropped with
  // the client). Zero means every answer has come back and been handled; a
  // completion that sends again keeps the count up.
  std::size_t openExchanges() const { return open_->load(); }

 private:
  struct Transfer;
  void run();
  void start(std::unique_ptr<Transfer> transfer);
  void finish(Transfer* transfer, int result);

  void* multi_ = nullptr;  // CURLM*
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> pending_;
  bool stopping_ = false;
  // Worker thread only.
  std::vector<void*> idleHandles_;  // CURL*, reset and reused
  std::unordered_set<Transfer*> active_;
  std::thread worker_;
  // Shared with the completions, which may outlive the client.
  std::shared_ptr<std::atomic<std::size_t>> open_ = std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace net
