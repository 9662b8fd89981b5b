#pragma once
// An HTTP server on 127.0.0.1 at a free port (cpp-httplib) that stops at once:
// its kept-alive connections are shut down instead of waiting out their idle
// time. Add routes through server() before start().
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
class ContentReader;
}  // namespace httplib

namespace support {

// A TCP connection to `port` on 127.0.0.1 (-1 when it could not be made),
// from the loopback address `from` when given (all of 127.0.0.0/8 is this
// machine's), which the server sees as the peer's. A `receiveBuffer` above
// 0 is set before connecting, so the window the server sees is that small
// (the system takes its least for 1): what it writes then waits on its side,
// as it would for a peer on a slow line.
int connectLoopback(int port, const char* from = nullptr, int receiveBuffer = 0);

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return *server_; }
  void start();
  // Stops listening, closes every open connection and waits for the workers.
  void stop();

  int port() const { return port_; }
  // The whole body of a request, read through a content-reader route. Routes
  // that take command bodies read them this way: the plain routes refuse a
  // form-encoded body (the HTTP client's default content type) above 8 KB.
  static std::string readBody(const httplib::ContentReader& reader);
  std::string baseURL() const;  // "http://127.0.0.1:<port>"

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace support
