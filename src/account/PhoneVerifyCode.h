#pragma once
// The SMS code of every road that proves the member holds a mobile number:
// one command, `phoneVerifyCode`, told apart by the road's type number. The
// server sends the code to the phone and returns it too; the screen keeps
// the returned code as the expected code, compares what the member types with
// it, and sends it back with the road's final command.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace haldren {

class PhoneVerifyCode {
 public:
  // The type numbers of the roads.
  static constexpr int kRegistration = 1;
  static constexpr int kLoginPassword = 2;  // also the forgotten-password view with type 1
  static constexpr int kNewMobile = 3;
  static constexpr int kPayPasswordReset = 4;
  static constexpr int kRealName = 19;
  static constexpr int kPayPassword = 40;

  // {mobileNbr, type} in this order.
  static sys::Value parameters(const std::string& mobile, int type);

  // Return code 0: `answered` gets element 1's `code` (absent when the answer
  // has no element 1 or no code: nothing is to be stored). Any other answer
  // shows its alert and calls nothing. A failed connection calls `failed`.
  // The callbacks hold what they capture until the answer has come.
  using Answered = std::function<void(const std::optional<std::string>& code)>;
  static void request(const std::string& mobile, int type, Answered answered,
                      std::function<void()> failed);
};

}  // namespace haldren
