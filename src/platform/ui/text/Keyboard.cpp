/*
 * Keeps one shared keyboard state (visible flag, handover flag, height) and turns show and hide
 * requests from the text inputs into keyboard notifications whose user info holds begin and end
 * frames built from the main screen's bounds. The frame readers parse that user info back into
 * rects and durations. During handOverFromCurrentResponder the handingOver flag is set, so an
 * input resigning in favour of another can skip hide and the keyboard stays up. A registered
 * toolkit reset puts the state back to its defaults.
 */
#include "platform/ui/text/Keyboard.h"

#include "platform/foundation/ResetList.h"
#include "platform/ui/views/Responder.h"
#include "platform/ui/views/Screen.h"

namespace ui {

namespace {
// Fields start as hidden, not handing over and 216 points high; reset() assigns a fresh instance
// to restore exactly these.
struct KeyboardState {
  bool visible = false;
  bool handingOver = false;
  double height = 216;
};
// A function-local static, so the state is built on first use and shared by every Keyboard method.
KeyboardState& kb() {
  static KeyboardState s;
  return s;
}

// Builds the user info posted with each keyboard notification; the duration comes from
// animationDuration().
sys::Value info(const Rect& begin, const Rect& end) {
  sys::Value v = sys::Value::object();
  v[kKeyboardFrameBeginKey] = rectValue(begin);
  v[kKeyboardFrameEndKey] = rectValue(end);
  v[kKeyboardDurationKey] = Keyboard::animationDuration();
  v[kKeyboardCurveKey] = 7;
  return v;
}
}  // namespace

sys::Value rectValue(const Rect& r) {
  sys::Value v = sys::Value::object();
  v["x"] = r.x();
  v["y"] = r.y();
  v["width"] = r.width();
  v["height"] = r.height();
  return v;
}

// A missing or non-numeric field reads as 0, and a value that is not an object gives a default
// Rect.
Rect rectFromValue(const sys::Value& v) {
  if (!v.is_object()) return {};
  auto num = [&](const char* k) {
    auto it = v.find(k);
    return it != v.end() && it->is_number() ? it->get<double>() : 0.0;
  };
  return {num("x"), num("y"), num("width"), num("height")};
}

bool Keyboard::isVisible() {
  return kb().visible;
}
double Keyboard::height() {
  return kb().height;
}
void Keyboard::setHeight(double h) {
  kb().height = h;
}

// With a 320 x 568 screen and height 216 this gives (0, 352, 320, 216): the keyboard sits flush
// with the bottom edge.
Rect Keyboard::shownFrame() {
  Rect s = Screen::main().bounds();
  return {0, s.height() - kb().height, s.width(), kb().height};
}

// Same size as the shown frame but starting at the screen's bottom edge, so it lies just off
// screen.
Rect Keyboard::hiddenFrame() {
  Rect s = Screen::main().bounds();
  return {0, s.height(), s.width(), kb().height};
}

// Gives a default Rect when the user info is not an object or has no end frame.
Rect Keyboard::endFrame(const sys::Notification& n) {
  auto it = n.userInfo.is_object() ? n.userInfo.find(kKeyboardFrameEndKey) : n.userInfo.end();
  return n.userInfo.is_object() && it != n.userInfo.end() ? rectFromValue(*it) : Rect{};
}

Rect Keyboard::beginFrame(const sys::Notification& n) {
  auto it = n.userInfo.is_object() ? n.userInfo.find(kKeyboardFrameBeginKey) : n.userInfo.end();
  return n.userInfo.is_object() && it != n.userInfo.end() ? rectFromValue(*it) : Rect{};
}

double Keyboard::duration(const sys::Notification& n) {
  if (!n.userInfo.is_object()) return 0;
  auto it = n.userInfo.find(kKeyboardDurationKey);
  return it != n.userInfo.end() && it->is_number() ? it->get<double>() : 0;
}

void Keyboard::show() {
  // When already visible (focus moving between inputs) the begin frame is the shown frame, so the
  // posted frames do not change.
  Rect begin = kb().visible ? shownFrame() : hiddenFrame();
  kb().visible = true;
  auto& center = sys::NotificationCenter::standard();
  sys::Value v = info(begin, shownFrame());
  // All three notifications are posted back to back with the same user info; no animation runs
  // between will and did.
  center.post(kKeyboardWillChangeFrameNotification, v);
  center.post(kKeyboardWillShowNotification, v);
  center.post(kKeyboardDidShowNotification, v);
}

void Keyboard::hide() {
  // Hiding an already hidden keyboard posts nothing, so observers never see two hides in a row.
  if (!kb().visible) return;
  kb().visible = false;
  auto& center = sys::NotificationCenter::standard();
  sys::Value v = info(shownFrame(), hiddenFrame());
  center.post(kKeyboardWillChangeFrameNotification, v);
  center.post(kKeyboardWillHideNotification, v);
  center.post(kKeyboardDidHideNotification, v);
}

void Keyboard::reset() {
  kb() = KeyboardState{};
}
bool Keyboard::handOverFromCurrentResponder() {
  auto current = Responder::currentFirstResponder();
  // With no first responder there is nothing to resign, so the new input may proceed.
  if (!current) return true;
  // The flag stays set only during the resign call and is cleared whether or not the responder
  // agreed.
  setHandingOver(true);
  bool resigned = current->resignFirstResponder();
  setHandingOver(false);
  return resigned;
}

bool Keyboard::handingOver() {
  return kb().handingOver;
}
void Keyboard::setHandingOver(bool h) {
  kb().handingOver = h;
}

namespace {
// Runs Keyboard::reset at the toolkit reset stage.
const sys::ResetRegistration keyboardReset("keyboard", sys::ResetStage::toolkit,
                                           [] { Keyboard::reset(); });
}  // namespace

}  // namespace ui
