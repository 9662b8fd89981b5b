#include "SandboxServer.h"

#include <malloc.h>
#include <netinet/in.h>
#include <sys/resource.h>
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
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "commands/CommandRegistry.h"
#include "commands/RequestKeys.h"
#include "im/ImMedia.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/images/PictureKind.h"
#include "serving/HomePage.h"
#include "shared/command/StringEncryption.h"
#include "store/PhoneInbox.h"

namespace sandbox {

namespace {
// What the log shows of a command's name and of a key's, as sent: longer
// than any the command table and its commands know, so only a made-up one is
// cut, and a line stays short whatever was sent.
constexpr std::size_t kLoggedNameBytes = 48;
constexpr std::size_t kLoggedKeyBytes = 32;

void log(const std::string& line) {
  sys::Log::write("sandbox: " + line);
}

std::string trimmedWhitespace(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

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

// Outside text as one log line can hold it: printable ASCII only (a line
// break in a command name must not start a line of its own), at most `most`
// bytes.
std::string loggable(const std::string& text, std::size_t most) {
  std::string out;
  for (char c : text) {
    if (out.size() == most) return out + "...";
    out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
  }
  return out;
}

// Keys whose values name no person and help read the log: ids, paging,
// kinds and amounts. Every other key is logged by name alone.
bool isPlainKey(const std::string& key) {
  static const char* const plain[] = {
      "userId",     "shareId",  "shareUserId",    "projectId", "projectType", "relateProjectId",
      "momentId",   "page",     "size",           "sts",       "type",        "orderType",
      "amountType", "pswdType", "idType",         "shareType", "commandCode", "machineType",
      "bankCode",   "amount",   "transferAmount", "yearRate",  "fromTime",    "toTime",
      "isCheck"};
  for (const char* p : plain) {
    if (key == p) return true;
  }
  return false;
}

// A value short enough to log as it is; absent for long or non-ASCII texts
// and for arrays and objects.
std::optional<std::string> shortValue(const sys::Value& value) {
  constexpr std::size_t kShortValue = 24;
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > kShortValue) return std::nullopt;
    for (char c : text) {
      if (c < 0x20 || c >= 0x7f || c == '"') return std::nullopt;
    }
    return "\"" + text + "\"";
  }
  if (value.is_number() || value.is_boolean() || value.is_null()) return value.dump();
  return std::nullopt;
}

void plainAnswer(httplib::Response& response, int status, const sys::Value& value) {
  response.status = status;
  response.set_content(sys::JsonText::writeCompact(value).value_or("[]"), "text/html");
}
}  // namespace

std::string describeCommand(const std::string& name, int alias, const sys::Value& secondDic) {
  constexpr std::size_t kMostKeys = 32;
  std::string line = loggable(name, kLoggedNameBytes) + " " + std::to_string(alias) + " member ";
  const sys::Value* member = sys::find(secondDic, "userId");
  line += member && member->is_number_integer() ? member->dump() : std::string("-");
  line += " keys";
  if (!secondDic.is_object() || secondDic.empty()) return line + " none";
  std::size_t listed = 0;
  for (auto it = secondDic.begin(); it != secondDic.end(); ++it) {
    if (listed == kMostKeys) {
      line += " (+" + std::to_string(secondDic.size() - listed) + " more)";
      break;
    }
    line += " " + loggable(it.key(), kLoggedKeyBytes);
    if (isPlainKey(it.key())) {
      if (auto value = shortValue(it.value())) line += "=" + *value;
    }
    ++listed;
  }
  return line;
}

// A picture or a voice (an IM send's, an avatar) may be read or
// decoded for a while: it runs on a lane of its own of lower priority,
// whatever its size (a picture of a few kilobytes may cost seconds), so a
// stream of hostile pictures takes the cores a member's command or text
// needs only when they are idle. A send without media (a text) runs on a
// lane of its own too, never on a command's worker. Every other IM call
// and the event poll build answers that may be large (a group with its
// members' profiles, a poll's pictures) or wait for the IM server's lock:
// they run on a lane of their own, never on a command's worker nor a
// text's, and what their answers hold until their peers read them is
// bounded apart from the commands' (Bounds.h). Each is told by the path its
// handler sees, however the request line spells it. Only the command route
// takes a compressed body: it stops reading at the body bound
// (ConnectionLimits::mostBody) of what the body inflates to; every other
// route would hold all of it.
ConnectionLimits SandboxServer::connectionLimits() {
  ConnectionLimits limits;
  limits.waitingPaths = {"/im/send", "/im/profile", "/center/uploadFile"};
  limits.readingPaths = {"/im/"};
  limits.mostReading = bounds::kImReadThreads;
  limits.mostReadingEachAddress = bounds::kMostImReadThreadsEachAddress;
  limits.mostReadingEachSession = bounds::kMostImReadThreadsEachSession;
  limits.mostReadingFreeNames = bounds::kMostImReadThreadsForFreeNames;
  limits.mostReadingEachAddressFreeNames = bounds::kMostImReadThreadsEachAddressForFreeNames;
  limits.mostReadsWaitingEachAddress = bounds::kMostImReadsWaitingEachAddress;
  limits.mostReadsWaitingEachSession = bounds::kMostImReadsWaitingEachSession;
  limits.mostAnswerBytes = bounds::kMostAnswerBytesInFlight;
  limits.mostReadAnswerBytes = bounds::kMostImReadAnswerBytesInFlight;
  limits.mostFreeReadAnswerBytes = bounds::kMostImReadAnswerBytesForFreeNames;
  limits.mostReadAnswerBytesEachAddress = bounds::kMostImReadAnswerBytesEachAddress;
  limits.busyAnswer = [](std::string_view path) {
    if (path.rfind("/im/", 0) == 0)
      return ConnectionLimits::Refusal{200, "application/json", ImServerRoutes::busyAnswerText()};
    return ConnectionLimits::Refusal{};
  };
  limits.mostBodyFor = [](std::string_view path) {
    return path.rfind("/im/", 0) == 0 ? ImServerRoutes::mostBodyBytes(path)
                                      : bounds::kMostRequestBodyBytes;
  };
  limits.mostWaitingBytesEachSession = bounds::kMostWaitingBytesEachSession;
  limits.mostWaitingBytesEachAddress = bounds::kMostWaitingBytesEachAddress;
  limits.mostWaitingBytesForFreeNames = bounds::kMostWaitingBytesForFreeNames;
  limits.mostWaitingBytes = bounds::kMostWaitingBytes;
  limits.codedBodyPaths = {"/center/command"};
  limits.mostWaiting = bounds::kWaitingLaneThreads;
  limits.heavyBody = 64 * 1024;
  limits.carriesMedia = [](std::string_view path, std::string_view body) {
    return path.rfind("/center/uploadFile", 0) == 0 || ImMedia::carriesMedia(path, body);
  };
  limits.mostHeavy = bounds::kMediaLaneThreads;
  limits.heavyNice = 10;
  return limits;
}

ConnectionLimits SandboxServer::servedLimits() {
  ConnectionLimits limits = connectionLimits();
  // The IM server tells the lane its reads share whose each session is
  // (members' reads go before free names'); made before any request comes.
  limits.sessionKind =
      [this](std::string_view authorization) -> std::optional<ConnectionLimits::SessionKind> {
    if (!im_) return std::nullopt;
    auto kind = im_->askers().find(authorization);
    if (!kind) return std::nullopt;
    return ConnectionLimits::SessionKind{std::move(kind->name), kind->member};
  };
  return limits;
}

void SandboxServer::prepareProcess() {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  ::mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
  ::mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
}

SandboxServer::~SandboxServer() {
  if (im_) im_->stop();
}

SandboxServer::SandboxServer(SandboxStore& store, ServerOptions options)
    : store_(store),
      options_(std::move(options)),
      uploads_(options_.filesDir, options_.uploads,
               [this] {
                 // The avatars members' records name, read under the commands'
                 // lock (the store's connection is theirs).
                 std::set<std::string> named;
                 std::lock_guard lock(mutex_);
                 for (auto row = store_.database().query(
                          "SELECT DISTINCT json_extract(profile, '$.headImg') FROM members "
                          "WHERE json_type(profile, '$.headImg') = 'text'");
                      row.step();)
                   named.insert(row.text(0));
                 return named;
               }),
      loop_(http_, servedLimits()) {
  // The library holds a body to the loop's bound, and its answers tell the
  // idle time the loop keeps a connection open for.
  const ConnectionLimits& served = loop_.limits();
  http_.set_payload_max_length(served.mostBody);
  http_.set_socket_options(listeningSocketOptions);
  http_.set_keep_alive_timeout(static_cast<time_t>(served.keepAlive));
  // A client keeps its connection for many calls (the IM client sends and
  // polls on two), instead of a new one after every fifth.
  http_.set_keep_alive_max_count(10000);
  // The body is read here rather than by the library, which caps a
  // form-encoded body (libcurl's default content type) far below the bound.
  http_.Post("/center/command", [this](const httplib::Request& request, httplib::Response& response,
                                       const httplib::ContentReader& reader) {
    if (request.is_multipart_form_data()) {
      response.status = 400;
      return;
    }
    std::string body;
    bool tooLong = false;
    const bool read = reader([&](const char* data, std::size_t length) {
      tooLong = body.size() + length > loop_.limits().mostBody;
      if (tooLong) return false;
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
  im_ = std::make_unique<ImServerRoutes>(store_, options_.imGroupLimit, options_.imMediaLimit);
  // The run's secret opens the phones' inbox and the IM server's backstage.
  im_->openBackstage(options_.phoneSecret);
  im_->install(http_);
  phone::installRoute(http_, store_, mutex_, options_.phoneSecret);
  // Uploads left unnamed by an earlier run go now, not at the next upload.
  if (!options_.filesDir.empty()) uploads_.sweep();
}

int SandboxServer::bind(int port, std::string* failure) {
  const int bound = port == 0 ? http_.bind_to_any_port("127.0.0.1")
                              : (http_.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0 && failure) *failure = port == 0 ? std::string("cannot listen") : bindFailure(port);
  if (bound >= 0) http_.widenListenQueue(SOMAXCONN);
  return bound;
}

bool SandboxServer::serve() {
  return loop_.run(http_.listeningSocket());
}

void SandboxServer::stop() {
  // Waiting long polls end first, so their threads can be joined.
  im_->stop();
  loop_.stop();
}

void SandboxServer::holdCommands() {
  // The IM server's lock first, as nothing holds it while it waits for the
  // commands' lock.
  im_->holdCalls().release();
  mutex_.lock();
}

std::optional<sys::Value> SandboxServer::decodeRequest(const std::string& body) const {
  auto cipher = crypto::base64Decode(trimmedWhitespace(body));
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

sys::Value SandboxServer::runCommand(const sys::Value& firstDic, const sys::Value& secondDic,
                                     const std::string& peer) {
  std::string name = sys::stringAt(firstDic, "command").value_or("");
  const sys::Value* aliasValue = sys::find(firstDic, "alias");
  int alias = aliasValue ? sys::intValue(*aliasValue) : 0;
  log(describeCommand(name, alias, secondDic));

  std::lock_guard lock(mutex_);
  // Commands are told apart by number; the name must be that number's.
  auto command = haldren::CommandTable::byAlias(alias);
  if (command && haldren::CommandTable::name(*command) != name) {
    log("command \"" + loggable(name, kLoggedNameBytes) + "\" does not match its number " +
        std::to_string(alias) + ": answered " + std::to_string(returncode::kUnknownCommandCode));
    return answer(returncode::kUnknownCommandCode);
  }
  const CommandHandler* handler = command ? CommandRegistry::find(alias) : nullptr;
  if (!handler) {
    log("unknown command \"" + loggable(name, kLoggedNameBytes) + "\" (alias " +
        std::to_string(alias) + "): answered " + std::to_string(returncode::kUnknownCommandCode));
    return answer(returncode::kUnknownCommandCode);
  }
  if (auto refused = refusedKeys(secondDic)) {
    log(loggable(name, kLoggedNameBytes) + " refused a key of the wrong kind: answered " +
        std::to_string(*refused));
    return answer(*refused);
  }
  CommandRequest request{name, alias, firstDic, secondDic, store_, options_.tokenLifetime, peer};
  sys::Value result = (*handler)(request);
  const sys::Value* header = sys::at(result, 0);
  const sys::Value* code = header ? sys::find(*header, "returnCode") : nullptr;
  log(loggable(name, kLoggedNameBytes) + " answered " +
      (code ? sys::describe(*code) : std::string("?")));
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
  const std::uint64_t endedBefore = store_.endedSessions();
  try {
    response.set_content(encodeAnswer(runCommand((*pair)[0], (*pair)[1], request.remote_addr)),
                         "text/plain");
  } catch (const std::exception& error) {
    log(std::string("command failed: ") + error.what());
    response.status = 500;
    response.set_content(encodeAnswer(answer(returncode::kFailed)), "text/plain");
  }
  // A command that ended sessions (a logout, a new login password) ends the
  // IM polls held in them at once: the polls of those members only. Told once the commands' lock is
  // let go: nothing may wait for the IM server's lock while holding it.
  if (im_ && store_.endedSessions() != endedBefore)
    im_->platformSessionsEnded(store_.takeEndedMembers());
}

void SandboxServer::handleUpload(const httplib::Request& request, httplib::Response& response) {
  if (!request.has_file("fileName")) {
    log("upload without a \"fileName\" part");
    plainAnswer(response, 400, answer(returncode::kUnknownCommandCode));
    return;
  }
  const auto part = request.get_file_value("fileName");
  if (images::pictureKind(part.content) != images::PictureKind::Png) {
    log("upload refused: not a PNG picture");
    plainAnswer(response, 400, answer(returncode::kUnknownCommandCode));
    return;
  }
  // Every client that shows the member's avatar decodes it: it passes the
  // IM server's bounded check of a picture (decodable, within the pixel and
  // cost bounds) before it is stored.
  switch (ImMedia::judgePicture(part.content)) {
    case ImMedia::PictureVerdict::Taken:
      break;
    case ImMedia::PictureVerdict::Refused:
      log("upload refused: not a picture within the bounds");
      plainAnswer(response, 400, answer(returncode::kUnknownCommandCode));
      return;
    case ImMedia::PictureVerdict::Busy:
      log("upload refused: busy reading other pictures");
      plainAnswer(response, 503, answer(returncode::kFailed));
      return;
  }
  // The stored name is the server's own; the client's file name is not
  // trusted as a path.
  const Uploads::Stored stored = uploads_.store(part.content);
  switch (stored.outcome) {
    case Uploads::Outcome::Stored:
      break;
    case Uploads::Outcome::Full:
      log("upload refused: the uploads hold all they may");
      plainAnswer(response, 503, answer(returncode::kFailed));
      return;
    case Uploads::Outcome::Failed:
      log("upload could not be stored");
      plainAnswer(response, 500, answer(returncode::kFailed));
      return;
  }
  const std::string& name = stored.name;
  log("stored upload " + name + " (" + std::to_string(part.content.size()) + " bytes)");
  sys::Value file = sys::Value::object();
  file["fileName"] = name;
  plainAnswer(response, 200, answer(0, std::move(file)));
}

void SandboxServer::handleHeadImage(const httplib::Request& request, httplib::Response& response) {
  std::optional<std::string> bytes = uploads_.read(request.matches[1].str());
  if (!bytes) {
    response.status = 404;
    return;
  }
  bool png = images::pictureKind(*bytes) == images::PictureKind::Png;
  response.set_content(*bytes, png ? "image/png" : "image/jpeg");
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
