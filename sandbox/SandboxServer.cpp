#include "SandboxServer.h"

#include <netinet/in.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <regex>
#include <thread>
#include <utility>
#include <vector>

#include "CommandRegistry.h"
#include "HomePage.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "shell/StringEncryption.h"

namespace sandbox {

namespace {
constexpr std::size_t kMaxBody = 8 * 1024 * 1024;
// A connection that sends nothing for this long is dropped, so a stalled
// client holds one worker briefly; enough workers serve everyone else
// meanwhile.
constexpr time_t kReadTimeoutSeconds = 1;
constexpr time_t kKeepAliveSeconds = 3;
constexpr std::size_t kMostWorkers = 256;
// A command body that trickles in for longer than this is given up.
constexpr auto kBodyReadLimit = std::chrono::seconds(5);
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

void log(const std::string& line) {
  sys::Log::write("sandbox: " + line);
}

std::string trimmed(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

std::string uploadName() {
  unsigned char bytes[12];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  static const char digits[] = "0123456789abcdef";
  std::string name;
  for (unsigned char b : bytes) {
    name.push_back(digits[b >> 4]);
    name.push_back(digits[b & 15]);
  }
  return name + ".png";
}

// One worker per open connection, made as connections come (up to a cap)
// and kept for later ones: a few idle or stalled connections never keep a
// request waiting for a worker.
class GrowingPool : public httplib::TaskQueue {
 public:
  explicit GrowingPool(std::size_t most) : most_(most) {}
  ~GrowingPool() override = default;

  void enqueue(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (idle_ < jobs_.size() && threads_.size() < most_) {
      threads_.emplace_back([this] { work(); });
    }
    ready_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // stopping, nothing left
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const std::size_t most_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// Address reuse only: a port another server listens on stays refused (port
// reuse would let two sandboxes share it and split the requests).
void listeningSocketOptions(int socket) {
  int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Why 127.0.0.1:`port` cannot be bound, asked of a socket of our own.
std::string bindFailure(int port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  if (probe < 0) return std::strerror(errno);
  listeningSocketOptions(probe);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reason = "cannot listen";
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    reason = errno == EADDRINUSE ? "the port is in use" : std::strerror(errno);
  }
  ::close(probe);
  return reason;
}

void plainAnswer(httplib::Response& response, int status, const sys::Value& value) {
  response.status = status;
  response.set_content(sys::JsonText::writeCompact(value).value_or("[]"), "text/html");
}
}  // namespace

SandboxServer::SandboxServer(SandboxStore& store, ServerOptions options)
    : store_(store), options_(std::move(options)) {
  http_.set_payload_max_length(kMaxBody);
  http_.set_socket_options(listeningSocketOptions);
  http_.set_read_timeout(kReadTimeoutSeconds);
  http_.set_keep_alive_timeout(kKeepAliveSeconds);
  // An answer goes out at once: without this its last small segment waits
  // for the client's delayed acknowledgement (tens of milliseconds a call).
  http_.set_tcp_nodelay(true);
  // A client keeps its connection for many calls (the IM client sends and
  // polls on two), instead of a new one after every fifth.
  http_.set_keep_alive_max_count(10000);
  http_.new_task_queue = [] { return new GrowingPool(kMostWorkers); };
  // The body is read here rather than by the library, which caps a
  // form-encoded body (libcurl's default content type) far below kMaxBody.
  http_.Post("/center/command", [this](const httplib::Request& request, httplib::Response& response,
                                       const httplib::ContentReader& reader) {
    if (request.is_multipart_form_data()) {
      response.status = 400;
      return;
    }
    std::string body;
    bool tooLong = false;
    const auto deadline = std::chrono::steady_clock::now() + kBodyReadLimit;
    const bool read = reader([&](const char* data, std::size_t length) {
      tooLong = body.size() + length > kMaxBody;
      if (tooLong) return false;
      if (std::chrono::steady_clock::now() > deadline) return false;
      body.append(data, length);
      return true;
    });
    if (!read) {
      // The library has set 413 for a declared length above the limit.
      if (tooLong) {
        response.status = 413;
      } else if (response.status < 400) {
        response.status = 400;
      }
      return;
    }
    handleCommand(request, body, response);
  });
  http_.Post("/center/uploadFile",
             [this](const httplib::Request& request, httplib::Response& response) {
               handleUpload(request, response);
             });
  http_.Get("/head_image/(.+)",
            [this](const httplib::Request& request, httplib::Response& response) {
              handleHeadImage(request, response);
            });
  http_.Get("/wap/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
    handlePage(request, response);
  });
  http_.Get("/myhomepage", [this](const httplib::Request& request, httplib::Response& response) {
    handleHomePage(request, response);
  });
  im_ = std::make_unique<ImServerRoutes>(store_, mutex_, options_.imGroupLimit);
  im_->install(http_);
}

void HttpServer::widenListenQueue(int length) {
  if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, length);
}

int SandboxServer::bind(int port, std::string* failure) {
  const int bound = port == 0 ? http_.bind_to_any_port("127.0.0.1")
                              : (http_.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0 && failure) *failure = port == 0 ? std::string("cannot listen") : bindFailure(port);
  if (bound >= 0) http_.widenListenQueue(SOMAXCONN);
  return bound;
}

bool SandboxServer::serve() {
  return http_.listen_after_bind();
}

void SandboxServer::stop() {
  // Waiting long polls end first, so the workers can be joined.
  im_->stop();
  http_.stop();
}

void SandboxServer::holdCommands() {
  mutex_.lock();
}

std::optional<sys::Value> SandboxServer::decodeRequest(const std::string& body) const {
  auto cipher = crypto::base64Decode(trimmed(body));
  if (!cipher) return std::nullopt;
  auto plain = haldren::StringEncryption().decrypt(*cipher, options_.settings.commandKey,
                                                   options_.settings.commandIV);
  if (!plain) return std::nullopt;
  auto value = sys::JsonText::read(*plain);
  if (!value || !value->is_array() || value->size() != 2 || !(*value)[0].is_object() ||
      !(*value)[1].is_object()) {
    return std::nullopt;
  }
  return value;
}

std::string SandboxServer::encodeAnswer(const sys::Value& answer) const {
  auto text = sys::JsonText::writeCompact(answer);
  auto cipher = haldren::StringEncryption().encrypt(
      text.value_or("[]"), options_.settings.commandKey, options_.settings.commandIV);
  return cipher ? crypto::base64Encode(*cipher) : std::string();
}

sys::Value SandboxServer::runCommand(const sys::Value& firstDic, const sys::Value& secondDic) {
  std::string name = sys::stringAt(firstDic, "command").value_or("");
  const sys::Value* aliasValue = sys::find(firstDic, "alias");
  int alias = aliasValue ? sys::intValue(*aliasValue) : 0;
  log(name + " " + std::to_string(alias) + " " +
      sys::JsonText::writeCompact(sys::maskSecrets(secondDic)).value_or("?"));

  std::lock_guard lock(mutex_);
  // Commands are told apart by number; the name must be that number's.
  auto command = haldren::CommandTable::byAlias(alias);
  if (command && haldren::CommandTable::name(*command) != name) {
    log("command \"" + name + "\" does not match its number " + std::to_string(alias) +
        ": answered " + std::to_string(kUnknownCommandCode));
    return answer(kUnknownCommandCode);
  }
  const CommandHandler* handler = command ? CommandRegistry::find(alias) : nullptr;
  if (!handler) {
    log("unknown command \"" + name + "\" (alias " + std::to_string(alias) + "): answered " +
        std::to_string(kUnknownCommandCode));
    return answer(kUnknownCommandCode);
  }
  CommandRequest request{name, alias, firstDic, secondDic, store_, options_.tokenLifetime};
  sys::Value result = (*handler)(request);
  const sys::Value* header = sys::at(result, 0);
  const sys::Value* code = header ? sys::find(*header, "returnCode") : nullptr;
  log(name + " answered " + (code ? sys::describe(*code) : std::string("?")));
  return result;
}

void SandboxServer::handleCommand(const httplib::Request& request, const std::string& body,
                                  httplib::Response& response) {
  if (request.get_header_value("origin") != options_.settings.clientMarker) {
    log("refused a command without the client marker");
    response.status = 403;
    return;
  }
  auto pair = decodeRequest(body);
  if (!pair) {
    log("refused an unreadable command body");
    response.status = 400;
    return;
  }
  try {
    response.set_content(encodeAnswer(runCommand((*pair)[0], (*pair)[1])), "text/plain");
  } catch (const std::exception& error) {
    log(std::string("command failed: ") + error.what());
    response.status = 500;
    response.set_content(encodeAnswer(answer(-1)), "text/plain");
  }
}

void SandboxServer::handleUpload(const httplib::Request& request, httplib::Response& response) {
  if (!request.has_file("fileName")) {
    log("upload without a \"fileName\" part");
    plainAnswer(response, 400, answer(kUnknownCommandCode));
    return;
  }
  const auto part = request.get_file_value("fileName");
  if (part.content.compare(0, sizeof kPngSignature - 1, kPngSignature) != 0) {
    log("upload refused: not a PNG picture");
    plainAnswer(response, 400, answer(kUnknownCommandCode));
    return;
  }
  // The stored name is the server's own; the client's file name is not trusted as a path.
  std::string name = uploadName();
  std::error_code error;
  std::filesystem::create_directories(options_.filesDir, error);
  if (!sys::writeFileAtomically(options_.filesDir / name, part.content)) {
    log("upload could not be stored");
    plainAnswer(response, 500, answer(-1));
    return;
  }
  log("stored upload " + name + " (" + std::to_string(part.content.size()) + " bytes)");
  sys::Value file = sys::Value::object();
  file["fileName"] = name;
  plainAnswer(response, 200, answer(0, std::move(file)));
}

void SandboxServer::handleHeadImage(const httplib::Request& request, httplib::Response& response) {
  std::filesystem::path path = sys::childPath(options_.filesDir, request.matches[1].str());
  std::string bytes;
  if (path.empty() || !sys::readFile(path, bytes)) {
    response.status = 404;
    return;
  }
  bool png = bytes.compare(0, sizeof kPngSignature - 1, kPngSignature) == 0;
  response.set_content(bytes, png ? "image/png" : "image/jpeg");
}

void SandboxServer::handlePage(const httplib::Request& request, httplib::Response& response) {
  static const std::regex safe("[A-Za-z0-9_]+(/[A-Za-z0-9_]+)*");
  std::string wanted = request.matches[1].str();
  if (!std::regex_match(wanted, safe)) {
    response.status = 404;
    return;
  }
  std::string file = wanted;
  for (char& c : file) {
    if (c == '/') c = '_';
  }
  std::filesystem::path path = sys::childPath(options_.pagesDir, file + ".html");
  std::string bytes;
  if (path.empty() || !sys::readFile(path, bytes)) {
    response.status = 404;
    response.set_content("<html><body><h1>404</h1></body></html>", "text/html; charset=utf-8");
    return;
  }
  response.set_content(bytes, "text/html; charset=utf-8");
}

// The member's public page, the address of the client's invitation and
// share links.
void SandboxServer::handleHomePage(const httplib::Request& request, httplib::Response& response) {
  std::optional<std::string> page;
  if (auto userId = homePageUserId(request.get_param_value("userId"))) {
    std::lock_guard lock(mutex_);
    page = memberHomePage(store_, *userId);
  }
  if (!page) {
    response.status = 404;
    response.set_content("<html><body><h1>404</h1></body></html>", "text/html; charset=utf-8");
    return;
  }
  response.set_content(*page, "text/html; charset=utf-8");
}

}  // namespace sandbox
