#pragma once
// The command client: the one road from every screen to the command server.
//
// A command is the JSON array [firstDic, secondDic] written in the platform's
// indented form, made one line, enciphered with the command key and IV and
// posted as Base64 with the header "origin" set to the client marker. The
// answer is read back the same way. Every callback runs on the main run loop;
// exactly one of the two runs, once. Nothing is retried or cancelled.
//
// When a command meets an HTTP status from 500 to 509 the client reports it
// to the server (isLoanAmountAvailable 10000, naming the failed command's
// number); a report is never itself reported.
//
// Addresses, key, IV, marker and time-out come from sys::Settings::current().
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/images/Image.h"
#include "shared/command/CommandTable.h"

namespace haldren {

class PZDataService {
 public:
  // The answer: the array (or object) the server sent, or absent when the
  // body was empty, could not be deciphered or was not a JSON array or object.
  using SuccessBlock = std::function<void(const std::optional<sys::Value>& answer)>;
  // A connection failure (or a request that could not be written).
  using FailureBlock = std::function<void(const net::Error& error)>;

  // Sends one command. `requestHeader` is accepted and ignored. A request
  // that can't be written as JSON or enciphered is not sent: `block2` gets an
  // error of code cannotWriteRequest.
  static void requestWithURL(const std::string& url, const sys::Value& firstDic,
                             const sys::Value& secondDic, const std::string& httpMethod,
                             SuccessBlock block1, FailureBlock block2,
                             const sys::Value& requestHeader = sys::Value());

  // The usual form: name and number from the command table, "POST" to the
  // command endpoint of the settings.
  static void send(Command command, const sys::Value& secondDic, SuccessBlock block1,
                   FailureBlock block2);

  // Uploads a picture (its PNG bytes, or the picture itself) as the multipart part
  // "fileName" (file name: `username` of the user defaults, the local time as
  // "yyyyMMddHHmmss", ".png"). No origin, cipher or Base64. Only an answer of
  // content type "text/html" with a status from 200 to 299 succeeds; `block1`
  // gets its JSON value (absent when it is not a JSON array or object), any
  // other outcome calls `block2`.
  static void upLoadFileWithURL(const std::string& url, std::string png, SuccessBlock block1,
                                FailureBlock block2);
  static void upLoadFileWithURL(const std::string& url, const std::vector<std::uint8_t>& png,
                                SuccessBlock block1, FailureBlock block2);
  // The picture itself, encoded as PNG here.
  static void upLoadFileWithURL(const std::string& url, const ui::ImagePtr& file,
                                SuccessBlock block1, FailureBlock block2);

  // The wire form under the current settings, as the send path writes and
  // reads it (the tests and the benchmarks call these directly; the sandbox
  // server speaks the same form through StringEncryption, the strict
  // crypto::base64Decode/base64Encode and JsonText).
  // The body of a command: Base64 of the enciphered one-line JSON text.
  static std::optional<std::string> encodeRequest(const sys::Value& firstDic,
                                                  const sys::Value& secondDic);
  // The answer a body holds, by the rules above.
  static std::optional<sys::Value> decodeAnswer(std::string_view body);
  // "<username><yyyyMMddHHmmss>.png" for an upload made now; the username
  // only when it is 11 digits.
  static std::string uploadFileName();

  // The client's own report number.
  static constexpr int kReportAlias = 10000;
};

}  // namespace haldren
