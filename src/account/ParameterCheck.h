#pragma once
// Whether a mobile number or a nickname is still free, asked of the server
// with `parameterCheck`. The text travels percent-escaped. The two kinds read
// the answer's `isavailable` differently: a number is free unless it is 0, a
// nickname only when it is exactly 1.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace haldren {

class ParameterCheck {
 public:
  static constexpr int kNickname = 1;
  static constexpr int kMobile = 2;

  // {parameter: the escaped text, type} in this order.
  static sys::Value parameters(const std::string& text, int type);

  static bool mobileIsFree(long long isavailable) { return isavailable != 0; }
  static bool nicknameIsFree(long long isavailable) { return isavailable == 1; }

  // Return code 0: `answered` gets element 1's `isavailable` (absent when the
  // answer has no element 1). Any other answer shows its alert and then calls
  // `refused` for the server's refusal (another return code) when one is
  // given, else `answered` with nothing. A failed connection calls `failed`.
  using Answered = std::function<void(std::optional<long long> isavailable)>;
  static void send(const std::string& text, int type, Answered answered,
                   std::function<void()> failed, std::function<void()> refused = {});
};

}  // namespace haldren
