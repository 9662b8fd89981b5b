#pragma once
// Asynchronous HTTP on libcurl's multi interface, driven by the main run
// loop: no thread of its own. curl tells the client which sockets to wait on
// and when to call it back; the loop waits on those sockets (beside its own
// wake-up descriptor) and runs curl's timer as a real-time loop timer, so a
// request starts, progresses and completes on the main loop without a thread
// hop. Completions are posted to the loop and run in their own turns.
// Connections to a host are kept open and reused by later requests to the
// same host. https verifies the server's certificate and host name; only
// http and https are spoken.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/foundation/RunLoop.h"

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
  // An exchange that no action waits for (a long poll for events): it
  // belongs to no activity (see sys::Activity), whatever sent it.
  bool background = false;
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
  // Exchanges still running end without their completions.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The client the app's services share.
  static HttpClient& shared();

  // Returns at once. On the loop's thread the exchange starts at once;
  // from another thread it starts in a loop turn. `completion` runs exactly
  // once on the main run loop, with the answer (any HTTP status) or with an
  // error.
  void send(Request request, Completion completion);

  // Ends every exchange under way without running its completion (the
  // process-wide reset between tests: an answer to one test's request never
  // reaches the next).
  void abandonAll();

  // Exchanges sent whose completion has not yet run (or been dropped with
  // the client). Zero means every answer has come back and been handled; a
  // completion that sends again keeps the count up.
  std::size_t openExchanges() const { return open_->load(); }

 private:
  struct Transfer;
  static int onSocket(void* easy, int fd, int what, void* client, void* socketData);
  static int onTimer(void* multi, long timeoutMs, void* client);
  void start(std::unique_ptr<Transfer> transfer);
  // Tells curl what happened on `fd` (or that its timer ran), then finishes
  // the exchanges that ended.
  void act(int fd, int events);
  void finish(Transfer* transfer, int result);

  void* multi_ = nullptr;           // CURLM*
  std::vector<void*> idleHandles_;  // CURL*, reset and reused
  std::unordered_set<Transfer*> active_;
  std::vector<int> watched_;  // the sockets this client has the loop watch
  sys::TimerHandle timer_;    // curl's timer
  bool inCurl_ = false;       // inside curl_multi_socket_action (and its callbacks)
  // Starts posted from other threads check that the client still stands.
  std::shared_ptr<HttpClient*> self_;
  // Shared with the completions, which may outlive the client.
  std::shared_ptr<std::atomic<std::size_t>> open_ = std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace net
