#pragma once
// Whether the mobile number typed on registration or on the change of
// number is still free, and what the get-code button does with it.
//
// Every edit hides the row's availability icon; an edit that leaves exactly
// 11 characters starts the row's small spinner and asks the server. Only the
// answer of the latest check counts: it stops the spinner, sets the flag and
// shows "g.png" (free) or "x.png" (taken); an answer of an older check is
// dropped. The flag keeps the last answer until the next one.
//
// The get-code decision: an 11-character number goes ahead only when the
// answer for that very number found it free; while its check has not come
// back it is still being checked (a check that failed to connect is asked
// again). A number the server refused to check (a return code other than 0)
// has its answer: it is not a number it takes ("请输入正确的手机号码", the
// icon "x.png"), and it is not asked again. A number of any other length is
// judged by the flag and its length.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/images/ImageView.h"

namespace haldren {

class MobileAvailability {
 public:
  enum class Decision {
    request,      // free: the code may be asked for
    enterNumber,  // free, but not 11 characters: "请输入手机号码"
    taken,        // "该手机号码已存在"
    invalid,      // not free and under 11 characters: "请输入正确的手机号码"
    checking,     // the check of this number has not come back
  };
  static constexpr const char* kEnterNumber = "请输入手机号码";
  static constexpr const char* kTaken = "该手机号码已存在";
  static constexpr const char* kInvalid = "请输入正确的手机号码";
  static constexpr const char* kChecking = "正在检查该手机号码，请稍候";
  // The message of a decision other than `request`.
  static const char* message(Decision decision);

  MobileAvailability(const std::shared_ptr<ui::ActivityIndicatorView>& indicator,
                     const std::shared_ptr<ui::ImageView>& icon);

  // Every edit of the number field.
  void textChanged(const std::string& text);
  // What the get-code button does for `text`.
  Decision decide(const std::string& text);

  // The last answer that counted: the number is free.
  bool isAvailble() const;
  // The number that answer was for.
  std::optional<std::string> answeredNumber() const;

 private:
  struct State;
  void check(const std::string& text);
  std::shared_ptr<State> state_;
};

}  // namespace haldren
