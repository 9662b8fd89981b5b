#pragma once
// One finger on the screen: what the test driver and the text front end both
// play, so that every interaction is written once.
//
//   ui::Finger finger;                         // acts on the key window
//   if (!finger.tap(button)) report(finger.why());
//   finger.type(field, "13800000000");         // taps the field, then key by key
//   finger.answerAlert("确定");
//
// A finger lands where a member's would: at the centre of the part of the
// view inside the window, on whatever takes touches there. An action that
// cannot happen (an alert or sheet in the way, the view hidden, covered by
// another view, disabled, nothing reacting) returns false and leaves the
// reason in why(). The finger delivers at once; the caller decides how the
// loop runs around it (the driver: one loop turn per action, then the posted
// work; the front end: one turn, then it waits for the screen to settle).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/views/Geometry.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace ui {

class Finger {
 public:
  // On `window`, or the key window when none is given.
  explicit Finger(std::shared_ptr<Window> window = nullptr);

  // Why the last action could not happen (empty after one that did).
  const std::string& why() const { return why_; }

  // --- where it lands -----------------------------------------------------------------

  // The point a finger on `view` touches, in window coordinates: the centre of
  // the part of the view inside the window.
  static Point touchPoint(const View& view);
  // The view that takes a finger put on `view`, or nullptr with the reason:
  // an alert or sheet in the way, the view not visible, nothing taking
  // touches there, or another view on top of it.
  ViewPtr landing(const ViewPtr& view, Point* where = nullptr);
  // Whether a finger on `view` reaches something that reacts to a tap (a
  // control, a tap recogniser, or a list row, on it or around it).
  static bool reacts(const View& view);

  // --- touching -----------------------------------------------------------------------

  // A tap at the view's touch point: a control gets touch down and touch up
  // inside; else a tap recogniser on the view or an ancestor fires (a
  // control's own action wins over its ancestors' taps); else the touches go
  // up the responder chain (a table row selects).
  bool tap(const ViewPtr& view);
  bool tapPoint(Point inWindow);
  // Whether the last tap delivered went to a tap recogniser that kept its
  // touches from the view under the finger (a screen's tap anywhere that
  // ends editing, say): the view itself had none.
  bool lastTapWithheld() const { return withheld_; }
  // A tap recogniser needing `taps` taps (a double tap).
  bool multiTap(const ViewPtr& view, int taps);
  // Touch down, moves and up, for buttons that react to each (hold to talk).
  bool touchDown(const ViewPtr& view);
  bool touchMove(const ViewPtr& view, bool inside);
  bool touchUp(const ViewPtr& view, bool inside);

  // Gestures. A long press fires Began, then Ended once the press lasted
  // (on the virtual clock the time passes; on the real one it is taken as
  // passed); pinch and pan fire Began, Changed, Ended.
  bool longPress(const ViewPtr& view);
  bool pinch(const ViewPtr& view, double scale);
  bool pan(const ViewPtr& view, Point translation);
  // A swipe fires a swipe recogniser of that direction on the view or an
  // ancestor (a row of a table that edits its rows shows its delete
  // button), or else moves the nearest scroll view under the finger that
  // can scroll that way: a page sideways, a flick (below) up or down.
  bool swipe(const ViewPtr& view, unsigned direction);
  // Whether a finger's drag in `direction` moves `scroll`: scrolling is on
  // and its content reaches beyond its bounds that way, or it always
  // bounces that way. An input that holds a short text does not.
  static bool canScroll(const ScrollView& scroll, unsigned direction);
  // The scroll view a swipe in `direction` that starts on `hit` moves: the
  // nearest one at or around it that can scroll that way; null for none.
  static std::shared_ptr<ScrollView> scrollViewFor(const ViewPtr& hit, unsigned direction);
  // Drags a scroll view (finger movement; pulling down is a positive y).
  bool drag(const std::shared_ptr<ScrollView>& scroll, Point translation, Point velocity = {});

  // What a finger reaches of a list, as a span of its own coordinates (its
  // content's): down the middle of what shows of it in the window, from the
  // first point where a finger lands on it, or on something inside it, to
  // the last before what is drawn over it (a navigation bar, a tab bar, an
  // input bar). Absent when a finger reaches none of it.
  struct Span {
    double top = 0, bottom = 0;
    double height() const { return bottom - top; }
  };
  std::optional<Span> reachedSpan(const ScrollView& scroll) const;
  // A flick up (the content moves up, towards its end) or down: the list
  // moves by about as much of it as a finger reaches, so that the row cut
  // at the far edge comes whole into sight at the near edge (and a row
  // taller than that shows from its top). A flick that reaches the end goes
  // on past it, as a finger dragging on (a list that pages loads its next
  // page); one that reaches the top pulls (a list that refreshes
  // refreshes).
  bool flick(const std::shared_ptr<ScrollView>& scroll, unsigned direction);
  // Flicks `scroll` towards its end, then from where it was towards its
  // top, never past either nor far enough to show a load-more footer (what
  // an end shows as it comes into sight still acts, a row that loads older
  // messages say), until `found` answers a view; the row holding that view
  // is then brought whole into sight (as far as it fits) and the view is
  // returned. Null when no flick shows one: the list goes back where it
  // was.
  ViewPtr seek(const std::shared_ptr<ScrollView>& scroll, const std::function<ViewPtr()>& found);

  // --- typing -------------------------------------------------------------------------

  // Taps the input when it is not editing (so it takes the keyboard), then
  // one key per character, each asked of the delegate. True when every key
  // went in.
  bool type(const std::shared_ptr<TextField>& field, const std::string& text);
  bool type(const std::shared_ptr<TextView>& view, const std::string& text);
  // The keys alone, into an input that is editing.
  bool typeKeys(const ViewPtr& input, const std::string& text);
  // Backspace `count` times; until the input is empty.
  bool backspace(const ViewPtr& input, int count = 1);
  bool clear(const ViewPtr& input);
  // The return key: the delegate's answer (a text view: whether the line
  // break went in).
  bool pressReturn(const ViewPtr& input);

  // --- lists --------------------------------------------------------------------------

  // Turns a picker's wheel to a row (the delegate hears of it).
  bool pickRow(const std::shared_ptr<PickerView>& picker, long row, long component = 0);

  // --- alerts -------------------------------------------------------------------------

  // Taps a button of the top alert by its title.
  bool answerAlert(const std::string& title);
  // Types into text field `index` of the top alert (its plain or secure
  // input style; read back with textFieldAtIndex).
  bool typeIntoAlert(int index, const std::string& text);

 private:
  std::shared_ptr<Window> window() const;
  bool fail(std::string why);
  // Whether a finger may move `scroll` now: it is on screen, no alert is
  // over it, and it scrolls and takes touches (a scroll view that takes
  // none ignores a drag). Every move of a list asks this; the reason is in
  // why() when not.
  bool canMove(const std::shared_ptr<ScrollView>& scroll);
  // Delivery of a tap at `p` on what the hit test found.
  bool deliverTap(const ViewPtr& hit, Point p, int taps);
  // Moves `scroll` by `distance` (positive: its content up) with a drag
  // that stays within its content.
  void dragBy(ScrollView& scroll, double distance);
  // Brings the row that holds `view` whole into what a finger reaches of
  // `scroll` (its top, for a row taller than that).
  void bringWhole(ScrollView& scroll, const View& view);
  template <class Input>
  bool typeInto(const std::shared_ptr<Input>& input, const std::string& text);

  std::shared_ptr<Window> window_;
  std::string why_;
  bool withheld_ = false;
};

}  // namespace ui
