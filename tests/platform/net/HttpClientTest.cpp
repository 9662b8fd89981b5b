/*
 * Tests HttpClient against an in-process loopback HTTP server whose handlers copy each request
 * they receive into a list guarded by a mutex. The tests send requests and run the main run loop
 * until the completion has run; SetUp switches the loop to its virtual clock and TearDown resets
 * it. The /hold route blocks its server thread on a condition variable until a test or TearDown
 * releases it, and the server logger signals once that held answer has been written. Tests can
 * therefore tell an answer that has reached the client apart from one that has been handled. The
 * tests cover statuses and bodies, connection reuse, multipart upload, error codes, timeouts,
 * completion threading and certificate checks.
 */
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "support/net/LoopbackServer.h"

namespace {

using net::Error;
using net::HttpClient;
using net::Request;
using net::Response;

// What the server saw of one request, copied out of the handler so tests can read it after the
// server thread moves on; remotePort tells connections apart.
struct Seen {
  std::string method;
  std::string body;
  std::string contentType;
  httplib::Headers headers;
  int remotePort = 0;
  std::size_t files = 0;
  httplib::MultipartFormDataMap parts;
};

class HttpClientTest : public ::testing::Test {
 protected:
  // Every route and the logger are registered before server_.start(), so no request can arrive at
  // a server that is not fully set up.
  void SetUp() override {
    sys::RunLoop::main().useVirtualClock();
    auto& s = server_.server();
    // Handlers run on server threads while tests call seen() on the main thread, so each copy is
    // appended under mutex_.
    auto record = [this](const httplib::Request& req) {
      Seen seen{req.method,  req.body,        req.get_header_value("Content-Type"),
                req.headers, req.remote_port, req.files.size(),
                req.files};
      std::lock_guard lock(mutex_);
      seen_.push_back(std::move(seen));
    };
    s.Get("/text", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.status = 203;
      res.set_content("hello", "text/plain; charset=utf-8");
    });
    // This form of the handler reads the body as it streams. For multipart requests, each new part
    // header closes the part being built, and that part is stored by its name.
    s.Post("/echo", [record](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
      if (req.is_multipart_form_data()) {
        httplib::MultipartFormDataMap files;
        httplib::MultipartFormData current;
        reader(
            [&](const httplib::MultipartFormData& file) {
              // A part's data chunks arrive between headers, so a part is stored only when the
              // next header or the end of the stream arrives; the empty name of the starting value
              // stores nothing.
              if (!current.name.empty()) files.emplace(current.name, current);
              current = file;
              return true;
            },
            [&](const char* data, std::size_t length) {
              current.content.append(data, length);
              return true;
            });
        if (!current.name.empty()) files.emplace(current.name, current);
        // The incoming request is const, so it is copied before its files are replaced with the
        // parts the reader gathered.
        httplib::Request copy = req;
        copy.files = files;
        record(copy);
        return;
      }
      httplib::Request copy = req;
      copy.body = support::LoopbackServer::readBody(reader);
      record(copy);
      res.set_content(copy.body, "application/octet-stream");
    });
    s.Put("/echo", [record](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
      httplib::Request copy = req;
      copy.body = support::LoopbackServer::readBody(reader);
      record(copy);
      res.set_content(copy.body, "application/octet-stream");
    });
    s.Post("/status", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      // The body names the status to send back, so one route can answer with any status; the body
      // is echoed so the tests can match it.
      res.status = std::stoi(req.body);
      res.set_content("body of " + req.body, "text/html");
    });
    // Called once a response is on the wire.
    s.set_logger([this](const httplib::Request& req, const httplib::Response&) {
      // Only /hold answers set written_, which lets a test wait until the held answer has actually
      // been sent.
      if (req.path != "/hold") return;
      {
        std::lock_guard lock(mutex_);
        written_ = true;
      }
      answered_.notify_all();
    });
    // Counts arrivals and blocks this server thread until release_ is set, for at most ten
    // seconds, so a test that never releases it cannot hang the server for good.
    s.Post("/hold", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++held_;
      released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    server_.start();
  }

  // Held handlers are released before the server stops, so stop() does not have to wait out their
  // ten-second limit.
  void TearDown() override {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    sys::RunLoop::main().reset();
  }

  std::string url(const std::string& path) const { return server_.baseURL() + path; }

  // Sends through `client` and runs the loop until the completion has run.
  static Response exchange(Request request, HttpClient& client = HttpClient::shared()) {
    // The optional tells the loop when the completion has run; if the limit of 10 passes first,
    // the expectation fails and an empty Response is returned.
    std::optional<Response> result;
    client.send(std::move(request), [&](Response r) { result = std::move(r); });
    EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return result.has_value(); }, 10));
    return result.value_or(Response{});
  }

  // Returns a copy under the lock, because server threads may still be appending.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  support::LoopbackServer server_;
  std::mutex mutex_;
  std::condition_variable released_;
  // Set to let every held /hold handler answer; it is never cleared within a test.
  bool release_ = false;
  // Counts /hold requests that have reached the handler, so a test can wait until a request is
  // held on the server.
  int held_ = 0;
  std::condition_variable answered_;
  bool written_ = false;  // a /hold answer has been written
  std::vector<Seen> seen_;
};

TEST_F(HttpClientTest, DeliversStatusContentTypeAndBody) {
  Request request;
  request.url = url("/text");
  const Response response = exchange(request);
  EXPECT_FALSE(response.error);
  EXPECT_EQ(response.status, 203);
  EXPECT_EQ(response.contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(response.body, "hello");
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].method, "GET");
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyAsGiven) {
  // The explicit length keeps the bytes after the NUL, which a plain C string would cut off.
  const std::string body("line one\r\nzero \0 byte \xe4\xb8\xad", 24);
  Request request;
  request.method = "POST";
  request.url = url("/echo");
  request.headers = {{"origin", "tests"}, {"X-Count", "3"}};
  request.body = body;
  Response response = exchange(request);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, body);

  request.method = "PUT";
  request.body = std::string(200000, 'b');  // large: no wait for "100 Continue"
  response = exchange(request);
  EXPECT_EQ(response.body.size(), 200000u)
      << response.status << " " << (response.error ? response.error->description() : "");

  const auto all = seen();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].method, "POST");
  EXPECT_EQ(all[0].body, body);
  EXPECT_EQ(all[0].headers.find("origin")->second, "tests");
  EXPECT_EQ(all[0].headers.find("X-Count")->second, "3");
  EXPECT_EQ(all[1].method, "PUT");
  // No Expect header means the client did not wait for an interim reply before sending the large
  // body.
  EXPECT_EQ(all[1].headers.count("Expect"), 0u);
}

// Redirects and server errors come back as answers with their bodies; error is left empty whenever
// the server answered.
TEST_F(HttpClientTest, AnyStatusIsAnAnswerNotAnError) {
  for (int status : {200, 302, 404, 500, 502}) {
    SCOPED_TRACE(status);
    Request request;
    request.method = "POST";
    request.url = url("/status");
    request.body = std::to_string(status);
    const Response response = exchange(request);
    EXPECT_FALSE(response.error);
    EXPECT_EQ(response.status, status);
    EXPECT_EQ(response.body, "body of " + std::to_string(status));
  }
}

// Five exchanges in a row all arrive from one client port, so a single kept-alive connection
// carried them.
TEST_F(HttpClientTest, ReusesTheConnectionToTheSameHost) {
  for (int i = 0; i < 5; ++i) {
    Request request;
    request.method = "POST";
    request.url = url("/echo");
    request.body = std::to_string(i);
    EXPECT_EQ(exchange(request).body, std::to_string(i));
  }
  std::set<int> ports;
  for (const auto& s : seen()) ports.insert(s.remotePort);
  EXPECT_EQ(ports.size(), 1u);
}

// The file part holds a NUL byte and goes with an ordinary field; the server splits the parts
// using the boundary named in Content-Type.
TEST_F(HttpClientTest, UploadsOneFilePartAsMultipartForm) {
  Request request;
  request.method = "POST";
  request.url = url("/echo");
  request.filePart = net::FilePart{"fileName", "138001380002016.png", "image/png",
                                   std::string("\x89PNG\0\x01", 6)};
  request.formFields = {{"kind", "avatar"}};
  const Response response = exchange(request);
  EXPECT_EQ(response.status, 200);
  ASSERT_EQ(seen().size(), 1u);
  const Seen s = seen()[0];
  EXPECT_EQ(s.contentType.rfind("multipart/form-data; boundary=", 0), 0u) << s.contentType;
  ASSERT_EQ(s.parts.count("fileName"), 1u);
  const auto& part = s.parts.find("fileName")->second;
  EXPECT_EQ(part.filename, "138001380002016.png");
  EXPECT_EQ(part.content_type, "image/png");
  EXPECT_EQ(part.content, std::string("\x89PNG\0\x01", 6));
  ASSERT_EQ(s.parts.count("kind"), 1u);
  EXPECT_EQ(s.parts.find("kind")->second.content, "avatar");
}

// A server started and then stopped leaves a port with nothing listening; a host under the
// reserved .invalid domain cannot be resolved. Both give cannotConnect. Other schemes, a missing
// scheme, an empty URL and an unclosed IPv6 bracket give badURL, and every failure has status 0
// and a message.
TEST_F(HttpClientTest, FailuresAreErrorsWithTheirCode) {
  support::LoopbackServer closed;
  closed.start();
  const std::string closedURL = closed.baseURL() + "/x";
  closed.stop();

  const std::pair<std::string, Error::Code> cases[] = {
      {closedURL, Error::Code::cannotConnect},
      {"http://host.invalid/x", Error::Code::cannotConnect},
      {"file:///etc/passwd", Error::Code::badURL},
      {"ftp://127.0.0.1/x", Error::Code::badURL},
      {"127.0.0.1/center/command", Error::Code::badURL},
      {"", Error::Code::badURL},
      {"http://[::1/x", Error::Code::badURL},
  };
  for (const auto& [address, code] : cases) {
    SCOPED_TRACE(address);
    Request request;
    request.url = address;
    const Response response = exchange(request);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, code) << response.error->description();
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.error->message.empty());
  }
}

// /hold does not answer on its own, so the 0.3 timeout must fire first; the elapsed time is
// measured with steady_clock, and the 0.25 lower bound leaves room for timer slack.
TEST_F(HttpClientTest, GivesUpAfterTheTimeOut) {
  Request request;
  request.method = "POST";
  request.url = url("/hold");
  request.timeout = 0.3;
  const auto start = std::chrono::steady_clock::now();
  const Response response = exchange(request);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, Error::Code::timedOut);
  EXPECT_GE(elapsed, 0.25);
  // Well before the server's own answer at 10 s, with room for a busy machine.
  EXPECT_LT(elapsed, 8.0);
}

// The held answer lets the test check step by step that the completion does not run inside send,
// while the server holds the request, or after the answer is fully written but before the loop
// turns again.
TEST_F(HttpClientTest, CompletionsRunOnlyOnTheMainLoop) {
  int calls = 0;
  std::thread::id ranOn;
  Request request;
  request.method = "POST";
  request.url = url("/hold");
  HttpClient::shared().send(request, [&](Response response) {
    ++calls;
    ranOn = std::this_thread::get_id();
    EXPECT_EQ(response.body, "late");
  });
  // Never inside send().
  EXPECT_EQ(calls, 0);
  // The loop carries the request to the server, which holds its answer.
  ASSERT_TRUE(sys::RunLoop::main().runUntil(
      [&] {
        std::lock_guard lock(mutex_);
        return held_ == 1;
      },
      5));
  EXPECT_EQ(calls, 0);
  // The whole answer reaches the client while the loop stands still:
  // nothing handles it off the loop.
  {
    std::lock_guard lock(mutex_);
    release_ = true;
  }
  released_.notify_all();
  {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(answered_.wait_for(lock, std::chrono::seconds(5), [this] { return written_; }));
  }
  EXPECT_EQ(calls, 0);
  // The answered exchange still counts as open, because the loop has not yet passed it to its
  // completion.
  EXPECT_EQ(HttpClient::shared().openExchanges(), 1u);
  EXPECT_TRUE(sys::RunLoop::main().runUntil([&] { return calls == 1; }, 5));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// The other thread has been joined before the loop runs, so send there only queues the work. The
// completion then writes result on the main thread, with no lock needed.
TEST_F(HttpClientTest, NoThreadOfItsOwnAndOtherThreadsMaySend) {
  // Sent from another thread, the exchange starts in a loop turn.
  std::optional<Response> result;
  std::thread sender([&] {
    Request request;
    request.url = url("/text");
    HttpClient::shared().send(request, [&](Response r) { result = std::move(r); });
  });
  sender.join();
  ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return result.has_value(); }, 10));
  EXPECT_EQ(result->body, "hello");
}

// Forty posts are in flight together; each completion captures its own index, so any answer handed
// to the wrong exchange shows up as a body under the wrong index.
TEST_F(HttpClientTest, ManyExchangesAtOnceEachGetTheirOwnAnswer) {
  constexpr int kCount = 40;
  std::vector<std::optional<Response>> responses(kCount);
  for (int i = 0; i < kCount; ++i) {
    Request request;
    request.method = "POST";
    request.url = url("/echo");
    request.body = "request " + std::to_string(i);
    HttpClient::shared().send(request,
                              [&responses, i](Response r) { responses[i] = std::move(r); });
  }
  ASSERT_TRUE(sys::RunLoop::main().runUntil(
      [&] {
        return std::all_of(responses.begin(), responses.end(),
                           [](auto& r) { return r.has_value(); });
      },
      10));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(responses[i]->body, "request " + std::to_string(i));
}

// The client is destroyed while the server still holds its answer, and the loop is then run a
// while longer to show its completion is never called.
TEST_F(HttpClientTest, AClientGoneBeforeItsAnswerCallsNothing) {
  int calls = 0;
  {
    HttpClient client;
    Request request;
    request.method = "POST";
    request.url = url("/hold");
    client.send(request, [&](Response) { ++calls; });
    // The loop carries the request to the server, which holds its answer.
    ASSERT_TRUE(sys::RunLoop::main().runUntil(
        [&] {
          std::lock_guard lock(mutex_);
          return held_ > 0;
        },
        5));
  }
  // The condition is never true, so this only runs the loop for 0.1, giving any late delivery time
  // to appear.
  sys::RunLoop::main().runUntil([] { return false; }, 0.1);
  EXPECT_EQ(calls, 0);
}

// https checks the server's certificate: a self-signed one is refused.
TEST_F(HttpClientTest, HttpsRefusesAnUntrustedCertificate) {
  // The process id in the folder name keeps concurrent runs from sharing key files.
  const auto folder =
      std::filesystem::temp_directory_path() / ("haldren-tls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string key = (folder / "key.pem").string();
  const std::string cert = (folder / "cert.pem").string();
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
      " -out " + cert + " >/dev/null 2>&1";
  // The certificate is made at run time, so the test is skipped, not failed, when openssl cannot
  // make it.
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "openssl could not make a certificate";

  httplib::SSLServer tls(cert.c_str(), key.c_str());
  ASSERT_TRUE(tls.is_valid());
  tls.Get("/x", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secret", "text/plain");
  });
  const int port = tls.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { tls.listen_after_bind(); });
  while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  Request request;
  request.url = "https://127.0.0.1:" + std::to_string(port) + "/x";
  request.timeout = 5;
  const Response response = exchange(request);
  // The server is stopped, its thread joined and the files removed before the assertions, because
  // a failing ASSERT returns early and an unjoined std::thread would end the program.
  tls.stop();
  thread.join();
  std::filesystem::remove_all(folder);

  ASSERT_TRUE(response.error);
  // The self-signed certificate fails the check, so the exchange fails with secureConnectionFailed
  // and none of the served text reaches the caller.
  EXPECT_EQ(response.error->code, Error::Code::secureConnectionFailed)
      << response.error->description();
  EXPECT_TRUE(response.body.empty());
}

}  // namespace
