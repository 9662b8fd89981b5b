#pragma once
// The 60-second count-down of a get-code button. Started when a code is
// asked for, it runs its full 60 seconds whatever the request's fate: the
// button shows the count ("剩余60秒" ... "剩余01秒", or "60秒" ... "01秒") and
// takes no taps; 60 seconds after the start it reads "获取验证码" again and
// takes taps. Screens with looks also switch the button between the idle
// look (blue background, white title) and the counting look (grey
// background, grey title); the others change only title and taps.
//
// The screen owns its count-down; the timer holds the button weakly, so a
// screen that leaves the navigation stack ends its count-down with it, and a
// new screen starts idle.
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "shell/widgets/BaseButton.h"

namespace haldren {

class CodeCountDown {
 public:
  enum class TitleForm {
    remaining,  // "剩余%@秒"
    seconds,    // "%@秒"
  };
  enum class Looks { unchanged, switched };

  static constexpr int kSeconds = 60;
  static constexpr const char* kIdleTitle = "获取验证码";

  CodeCountDown(TitleForm form, Looks looks);
  ~CodeCountDown();
  CodeCountDown(const CodeCountDown&) = delete;
  CodeCountDown& operator=(const CodeCountDown&) = delete;

  // The button this count-down runs on; its idle look is set here.
  void attach(const std::shared_ptr<BaseButton>& button);
  // Shows 60 at once, then one less each second; idle again after 60 s.
  void start();
  bool isRunning() const;

  // The title for `remaining` seconds: two digits in the form.
  static std::string title(TitleForm form, int remaining);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace haldren
