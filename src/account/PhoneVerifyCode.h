#pragma once
// The SMS code of every road that proves the member holds a mobile number:
// one command, `phoneVerifyCode`, told apart by the road's type number. The
// server sends the code to the phone. A server that also returns it has the
// screen keep it as the expected code, compare what the member types with it
// and send it back with the road's final command; one that keeps it to the
// phone checks the typed code itself on that command (ExpectedCode).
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

// What a code screen expects the member to type, from its last code request
// answered with return code 0. An answer that brings the code makes it the
// expected code, compared on the device. An answer without one means the
// code reached the phone alone: the server checks it on the road's final
// command, so whatever the member types goes on (the screen's own checks
// aside) and is what that command sends; a wrong code is the server's
// refusal. Before any such answer nothing goes on.
class ExpectedCode {
 public:
  void answered(const std::optional<std::string>& code) {
    code_ = code;
    checkedByServer_ = !code;
  }
  // Whether the member may go on with `typed`.
  bool accepts(const std::string& typed) const {
    return checkedByServer_ || (code_ && typed == *code_);
  }
  // The code the road's final command sends once `typed` was accepted.
  const std::string& toSend(const std::string& typed) const {
    return checkedByServer_ || !code_ ? typed : *code_;
  }
  // The code the last answer brought.
  const std::optional<std::string>& code() const { return code_; }
  // Whether the last answer left the check to the server.
  bool checkedByServer() const { return checkedByServer_; }

 private:
  std::optional<std::string> code_;
  bool checkedByServer_ = false;
};

}  // namespace haldren
