#pragma once
// The on-screen keyboard. When a text input becomes first responder the
// keyboard notifications are posted on sys::NotificationCenter::standard()
// (will-show, then did-show); when the last one gives up the keyboard,
// will-hide and did-hide. Moving from one input to another posts will-show
// and did-show again, without a hide. The user info carries the frames and
// the duration under the platform's keys:
//   {"UIKeyboardFrameBeginUserInfoKey": {"x":..,"y":..,"width":..,"height":..},
//    "UIKeyboardFrameEndUserInfoKey": {...},
//    "UIKeyboardAnimationDurationUserInfoKey": 0.25,
//    "UIKeyboardAnimationCurveUserInfoKey": 7}
// Frames are in screen coordinates: shown, (0, H - h, W, h); hidden,
// (0, H, W, h), with h the keyboard height (216 unless a test sets another).
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/views/Geometry.h"

namespace ui {

inline const std::string kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline const std::string kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline const std::string kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline const std::string kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline const std::string kKeyboardWillChangeFrameNotification =
    "UIKeyboardWillChangeFrameNotification";
inline const std::string kKeyboardFrameBeginKey = "UIKeyboardFrameBeginUserInfoKey";
inline const std::string kKeyboardFrameEndKey = "UIKeyboardFrameEndUserInfoKey";
inline const std::string kKeyboardDurationKey = "UIKeyboardAnimationDurationUserInfoKey";
inline const std::string kKeyboardCurveKey = "UIKeyboardAnimationCurveUserInfoKey";

// Text change notifications (sender: the input).
inline const std::string kTextFieldTextDidBeginEditingNotification =
    "UITextFieldTextDidBeginEditingNotification";
inline const std::string kTextFieldTextDidChangeNotification =
    "UITextFieldTextDidChangeNotification";
inline const std::string kTextFieldTextDidEndEditingNotification =
    "UITextFieldTextDidEndEditingNotification";
inline const std::string kTextViewTextDidBeginEditingNotification =
    "UITextViewTextDidBeginEditingNotification";
inline const std::string kTextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline const std::string kTextViewTextDidEndEditingNotification =
    "UITextViewTextDidEndEditingNotification";

class Keyboard {
 public:
  static bool isVisible();
  static double height();
  static void setHeight(double h);  // tests
  static double animationDuration() { return 0.25; }
  static Rect shownFrame();
  static Rect hiddenFrame();

  // Readers of a keyboard notification's user info.
  static Rect endFrame(const sys::Notification& n);
  static Rect beginFrame(const sys::Notification& n);
  static double duration(const sys::Notification& n);

  // Internal: used by the text inputs.
  static void show();
  static void hide();
  static void reset();  // tests: hidden, default height, no notification
  // Focus moving from one input to the next keeps the keyboard up.
  static bool handingOver();
  static void setHandingOver(bool h);
  // An input taking focus: the current first responder (if any) resigns
  // while the keyboard is handed over. False when it refuses.
  static bool handOverFromCurrentResponder();
};

// Rect <-> {"x","y","width","height"} value.
sys::Value rectValue(const Rect& r);
Rect rectFromValue(const sys::Value& v);

}  // namespace ui
