// The verbs for the phone services that bring their own screens: the SMS
// composer and the share panel. (The address-book permission is an alert:
// `alert 好` or `alert 不允许`.)
#include "client/Verb.h"
#include "platform/services/LocalSharingClient.h"
#include "platform/services/MessageComposeViewController.h"
#include "platform/services/Sharing.h"

namespace haldren {

namespace {

// sms send|cancel|fail: the member's answer (or the network's, for fail) on
// the open SMS composer.
void sms(VerbCall& call) {
  using services::MessageComposeResult;
  const std::string answer = call.arg(0);
  std::optional<MessageComposeResult> result;
  if (answer == "send") result = MessageComposeResult::Sent;
  if (answer == "cancel") result = MessageComposeResult::Cancelled;
  if (answer == "fail") result = MessageComposeResult::Failed;
  if (!result) {
    call.say("sms needs send, cancel or fail");
    return;
  }
  std::string why;
  if (!services::MessageComposeViewController::answerShowing(*result, &why)) {
    call.say(why);
    return;
  }
  call.acted();
}

// share PLATFORM | share cancel: the member's choice on the open share panel.
void share(VerbCall& call) {
  auto* sharing = dynamic_cast<services::LocalSharingClient*>(&services::Sharing::client());
  if (!sharing || !sharing->openPanel()) {
    call.say("no share panel is open");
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
    call.say("the share panel offers no \"" + choice + "\"");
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
       .most = 1,
       .usage = "sms send|cancel|fail",
       .help = {{"sms send|cancel|fail", "answer the open SMS composer"}},
       .overAlert = true,
       .run = sms},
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
