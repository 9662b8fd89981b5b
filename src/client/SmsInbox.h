#pragma once
// The phone's text messages, for the front end's `sms inbox` and `sms code`:
// the sandbox puts each SMS code it sends into an inbox per number, and the
// run that started it reads them (scripts/run hands over the inbox's address
// in HALDREN_SMS_INBOX_URL and the run's secret in HALDREN_SMS_INBOX_SECRET).
// It stands for the phone's own Messages app: the client never reads texts,
// and without those two variables there is no inbox to read.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace haldren {

struct SmsText {
  std::string time;  // as the phone shows it: "2026-12-13 20:03:41"
  std::string code;
  std::string text;
};

class SmsInbox {
 public:
  // The inbox the environment names; absent, with the reason, when it names
  // none.
  static std::optional<SmsInbox> fromEnvironment(std::string* why);

  // The texts that came to `number` (11 digits), oldest first; absent, with
  // the reason, when the inbox could not be read. `done` runs on the main
  // loop, in a later turn.
  using Done = std::function<void(std::optional<std::vector<SmsText>>, const std::string& why)>;
  void read(const std::string& number, Done done) const;

 private:
  SmsInbox(std::string url, std::string secret)
      : url_(std::move(url)), secret_(std::move(secret)) {}

  std::string url_;
  std::string secret_;
};

}  // namespace haldren
