#pragma once
// What the IM server's calls share: their answers of refusal, the reading of
// their parameters (each checked for its type and size before the service
// sees it) and the bounds of those parameters.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Bounds.h"
#include "im/ImServerRoutes.h"
#include "platform/foundation/Value.h"
#include "shared/im/ImError.h"

namespace sandbox::imcalls {

using Reply = ImServerRoutes::Reply;

constexpr std::size_t kMostName = 64;  // user names, group ids, targets
constexpr std::size_t kMostPassword = 128;
constexpr std::size_t kMostTitle = 256;  // a group's name, a profile text
constexpr std::size_t kMostDescription = 1024;
// The names one request may list. A request may name more members than a
// group may hold: the service answers those past the group's bound with its
// own code (810009), which a device shows; past this many the list is not
// read at all.
constexpr std::size_t kMostNamesInRequest = 5 * bounds::kMostImGroupMembers;

void imLog(const std::string& line);

Reply refused(int code, const std::string& description);
Reply refused(const services::ImError& error);
// 898003, naming what is wrong.
Reply invalid(const std::string& what);
// 401 with 863004: a call that needs a session came without a live one.
Reply noSessionReply();
// The code of a refusal (0 when it is none), as the log names it.
std::string answeredCode(const Reply& reply);

// A parameter as the request gives it: nothing only when its key is not
// there. A JSON null is given, as a value of the wrong type for every
// parameter: an optional one left out is left out, never sent as null.
const sys::Value* given(const sys::Value& parameters, const char* key);
// A text parameter of at most `most` bytes; `required`: present and not
// empty (otherwise an absent one reads as empty; a null is no text).
std::optional<std::string> boundedText(const sys::Value& parameters, const char* key,
                                       std::size_t most, bool required = true);
// A list of user names (absent: empty; null is no list), each 1 to kMostName
// bytes.
std::optional<std::vector<std::string>> nameList(const sys::Value& parameters, const char* key);

// Sets `counting` (what is queued meanwhile counts with the free names'
// waiting texts) while it lives.
class CountingFreeTexts {
 public:
  CountingFreeTexts(bool& counting, bool on) : counting_(counting) { counting_ = on; }
  ~CountingFreeTexts() { counting_ = false; }
  CountingFreeTexts(const CountingFreeTexts&) = delete;
  CountingFreeTexts& operator=(const CountingFreeTexts&) = delete;

 private:
  bool& counting_;
};

}  // namespace sandbox::imcalls
