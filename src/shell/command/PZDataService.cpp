#include "shell/command/PZDataService.h"

#include <algorithm>

#include <memory>
#include <utility>

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/command/StringEncryption.h"
#include "shell/command/Base64.h"

namespace haldren {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void failLater(const PZDataService::FailureBlock& block2, std::string message) {
  net::Error error;
  error.code = net::Error::Code::cannotWriteRequest;
  error.message = std::move(message);
  sys::RunLoop::main().post([block2, error] {
    if (block2) block2(error);
  });
}

bool isReport(const sys::Value& firstDic) {
  const sys::Value* alias = sys::find(firstDic, "alias");
  return alias != nullptr && sys::integerValue(*alias) == PZDataService::kReportAlias;
}

// The "%@" text of a value that may be missing.
std::string describeOptional(const sys::Value* value) {
  return value ? sys::describe(*value) : std::string("(null)");
}

void sendReport(const std::string& url, const sys::Value& failedFirstDic) {
  sys::Value secondDic = sys::Value::object();
  secondDic["userId"] =
      sys::UserDefaults::standard().objectForKey("userId").value_or(sys::Value(0));
  secondDic["commandCode"] = describeOptional(sys::find(failedFirstDic, "alias"));
  secondDic["machineType"] = 50;  // the character code of "2"
  PZDataService::requestWithURL(
      url, CommandTable::firstDic(Command::serverErrorReport), secondDic, "POST",
      [](const std::optional<sys::Value>& answer) {
        sys::Log::write("10000返回=" +
                        (answer ? sys::describe(sys::maskSecrets(*answer)) : "(null)"));
      },
      [](const net::Error& error) { sys::Log::write("error=" + error.description()); });
}

bool isSuccessStatus(long status) {
  return status >= 200 && status <= 299;
}

// The MIME type of a Content-Type value: before any ";", trimmed, lower case.
std::string mimeType(std::string_view contentType) {
  contentType = contentType.substr(0, contentType.find(';'));
  std::string type;
  for (char c : contentType) {
    if (!isBlank(c)) type.push_back(sys::asciiLower(c));
  }
  return type;
}

}  // namespace

std::optional<std::string> PZDataService::encodeRequest(const sys::Value& firstDic,
                                                        const sys::Value& secondDic) {
  // The indented text made one line (its line breaks dropped, its indentation
  // kept), written as such at once.
  const auto line = sys::JsonText::writeOneLine(firstDic, secondDic);
  if (!line) return std::nullopt;
  const auto& settings = sys::Settings::current();
  const auto cipher = StringEncryption().encrypt(*line, settings.commandKey, settings.commandIV);
  if (!cipher) return std::nullopt;
  return Base64::base64EncodedString(*cipher);
}

std::optional<sys::Value> PZDataService::decodeAnswer(std::string_view body) {
  // The bytes are decoded, deciphered and read in one buffer of the calling
  // thread, kept from answer to answer: only the value read allocates. (A
  // fresh buffer for each answer also made the allocator sweep up the small
  // blocks the previous answer's value had freed, every time.) A buffer grown
  // for an unusually large answer is given back.
  constexpr std::size_t kKeptBuffer = 64 * 1024;
  thread_local std::string bytes;
  // Bytes that are not UTF-8 are not ASCII either, and the decoder gives no
  // bytes for any text outside ASCII.
  Base64::dataWithBase64EncodedString(body, bytes);
  const auto& settings = sys::Settings::current();
  std::optional<sys::Value> answer;
  if (StringEncryption().decryptBuffer(bytes, settings.commandKey, settings.commandIV)) {
    answer = sys::JsonText::read(bytes);
  }
  if (bytes.capacity() > kKeptBuffer) std::string().swap(bytes);
  return answer;
}

void PZDataService::requestWithURL(const std::string& url, const sys::Value& firstDic,
                                   const sys::Value& secondDic, const std::string& httpMethod,
                                   SuccessBlock block1, FailureBlock block2,
                                   const sys::Value& /*requestHeader*/) {
  const auto& settings = sys::Settings::current();
  const auto line = sys::JsonText::writeOneLine(firstDic, secondDic);
  if (!line) {
    failLater(block2, "the command could not be written as JSON");
    return;
  }
  // The log holds the command in its indented form with its secret values masked.
  const sys::Value pair = sys::Value::array({firstDic, secondDic});
  const sys::Value masked = sys::maskSecrets(pair);
  const bool holdsSecrets = masked != pair;
  sys::Log::write(sys::JsonText::write(holdsSecrets ? masked : pair).value_or(""));

  const auto cipher = StringEncryption().encrypt(*line, settings.commandKey, settings.commandIV);
  if (!cipher) {
    failLater(block2, "the command could not be enciphered");
    return;
  }
  std::string encoded = Base64::base64EncodedString(*cipher);
  // Anyone holding the client's key reads the enciphered text, so it is
  // logged only for commands without secret values.
  sys::Log::write("encrypted data:: " + (holdsSecrets ? std::string("***") : encoded));

  net::Request request;
  request.method = httpMethod;
  request.url = url;
  request.headers.push_back({"origin", settings.clientMarker});
  request.body = std::move(encoded);  // standard Base64: one line, no blanks
  request.timeout = settings.requestTimeout;

  net::HttpClient::shared().send(
      std::move(request), [url, firstDic, block1 = std::move(block1),
                           block2 = std::move(block2)](net::Response response) {
        if (response.error) {
          if (block2) block2(*response.error);
          return;
        }
        const auto answer = decodeAnswer(response.body);
        if (block1) block1(answer);
        if (response.status >= 500 && response.status <= 509 && !isReport(firstDic)) {
          sendReport(url, firstDic);
        }
      });
}

void PZDataService::send(Command command, const sys::Value& secondDic, SuccessBlock block1,
                         FailureBlock block2) {
  requestWithURL(sys::Settings::current().commandURL, CommandTable::firstDic(command), secondDic,
                 "POST", std::move(block1), std::move(block2));
}

std::string PZDataService::uploadFileName() {
  // Only an 11-digit mobile number goes into the name: a stored value is
  // outside input to the multipart header.
  auto username = sys::UserDefaults::standard().stringForKey("username").value_or("");
  const bool mobile =
      username.size() == 11 &&
      std::all_of(username.begin(), username.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!mobile) username.clear();
  const sys::DateFormatter stamp("yyyyMMddHHmmss");
  return username + stamp.stringFromDate(sys::CalendarClock::now()) + ".png";
}

void PZDataService::upLoadFileWithURL(const std::string& url, std::string png, SuccessBlock block1,
                                      FailureBlock block2) {
  net::Request request;
  request.method = "POST";
  request.url = url;
  request.filePart = net::FilePart{"fileName", uploadFileName(), "image/png", std::move(png)};

  net::HttpClient::shared().send(
      std::move(request),
      [block1 = std::move(block1), block2 = std::move(block2)](net::Response response) {
        if (response.error) {
          if (block2) block2(*response.error);
          return;
        }
        if (!isSuccessStatus(response.status)) {
          net::Error error;
          error.code = net::Error::Code::badStatus;
          error.message = "Request failed: status " + std::to_string(response.status);
          if (block2) block2(error);
          return;
        }
        if (mimeType(response.contentType) != "text/html") {
          net::Error error;
          error.code = net::Error::Code::unacceptableContentType;
          error.message = "Request failed: unacceptable content-type: " + response.contentType;
          if (block2) block2(error);
          return;
        }
        if (block1) block1(sys::JsonText::read(response.body));
      });
}

void PZDataService::upLoadFileWithURL(const std::string& url, const std::vector<std::uint8_t>& png,
                                      SuccessBlock block1, FailureBlock block2) {
  upLoadFileWithURL(url, std::string(png.begin(), png.end()), std::move(block1), std::move(block2));
}

void PZDataService::upLoadFileWithURL(const std::string& url, const ui::ImagePtr& file,
                                      SuccessBlock block1, FailureBlock block2) {
  upLoadFileWithURL(url, file ? file->pngData() : std::string(), std::move(block1),
                    std::move(block2));
}

}  // namespace haldren
