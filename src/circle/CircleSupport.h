#pragma once
// What the circle's screens share: the login values they send, the opening of
// a screen by class name, the avatar address and the decoding of the server's texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/ui/views/View.h"
#include "shell/command/ReturnCode.h"

namespace haldren {

class CircleSupport {
 public:
  // `token` of the user defaults ("" when absent).
  static std::string token();
  // `userId` of the user defaults as stored (null when absent).
  static sys::Value userId();
  // Whether `authorId` (a number or a numeric text) is the logged-in member.
  static bool isOwnUserId(const sys::Value& authorId);

  // Element 0's `returnCode` (returnCodeOf()), absent when the answer is
  // unreadable; `absent` says what an element 0 without the code is.
  static std::optional<std::int64_t> returnCode(const std::optional<sys::Value>& answer,
                                                AbsentCode absent);
  // A refusal (its code's alert) or an unreadable answer (the default text,
  // "请求超时"); nothing for code 0.
  static void showFailure(const std::optional<sys::Value>& answer, AbsentCode absent);
  // The default alert ("请求超时"), for a request that could not connect.
  static void showConnectionFailure();
  // Answer rows from element `first` on, at most `most` of them (a list
  // takes what its page shows); none when absent.
  static sys::Value rowsFrom(const std::optional<sys::Value>& answer, std::size_t first,
                             std::size_t most = static_cast<std::size_t>(-1));

  // Creates `className` through the screen registry with `properties` and
  // pushes it animated on the navigation stack of the screen that holds
  // `from`. A class nobody registered is logged and opens nothing. Returns
  // whether a screen was pushed.
  static bool pushScreen(const ui::View& from, const std::string& className,
                         const sys::Value& properties = sys::Value::object(),
                         bool hidesBottomBar = false);
  // The own home page for the member's own id, the profile for anyone else.
  static bool openMember(const ui::View& from, const sys::Value& userId);

  // A server text with its "\u" escapes decoded ("" for null or missing).
  static std::string decoded(const sys::Value& text);
};

}  // namespace haldren
