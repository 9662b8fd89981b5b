// The verbs for the phone services that bring their own screens: the SMS
// composer and the share panel; and the phone's text messages, which the
// sandbox's codes reach. (The address-book permission is an alert:
// `alert 好` or `alert 不允许`.)
#include <functional>
#include <string>
#include <vector>

#include "account/SessionKeys.h"
#include "client/SmsInbox.h"
#include "client/Verb.h"
#include "platform/services/LocalSharingClient.h"
#include "platform/services/MessageComposeViewController.h"
#include "platform/services/Sharing.h"

namespace haldren {

namespace {

// The number whose inbox `sms inbox` or `sms code` reads: the one typed,
// else the logged-in member's; empty (and said) when there is none.
std::string inboxNumber(VerbCall& call, const std::string& typed, const std::string& usage) {
  if (!typed.empty()) {
    const bool digits = typed.size() == 11 && typed.front() == '1' &&
                        typed.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) call.miss("\"" + typed + "\" is not a mobile number (11 digits beginning with 1)");
    return digits ? typed : std::string();
  }
  const bool loggedIn = !SessionKeys::stored(SessionKeys::kToken).is_null();
  std::string number = loggedIn ? SessionKeys::username() : std::string();
  if (number.empty()) call.miss("nobody is logged in: name the number (" + usage + ")");
  return number;
}

// Reads the inbox of the number typed (else the member's) and ends the verb
// with `then` once the texts have come; says why when it cannot.
using InboxThen =
    std::function<void(VerbCall&, const std::string& number, const std::vector<SmsText>&)>;
void readInbox(VerbCall& call, const std::string& typed, const std::string& usage, InboxThen then) {
  std::string why;
  auto inbox = SmsInbox::fromEnvironment(&why);
  const std::string number = inboxNumber(call, typed, usage);
  if (number.empty()) return;
  if (!inbox) {
    call.miss(why);
    return;
  }
  inbox->read(number, [number, then = std::move(then), finish = call.later()](
                          std::optional<std::vector<SmsText>> texts, const std::string& error) {
    finish([&](VerbCall& done) {
      if (texts) {
        then(done, number, *texts);
      } else {
        done.miss(error);
      }
    });
  });
}

// How many texts `sms inbox` shows: the latest, as the top of a phone's
// conversation with the sender.
constexpr std::size_t kTextsShown = 5;

// sms inbox [NUMBER]: the texts that came to the number's phone.
void smsInbox(VerbCall& call) {
  if (call.args().size() > 2) {
    call.miss("too many arguments: sms inbox [NUMBER]");
    return;
  }
  readInbox(
      call, call.arg(1), "sms inbox NUMBER",
      [](VerbCall& done, const std::string& number, const std::vector<SmsText>& texts) {
        if (texts.empty()) {
          done.say("[sms inbox " + number + "] no texts");
          return;
        }
        const std::size_t older = texts.size() > kTextsShown ? texts.size() - kTextsShown : 0;
        done.say("[sms inbox " + number + "] " + std::to_string(texts.size()) +
                 (texts.size() == 1 ? " text" : " texts") + ", the newest last" +
                 (older > 0 ? " (" + std::to_string(older) + " older not shown)" : std::string()));
        for (std::size_t i = older; i < texts.size(); ++i) {
          done.say(texts[i].time + " \"" + texts[i].text + "\"");
        }
      });
}

// sms code FIELD [NUMBER]: types the code of the newest text into FIELD, as
// the keyboard offers a code that has just come in.
void smsCode(VerbCall& call) {
  if (call.args().size() < 2 || call.args().size() > 3) {
    call.miss(std::string(call.args().size() < 2 ? "missing argument" : "too many arguments") +
              ": sms code FIELD [NUMBER] (quote a name with blanks: \"...\")");
    return;
  }
  const std::string field = call.arg(1);
  readInbox(call, call.arg(2), "sms code FIELD NUMBER",
            [field](VerbCall& done, const std::string& number, const std::vector<SmsText>& texts) {
              if (texts.empty() || texts.back().code.empty()) {
                done.miss("no code has come to " + number);
                return;
              }
              const SmsText& newest = texts.back();
              done.say("[sms code] " + newest.code + " from the text of " + newest.time);
              VerbCall typing({field, newest.code}, {}, done.out(), false);
              findVerb("type")->run(typing);
              if (typing.hasActed()) done.acted();
              done.carryMiss(typing);
            });
}

// sms send|cancel|fail: the member's answer (or the network's, for fail) on
// the open SMS composer; sms inbox and sms code: the phone's texts.
void sms(VerbCall& call) {
  using services::MessageComposeResult;
  const std::string answer = call.arg(0);
  if (answer == "inbox") {
    smsInbox(call);
    return;
  }
  if (answer == "code") {
    smsCode(call);
    return;
  }
  if (call.args().size() > 1) {
    call.miss("too many arguments: sms send|cancel|fail");
    return;
  }
  std::optional<MessageComposeResult> result;
  if (answer == "send") result = MessageComposeResult::Sent;
  if (answer == "cancel") result = MessageComposeResult::Cancelled;
  if (answer == "fail") result = MessageComposeResult::Failed;
  if (!result) {
    call.miss("sms needs send, cancel, fail, inbox or code");
    return;
  }
  std::string why;
  if (!services::MessageComposeViewController::answerShowing(*result, &why)) {
    call.miss(why);
    return;
  }
  call.acted();
}

// share PLATFORM | share cancel: the member's choice on the open share panel.
void share(VerbCall& call) {
  auto* sharing = dynamic_cast<services::LocalSharingClient*>(&services::Sharing::client());
  if (!sharing || !sharing->openPanel()) {
    call.miss("no share panel is open");
    return;
  }
  // A platform's name may hold a blank ("Sina Weibo"): the words are its name.
  std::string choice;
  for (const auto& word : call.args()) choice += (choice.empty() ? "" : " ") + word;
  if (choice == "cancel") {
    sharing->cancelPanel();
    call.acted();
    return;
  }
  const auto platform = services::sharePlatformNamed(choice);
  if (!platform || !sharing->pickPlatform(*platform)) {
    call.miss("the share panel offers no \"" + choice + "\"");
    return;
  }
  const auto& sent = sharing->sent().back();
  std::string line = std::string("[shared to ") + services::sharePlatformName(sent.platform) +
                     "] \"" + sent.data.text + "\" picture \"" + sent.data.imageName + "\"";
  if (!sent.data.url.empty()) line += " link " + sent.data.url;
  call.say(line);
  call.acted();
}

}  // namespace

std::vector<Verb> serviceVerbs() {
  return {
      {.name = "sms",
       .least = 1,
       .most = 3,
       .usage = "sms send|cancel|fail | sms inbox [NUMBER] | sms code FIELD [NUMBER]",
       .help = {{"sms send|cancel|fail", "answer the open SMS composer"},
                {"sms inbox [NUMBER]",
                 "the phone's texts: the latest SMS codes the sandbox sent to NUMBER\n"
                 "(default: the logged-in member's number)"},
                {"sms code FIELD [NUMBER]",
                 "type the code of the newest text into FIELD, as the keyboard offers it"}},
       .overAlert = true,
       .run = sms,
       .words =
           [] {
             return std::vector<std::string>{"send", "cancel", "fail", "inbox", "code"};
           }},
      {.name = "share",
       .least = 1,
       .most = kAnyNumber,
       .usage = "share PLATFORM|cancel",
       .help = {{"share PLATFORM|cancel", "pick a platform on the open share panel, or close it"}},
       .overAlert = true,
       .run = share},
  };
}

}  // namespace haldren
