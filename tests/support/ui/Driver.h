#pragma once
// The screen driver: tests use the toolkit through it the way a finger
// would (the finger itself, shared with the text front end, is ui::Finger).
// Namespace ui::testing.
//
//   ui::testing::reset();                      // virtual clock at 0, clean toolkit
//   auto window = ui::testing::show(rootVC);   // key, visible window with that root
//   tapText("登录");                            // hit-tests like a finger
//   type(findPlaceholder("请输入手机号"), "13800000000");
//   tapAlertButton("确定");
//   advance(1.0);                              // virtual time: timers, animations
//
// Every action runs as one loop turn (objects released during it go when it
// ends), then runs the tasks it posted and a layout pass. Finders search the
// key window, top-most screen first, and see only what a member sees
// (visible views; hidden subtrees and transparent views are skipped) unless
// asked otherwise. An action that cannot happen (the view is hidden, covered,
// disabled, or an alert is in the way) returns false and leaves the reason in
// lastError().
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/UI.h"

namespace ui::testing {

// --- set-up ---------------------------------------------------------------------

// The driver's window released, then every process-wide service reset
// through the platform reset list (sys::ResetList: no alerts, sheets, menu or
// pasteboard contents; application reset; keyboard hidden; main screen 375 x
// 667 at 2 and default device facts; animations on with an empty log; no
// storyboards, nibs or screen classes registered; fresh local outside
// clients; notification observers dropped; test settings; calendar clock at
// its fixed test time), and the virtual clock at 0 with nothing pending.
void reset();

// A new window of the main screen's size with `root` as its root screen,
// made key and visible and kept by the driver until the next reset().
std::shared_ptr<Window> show(const ViewControllerPtr& root);
std::shared_ptr<Window> window();  // the key window

// --- screens ------------------------------------------------------------------------

ViewControllerPtr root();
// The screen a member is looking at: the last presented screen, down
// through tab controllers (selected tab) and navigation stacks (top).
ViewControllerPtr topController();
template <class T>
std::shared_ptr<T> top() {
  return std::dynamic_pointer_cast<T>(topController());
}
// The navigation stack the top screen is in (nullptr when none).
std::shared_ptr<NavigationController> currentNavigation();
std::vector<ViewControllerPtr> navigationStack();
// Screens presented over the root, bottom first.
std::vector<ViewControllerPtr> presented();
std::shared_ptr<TabBarController> tabController();

// --- finding ------------------------------------------------------------------------

struct Find {
  Find() {}
  Find(ViewPtr root, bool onlyVisible = true) : in(std::move(root)), visibleOnly(onlyVisible) {}
  // Hidden and transparent views too.
  static Find everything(ViewPtr root = nullptr) { return Find(std::move(root), false); }

  ViewPtr in;               // search root (default: the key window)
  bool visibleOnly = true;  // skip hidden and transparent views and their subtrees
};

// Views whose displayText() equals `text` (label text, button title, field
// text), top-most screen first, front-most first.
std::vector<ViewPtr> findAllText(const std::string& text, Find f = {});
ViewPtr findText(const std::string& text, Find f = {});
ViewPtr findTextContaining(const std::string& part, Find f = {});
std::shared_ptr<TextField> findPlaceholder(const std::string& placeholder, Find f = {});
ViewPtr findTag(long tag, Find f = {});
std::vector<ViewPtr> findClass(const std::string& className, Find f = {});
template <class T>
std::vector<std::shared_ptr<T>> findAll(Find f = {});
template <class T>
std::shared_ptr<T> findFirst(const std::function<bool(const T&)>& pred = {}, Find f = {});
// Whether a member can read `text` on the screen (views or alerts).
bool isShown(const std::string& text);
// Every visible text, in search order.
std::vector<std::string> visibleTexts(Find f = {});

// --- acting -------------------------------------------------------------------------

// A finger tap at the view's centre: the view on top there takes it. A
// control gets touch down and touch up inside; else a tap recogniser on the
// view or an ancestor fires (a control's own action wins over its
// ancestors' taps); else the touches go up the responder chain.
bool tap(const ViewPtr& view);
bool tapText(const std::string& text);
bool tapPoint(Point inWindow);
// Touch down, moves, and up, for buttons that react to each (hold to talk).
bool touchDown(const ViewPtr& view);
bool touchMove(const ViewPtr& view, bool inside);
bool touchUp(const ViewPtr& view, bool inside);
// A tap recogniser needing `taps` taps (a double tap).
bool multiTap(const ViewPtr& view, int taps);

// Navigation bar: a bar item (left or right) by its text; the back button.
bool tapBarButton(const std::string& text);
bool tapBack();
// Tab bar: the platform tab button (when still there).
bool tapTab(int index);

// Typing as a keyboard would: taps the input first when it is not editing,
// then one key per character, each asked of the delegate. Returns whether
// every key went through.
bool type(const std::shared_ptr<TextField>& field, const std::string& text);
bool type(const std::shared_ptr<TextView>& view, const std::string& text);
bool typeInto(const std::string& placeholder, const std::string& text);
// Backspace `count` times.
bool backspace(const ViewPtr& input, int count = 1);
// Empties the input through backspaces.
bool clearText(const ViewPtr& input);
// The return key; returns the delegate's answer (a text view: whether the line
// break went in).
bool pressReturn(const ViewPtr& input);
// The keyboard goes away (the first responder resigns, forced).
void dismissKeyboard();
std::shared_ptr<Responder> firstResponder();

// Gestures. A swipe fires swipe recognisers for that direction on the view
// or its ancestors, or else drags the nearest scroll view one page. Long
// press fires Began then Ended; pinch and pan fire Began, Changed, Ended.
bool swipe(const ViewPtr& view, unsigned direction);
bool longPress(const ViewPtr& view);
bool pinch(const ViewPtr& view, double scale);
bool pan(const ViewPtr& view, Point translation);
// Two fingers turning by `radians` (clockwise positive): Began, Changed, Ended.
bool rotate(const ViewPtr& view, double radians);
// Drags a scroll view (finger movement; pulling down is a positive y).
bool drag(const std::shared_ptr<ScrollView>& scroll, Point translation, Point velocity = {});

// --- alerts, sheets, menu -----------------------------------------------------------

std::vector<std::shared_ptr<AlertView>> alerts();
std::shared_ptr<AlertView> topAlert();
// Taps a button of the top alert by its title.
bool tapAlertButton(const std::string& title);
// Types into text field `index` of the top alert (plain or secure input;
// read back with textFieldAtIndex).
bool typeIntoAlert(int index, const std::string& text);
std::vector<std::shared_ptr<ActionSheet>> sheets();
bool tapSheetButton(const std::string& title);
bool tapMenuItem(const std::string& title);

// --- image picker -------------------------------------------------------------------

// The image picker presented last (nullptr when none shows).
std::shared_ptr<ImagePickerController> imagePicker();
// Picks item `number` (1 is the first row) of the showing picker.
bool pickImage(int number);
// The picker's cancel button.
bool cancelImagePicker();

// --- time ---------------------------------------------------------------------------

// Moves the virtual clock (timers, animations, posted work), then lays out.
void advance(double seconds);
// Runs what is posted, without moving the clock.
void settle();
// Runs the loop in real time, settling after every turn, until `condition`
// holds (real answers over loopback); false only past the guard against
// waiting for ever.
bool settleUntil(const std::function<bool()>& condition);

// --- reading ------------------------------------------------------------------------

std::string lastError();
// The whole screen as text (controllers, views, alerts).
std::string screenDump();

// A fixture: reset() before each test, and the screen printed when a test
// fails.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// --- templates ----------------------------------------------------------------------

std::vector<ViewPtr> searchOrder(const Find& f);

template <class T>
std::vector<std::shared_ptr<T>> findAll(Find f) {
  std::vector<std::shared_ptr<T>> out;
  for (auto& v : searchOrder(f))
    if (auto t = std::dynamic_pointer_cast<T>(v)) out.push_back(t);
  return out;
}

template <class T>
std::shared_ptr<T> findFirst(const std::function<bool(const T&)>& pred, Find f) {
  for (auto& t : findAll<T>(f))
    if (!pred || pred(*t)) return t;
  return nullptr;
}

}  // namespace ui::testing
