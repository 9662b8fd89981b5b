#pragma once
// The chat's text operations: the message for each error code of the
// instant-messaging service, the friendly times of time rows and of the
// conversation list, the conversation id that keys per-conversation state,
// and the measuring of a text. Class operations only; no state.
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Geometry.h"

namespace haldren {

class ORVOStringUtils {
 public:
  // The member-facing text of the error's code, or nothing for a code the
  // table does not list (callers then show the error's own description).
  static std::optional<std::string> errorAlert(const services::ImError& error);
  // What a screen shows for an error: errorAlert, else the description.
  static std::string errorText(const services::ImError& error);

  // Friendly time of `secondsSince1970`, measured against the calendar clock:
  // "刚刚" within the last minute (and for any time ahead), "N分钟前" within
  // the hour, then today's time, yesterday, the weekday of this week, or the
  // date. The detailed form (time rows) adds the time to the day; the list
  // form (conversation list) shows the day alone.
  static std::string getFriendlyDateString(double secondsSince1970);
  static std::string getFriendlyDateString(double secondsSince1970, bool forConversation);
  // A short date with relative wording ("昨天"), locale "zh".
  static std::string getTodayYesterdayString(double secondsSince1970);
  // A long date, locale "zh".
  static std::string getPastDateString(double secondsSince1970);

  // "%@_%ld": the partner's user name and 1 for a single conversation, the
  // group id and 2 for every other kind.
  static std::string conversationIdWithConversation(const services::ChatConversation& conversation);

  // The bounding size of `text` wrapped to `widthLimit` (height up to 2000),
  // not rounded.
  static ui::Size stringSizeWithWidthString(const std::string& text, double widthLimit,
                                            const ui::Font& font);

  // The dictionary's printed description with its characters in the clear
  // (escapes read back); nothing for an empty dictionary or a value that is
  // not one.
  static std::optional<std::string> dictionary2String(const sys::Value& dictionary);

  // Whether the whole text is four dot-separated numbers of 0 to 255.
  static bool isValidatIP(const std::string& text);
  // The name of a hardware identifier ("iPhone4,1" is "iPhone 4S"; the
  // simulators are "Simulator"); an unknown one is returned unchanged. The
  // device's own identifier without an argument.
  static std::string deviceString();
  static std::string deviceString(const std::string& machine);
};

}  // namespace haldren
