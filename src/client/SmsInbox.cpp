/*
 * Reads the phone's texts from the sandbox's inbox over HTTP. fromEnvironment needs both the URL
 * and the secret variable before it builds an inbox. read sends the number as a query, with the
 * secret in a header and a five-second timeout. It then turns the JSON "messages" array into
 * SmsText entries and hands done either the list or a reason.
 */
#include "client/SmsInbox.h"

#include <cstdlib>

#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"

namespace haldren {

namespace {

constexpr const char* kUrlVariable = "HALDREN_SMS_INBOX_URL";
constexpr const char* kSecretVariable = "HALDREN_SMS_INBOX_SECRET";
constexpr const char* kSecretHeader = "X-Haldren-Phone";
// The inbox is on loopback: an answer that takes longer will not come.
constexpr double kTimeout = 5;

// An unset variable and one set to the empty string both come back empty, and fromEnvironment
// treats both as no inbox.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<SmsInbox> SmsInbox::fromEnvironment(std::string* why) {
  std::string url = variable(kUrlVariable);
  std::string secret = variable(kSecretVariable);
  // Either variable alone is not enough: without both, no request could be made.
  if (url.empty() || secret.empty()) {
    if (why) {
      *why =
          "no phone inbox here: the sandbox started by make run keeps one (this client runs "
          "without it)";
    }
    return std::nullopt;
  }
  return SmsInbox(std::move(url), std::move(secret));
}

void SmsInbox::read(const std::string& number, Done done) const {
  net::Request request;
  // The number is 11 digits (the caller checks): nothing to escape.
  request.url = url_ + "?number=" + number;
  request.headers.push_back({kSecretHeader, secret_});
  request.timeout = kTimeout;
  net::HttpClient::shared().send(std::move(request), [done](net::Response response) {
    // Each failure passes an absent list with a reason instead of throwing, so the verb can print
    // that reason as its miss.
    if (response.error) {
      done(std::nullopt, "the phone inbox did not answer: " + response.error->description());
      return;
    }
    if (response.status != 200) {
      done(std::nullopt, "the phone inbox refused: HTTP " + std::to_string(response.status));
      return;
    }
    const sys::Value answer = sys::Value::parse(response.body, nullptr, false);
    const sys::Value* messages = answer.is_object() ? sys::find(answer, "messages") : nullptr;
    // Anything other than an object holding a "messages" array, including a body that does not
    // parse, counts as unreadable.
    if (!messages || !messages->is_array()) {
      done(std::nullopt, "the phone inbox answered something unreadable");
      return;
    }
    std::vector<SmsText> texts;
    for (const auto& message : *messages) {
      // Entries that are not objects are skipped. A missing field becomes an empty string, so a
      // text without "code" has an empty code, which sms code treats as no code having come.
      if (!message.is_object()) continue;
      texts.push_back({sys::stringAt(message, "time").value_or(""),
                       sys::stringAt(message, "code").value_or(""),
                       sys::stringAt(message, "text").value_or("")});
    }
    // An empty array gives an empty list, not an absent one; the reason is empty on success.
    done(std::move(texts), {});
  });
}

}  // namespace haldren
