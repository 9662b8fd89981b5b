#include "SandboxServer.h"

#include <openssl/rand.h>

#include <exception>
#include <regex>
#include <utility>

#include "CommandRegistry.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "shell/StringEncryption.h"

namespace sandbox {

namespace {
constexpr std::size_t kMaxBody = 8 * 1024 * 1024;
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

void plainAnswer(httplib::Response& response, int status, const sys::Value& value) {
  response.status = status;
  response.set_content(sys::JsonText::writeCompact(value).value_or("[]"), "text/html");
}
}  // namespace

SandboxServer::SandboxServer(SandboxStore& store, ServerOptions options)
    : store_(store), options_(std::move(options)) {
  http_.set_payload_max_length(kMaxBody);
  http_.Post("/center/command",
             [this](const httplib::Request& request, httplib::Response& response) {
               handleCommand(request, response);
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
}

int SandboxServer::bind(int port) {
  if (port == 0) return http_.bind_to_any_port("127.0.0.1");
  return http_.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool SandboxServer::serve() {
  return http_.listen_after_bind();
}

void SandboxServer::stop() {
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

void SandboxServer::handleCommand(const httplib::Request& request, httplib::Response& response) {
  if (request.get_header_value("origin") != options_.settings.clientMarker) {
    log("refused a command without the client marker");
    response.status = 403;
    return;
  }
  auto pair = decodeRequest(request.body);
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

}  // namespace sandbox
