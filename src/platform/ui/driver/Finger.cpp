/*
 * Drives the UI the way a finger would. Most touch actions first go through landing, which checks
 * that the target can be reached: no alert or sheet, visible, in a window, not covered, no
 * disabled control on the way. Only then is a tap, gesture, scroll or key delivered. Every failure
 * returns false and keeps the reason in why_ through fail; methods clear why_ when they start.
 * Scrolling works from reachedSpan, the part of a list a finger can reach, and flickDistance,
 * which caps a move so no row passes unseen. seek uses both to flick a list toward its end and
 * then its top until a callback finds a view.
 */
#include "platform/ui/driver/Finger.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UI.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/LoadMoreFooter.h"
#include "platform/ui/lists/RefreshHeader.h"
#include "platform/ui/lists/TableViewCell.h"

namespace ui {

namespace {

// Class name plus quoted display text, used in every failure message.
std::string describeView(const View& view) {
  std::string text = view.className();
  if (!view.displayText().empty()) text += " \"" + view.displayText() + "\"";
  return text;
}

// Walks up from the hit view for an enabled tap recogniser with exactly this tap count, but stops
// after the nearest control, whose own recognisers are still checked. For a label in a button in a
// tappable cell, only the label and the button are searched.
std::shared_ptr<TapGestureRecognizer> tapRecognizer(const ViewPtr& hit, int taps) {
  // A control's own action wins over taps on its ancestors.
  View* stop = nullptr;
  for (View* p = hit.get(); p; p = p->superviewRaw()) {
    if (dynamic_cast<Control*>(p)) {
      stop = p;
      break;
    }
  }
  for (View* p = hit.get(); p; p = p->superviewRaw()) {
    for (auto& g : p->gestureRecognizers()) {
      auto t = std::dynamic_pointer_cast<TapGestureRecognizer>(g);
      if (t && t->isEnabled() && t->numberOfTapsRequired() == taps) return t;
    }
    if (p == stop) break;
  }
  return nullptr;
}

// Includes the hit view itself, so a tap straight on a control finds that control.
Control* nearestControl(const ViewPtr& hit) {
  for (View* p = hit.get(); p; p = p->superviewRaw()) {
    if (auto* c = dynamic_cast<Control*>(p)) return c;
  }
  return nullptr;
}

// First enabled recogniser of type G from the hit view up to the root; unlike tapRecognizer, a
// control does not stop the search.
template <class G>
std::shared_ptr<G> recognizerOn(const ViewPtr& hit) {
  for (View* v = hit.get(); v; v = v->superviewRaw()) {
    for (auto& g : v->gestureRecognizers()) {
      if (auto r = std::dynamic_pointer_cast<G>(g); r && r->isEnabled()) return r;
    }
  }
  return nullptr;
}

// Whether touches reach `view` (none of it and its ancestors below `top`
// turned them off).
bool isTouchable(const View& view, const View& top) {
  // top itself is not checked, so a hit view that takes no touches does not block its own
  // descendants here.
  for (const View* p = &view; p && p != &top; p = p->superviewRaw()) {
    if (!p->isUserInteractionEnabled()) return false;
  }
  return true;
}

bool showsAnything(const View& view) {
  // A view nearly transparent (alpha at most 0.01) or of zero height counts as showing nothing.
  return !view.isHidden() && view.alpha() > 0.01 && view.frame().height() > 0;
}

// The pieces a list is made of, in its own coordinates: the views in it
// that show (rows, headers, the load-more footer); one that holds the
// content and is taller than the list stands for the views it holds.
std::vector<Rect> piecesOf(const ScrollView& scroll) {
  std::vector<Rect> pieces;
  for (const auto& sub : scroll.subviews()) {
    if (!showsAnything(*sub)) continue;
    // A child taller than the list that holds subviews stands for its content. For a list 500 high
    // with a 2000-high holder of 44-high rows, each visible row is listed in the list's
    // coordinates.
    if (sub->frame().height() <= scroll.bounds().height() || sub->subviews().empty()) {
      pieces.push_back(sub->frame());
      continue;
    }
    for (const auto& inner : sub->subviews()) {
      if (showsAnything(*inner)) pieces.push_back(sub->convertRect(inner->frame(), &scroll));
    }
  }
  return pieces;
}

// How far a flick moves a list whose span `reached` a finger reaches: to
// the top of the first piece cut at the far edge, or beyond it, (up: the
// content moving up), or to the bottom of the last one cut at the near
// edge, or above it (down); never more than the span, so no piece goes by
// unseen.
double flickDistance(const ScrollView& scroll, const Finger::Span& reached, bool up) {
  // Starts from the whole reached height, and each piece cut by the far edge shortens the move.
  // For up with reached 0..400 and a row at 380..424, the distance becomes 380, so that row
  // arrives at the top.
  constexpr double kEdge = 0.5;  // frames that meet an edge within this are at it
  double distance = reached.height();
  for (const Rect& piece : piecesOf(scroll)) {
    if (up && piece.y() > reached.top + kEdge && piece.maxY() > reached.bottom + kEdge) {
      distance = std::min(distance, piece.y() - reached.top);
    } else if (!up && piece.maxY() < reached.bottom - kEdge && piece.y() < reached.top - kEdge) {
      distance = std::min(distance, reached.bottom - piece.maxY());
    }
  }
  return distance;
}

}  // namespace

Finger::Finger(std::shared_ptr<Window> window) : window_(std::move(window)) {}

std::shared_ptr<Window> Finger::window() const {
  // Without a window given at construction, this uses whichever window is key at the time of the
  // call.
  return window_ ? window_ : Application::shared().keyWindow();
}

// Always returns false, so callers write "return fail(...)", or "fail(...), nullptr" where a
// pointer is returned.
bool Finger::fail(std::string why) {
  why_ = std::move(why);
  return false;
}

// --- where it lands -------------------------------------------------------------------

Point Finger::touchPoint(const View& view) {
  // Aims at the centre of the part of the view inside its window. A frame at x -100 with width 200
  // in a window starting at 0 is touched at x 50; with no overlap, the full frame's centre is
  // used.
  const Rect frame = view.frameInWindow();
  Rect shown = frame;
  if (const auto w = view.window()) {
    const Rect b = w->bounds();
    const double x1 = std::max(frame.origin.x, b.origin.x);
    const double y1 = std::max(frame.origin.y, b.origin.y);
    const double x2 = std::min(frame.origin.x + frame.size.width, b.origin.x + b.size.width);
    const double y2 = std::min(frame.origin.y + frame.size.height, b.origin.y + b.size.height);
    if (x2 > x1 && y2 > y1) shown = {x1, y1, x2 - x1, y2 - y1};
  }
  return {shown.origin.x + shown.size.width / 2, shown.origin.y + shown.size.height / 2};
}

ViewPtr Finger::landing(const ViewPtr& view, Point* where) {
  // The checks run in order and the first failing one gives the reason; where is written only
  // after visibility and window checks pass.
  why_.clear();
  if (!view) return fail("no view"), nullptr;
  if (!window()) return fail("no key window"), nullptr;
  if (auto alerts = AlertView::visibleAlerts(); !alerts.empty()) {
    return fail("an alert is showing: " + alerts.back()->describe()), nullptr;
  }
  if (!ActionSheet::visibleSheets().empty()) return fail("an action sheet is showing"), nullptr;
  if (Application::shared().isIgnoringInteractionEvents()) {
    return fail("the application ignores touches"), nullptr;
  }
  if (!view->isVisibleOnScreen()) return fail("not visible: " + describeView(*view)), nullptr;
  auto w = view->window();
  if (!w) return fail("not in a window: " + describeView(*view)), nullptr;
  const Point p = touchPoint(*view);
  if (where) *where = p;
  ViewPtr hit = w->hitTest(p);
  if (!hit) return fail("nothing takes touches at " + toString(p)), nullptr;
  // The finger lands on the view, on something inside it, or on a view that
  // holds it (a label inside a button); anything else lies on top of it.
  if (hit != view && !hit->isDescendantOf(view.get()) && !view->isDescendantOf(hit.get())) {
    // The finger may land on the view, on something inside it, or on an ancestor of it; anything
    // else covers it.
    return fail(describeView(*view) + " is covered by " + describeView(*hit)), nullptr;
  }
  // A control that takes no touches lets the finger through to what holds
  // it: for the member it is a disabled control.
  for (View* p = view.get(); p && p != hit.get(); p = p->superviewRaw()) {
    if (auto* control = dynamic_cast<Control*>(p); control && !isTouchable(*control, *hit)) {
      return fail(describeView(*control) + " is disabled: it takes no touches"), nullptr;
    }
  }
  return hit;
}

// True when the view or any ancestor is a control, a table or collection cell, or carries an
// enabled tap recogniser.
bool Finger::reacts(const View& view) {
  for (const View* p = &view; p; p = p->superviewRaw()) {
    if (dynamic_cast<const Control*>(p) || dynamic_cast<const TableViewCell*>(p) ||
        dynamic_cast<const CollectionViewCell*>(p)) {
      return true;
    }
    for (auto& g : p->gestureRecognizers()) {
      if (g->isEnabled() && std::dynamic_pointer_cast<TapGestureRecognizer>(g)) return true;
    }
  }
  return false;
}

// --- touching -------------------------------------------------------------------------

bool Finger::deliverTap(const ViewPtr& hit, Point p, int taps) {
  // withheld_ is reset for each tap. It is set only when a recogniser fired and cancels touches in
  // the view; the control and the raw touches then receive nothing.
  withheld_ = false;
  auto recognizer = tapRecognizer(hit, taps);
  Control* control = nearestControl(hit);
  bool fired = false;
  if (recognizer) {
    fired = recognizer->fireAt(p);
    if (fired && recognizer->cancelsTouchesInView()) {
      withheld_ = true;
      return true;
    }
  }
  if (control) {
    // A disabled control still counts as success when a recogniser already fired.
    if (!control->isEnabled()) return fired || fail(describeView(*control) + " is disabled");
    // Beginning and ending inside in one go makes a complete tap on the control.
    control->beginTouch(taps);
    control->endTouch(true);
    return true;
  }
  // Raw touches model only single taps; a multi-tap needs a recogniser or a control to take it.
  if (taps != 1) return fired || fail("no recogniser for " + std::to_string(taps) + " taps");
  Touch t{p, taps, hit};
  hit->touchesBegan({t});
  hit->touchesEnded({t});
  return true;
}

bool Finger::tap(const ViewPtr& view) {
  return multiTap(view, 1);
}

bool Finger::multiTap(const ViewPtr& view, int taps) {
  Point p;
  ViewPtr hit = landing(view, &p);
  if (!hit) return false;
  return deliverTap(hit, p, taps);
}

// Unlike tap, only a window and a visible alert are checked before hit-testing the given window
// point.
bool Finger::tapPoint(Point inWindow) {
  why_.clear();
  auto w = window();
  if (!w) return fail("no key window");
  if (!AlertView::visibleAlerts().empty()) return fail("an alert is showing");
  ViewPtr hit = w->hitTest(inWindow);
  if (!hit) return fail("nothing takes touches at " + toString(inWindow));
  return deliverTap(hit, inWindow, 1);
}

bool Finger::touchDown(const ViewPtr& view) {
  ViewPtr hit = landing(view);
  if (!hit) return false;
  Control* c = nearestControl(hit);
  if (!c) return fail("not a control: " + describeView(*hit));
  // On success the control is left tracking, ready for touchMove and touchUp.
  return c->beginTouch() || fail(describeView(*c) + " does not take touches");
}

bool Finger::touchMove(const ViewPtr& view, bool inside) {
  why_.clear();
  auto* c = dynamic_cast<Control*>(view.get());
  // Requires the control itself to be tracking, normally after touchDown.
  if (!c || !c->isTracking()) return fail("no touch on this control");
  c->moveTouch(inside);
  return true;
}

bool Finger::touchUp(const ViewPtr& view, bool inside) {
  why_.clear();
  auto* c = dynamic_cast<Control*>(view.get());
  if (!c || !c->isTracking()) return fail("no touch on this control");
  c->endTouch(inside);
  return true;
}

// Fires Began, advances a virtual run loop by the minimum press duration so that timers due during
// the press run, then fires Ended; the result of Ended is not checked.
bool Finger::longPress(const ViewPtr& view) {
  Point p;
  ViewPtr hit = landing(view, &p);
  if (!hit) return false;
  auto g = recognizerOn<LongPressGestureRecognizer>(hit);
  if (!g) return fail("nothing reacts to a long press on " + describeView(*view));
  g->setLocationInWindow(p);
  if (!g->fire(GestureState::Began)) return fail("the long press was not taken");
  auto& loop = sys::RunLoop::main();
  if (loop.isVirtual()) loop.advance(g->minimumPressDuration());
  g->fire(GestureState::Ended);
  return true;
}

bool Finger::pinch(const ViewPtr& view, double scale) {
  Point p;
  ViewPtr hit = landing(view, &p);
  if (!hit) return false;
  auto g = recognizerOn<PinchGestureRecognizer>(hit);
  if (!g) return fail("nothing reacts to a pinch on " + describeView(*view));
  g->setLocationInWindow(p);
  // The scale starts at 1 for Began, then jumps to the target in one Changed step.
  g->setScale(1);
  if (!g->fire(GestureState::Began)) return fail("the pinch was not taken");
  g->setScale(scale);
  g->fire(GestureState::Changed);
  g->fire(GestureState::Ended);
  return true;
}

bool Finger::pan(const ViewPtr& view, Point translation) {
  Point p;
  ViewPtr hit = landing(view, &p);
  if (!hit) return false;
  auto g = recognizerOn<PanGestureRecognizer>(hit);
  if (!g) return fail("nothing reacts to a pan on " + describeView(*view));
  g->setLocationInWindow(p);
  // The translation starts at zero; the Changed step then moves the location by the same
  // translation as the total.
  g->setTranslation({0, 0});
  if (!g->fire(GestureState::Began)) return fail("the pan was not taken");
  g->setTranslation(translation);
  g->setLocationInWindow({p.x + translation.x, p.y + translation.y});
  g->fire(GestureState::Changed);
  g->fire(GestureState::Ended);
  return true;
}

bool Finger::swipe(const ViewPtr& view, unsigned direction) {
  Point p;
  ViewPtr hit = landing(view, &p);
  if (!hit) return false;
  for (View* v = hit.get(); v; v = v->superviewRaw()) {
    for (auto& g : v->gestureRecognizers()) {
      auto s = std::dynamic_pointer_cast<SwipeGestureRecognizer>(g);
      // direction is a bit mask, so any shared bit matches. A swipe recogniser wins; otherwise
      // vertical swipes become flicks and horizontal ones full-width drags.
      if (s && s->isEnabled() && (s->direction() & direction)) {
        return s->fireAt(p) || fail("the swipe was not taken");
      }
    }
  }
  auto scroll = scrollViewFor(hit, direction);
  if (!scroll) return fail("nothing under " + describeView(*view) + " scrolls that way");
  if (direction & (SwipeDirection::Up | SwipeDirection::Down)) return flick(scroll, direction);
  const double width = scroll->bounds().width();
  // With a width of 320, a left swipe drags by -320.
  return drag(scroll, {direction & SwipeDirection::Left ? -width : width, 0});
}

bool Finger::canScroll(const ScrollView& scroll, unsigned direction) {
  if (!scroll.isScrollEnabled() || !scroll.isUserInteractionEnabled()) return false;
  const Size bounds = scroll.bounds().size;
  const Size content = scroll.contentSize();
  const EdgeInsets& inset = scroll.contentInset();
  if (direction & (SwipeDirection::Left | SwipeDirection::Right)) {
    // Scrollable when the content plus insets is larger than the bounds, or when bouncing is
    // always on for that axis.
    return content.width + inset.left + inset.right > bounds.width ||
           scroll.alwaysBounceHorizontal();
  }
  return content.height + inset.top + inset.bottom > bounds.height || scroll.alwaysBounceVertical();
}

std::shared_ptr<ScrollView> Finger::scrollViewFor(const ViewPtr& hit, unsigned direction) {
  for (View* p = hit.get(); p; p = p->superviewRaw()) {
    auto* s = dynamic_cast<ScrollView*>(p);
    if (s && canScroll(*s, direction)) {
      return std::dynamic_pointer_cast<ScrollView>(sharedOf(static_cast<View*>(s)));
    }
  }
  return nullptr;
}

bool Finger::drag(const std::shared_ptr<ScrollView>& scroll, Point translation, Point velocity) {
  if (!canMove(scroll)) return false;
  scroll->drag(translation, 4, velocity);
  return true;
}

std::optional<Finger::Span> Finger::reachedSpan(const ScrollView& scroll) const {
  const auto w = scroll.window();
  if (!w || !scroll.isVisibleOnScreen()) return std::nullopt;
  const Rect frame = scroll.frameInWindow();
  const Rect shown = frame.intersection(w->bounds());
  if (shown.isEmpty()) return std::nullopt;
  const double x = shown.midX();
  // Point by point down the middle: the bars over a list's top and foot
  // are whole points high.
  std::optional<Span> span;
  // Samples hit tests point by point down the vertical middle. The first run that hits the list or
  // its descendants is the span, and the first miss after it ends the scan. For a list at window y
  // 64..564 under a bar reaching 108, the span starts at 108.
  for (double y = shown.minY(); y < shown.maxY(); y += 1) {
    const double next = std::min(y + 1, shown.maxY());
    const auto hit = w->hitTest({x, (y + next) / 2});
    if (hit && (hit.get() == &scroll || hit->isDescendantOf(&scroll))) {
      if (!span) span = Span{y, next};
      span->bottom = next;
    } else if (span) {
      break;
    }
  }
  if (!span) return std::nullopt;
  // In the list's own coordinates.
  const double shift = scroll.bounds().y() - frame.y();
  return Span{span->top + shift, span->bottom + shift};
}

void Finger::dragBy(ScrollView& scroll, double distance) {
  // A positive distance drags the finger up by that much, moving the content up and raising the
  // offset; zero sends no drag.
  if (distance != 0) scroll.drag({0, -distance});
}

bool Finger::canMove(const std::shared_ptr<ScrollView>& scroll) {
  why_.clear();
  if (!scroll) return fail("no scroll view");
  if (!scroll->isVisibleOnScreen()) return fail("the scroll view is not visible");
  if (!AlertView::visibleAlerts().empty()) return fail("an alert is showing");
  if (!scroll->isScrollEnabled() || !scroll->isUserInteractionEnabled()) {
    return fail("scrolling is off");
  }
  return true;
}

bool Finger::flick(const std::shared_ptr<ScrollView>& scroll, unsigned direction) {
  if (!canMove(scroll)) return false;
  const bool up = direction & SwipeDirection::Up;
  if (!up && !(direction & SwipeDirection::Down)) return fail("a flick goes up or down");
  scroll->layoutIfNeeded();
  const auto reached = reachedSpan(*scroll);
  if (!reached) return fail("nothing of " + describeView(*scroll) + " is within a finger's reach");
  const double distance = flickDistance(*scroll, *reached, up);
  const double offset = scroll->contentOffset().y;
  // Over the end and on past it, or the top and a pull.
  const double overshoot = scroll->contentSize().height + scroll->bounds().height();
  // Within half a point of the end, the flick becomes an overshooting drag. At the top, a refresh
  // header is pulled instead of dragging.
  if (up && offset + distance >= scroll->maximumContentOffset().y - 0.5) {
    scroll->drag({0, -overshoot});
  } else if (!up && offset - distance <= scroll->minimumContentOffset().y + 0.5) {
    if (RefreshHeader::of(*scroll)) {
      RefreshHeader::pull(*scroll);
    } else {
      scroll->drag({0, overshoot});
    }
  } else {
    dragBy(*scroll, up ? distance : -distance);
  }
  return true;
}

void Finger::bringWhole(ScrollView& scroll, const View& view) {
  scroll.layoutIfNeeded();
  const auto reached = reachedSpan(scroll);
  if (!reached) return;
  // The largest of the views holding it (its row, say) that fits the span;
  // the view itself, from its top, when even it does not.
  Rect whole = view.convertRect(view.bounds(), &scroll);
  // The loop goes outward and overwrites whole, so the outermost ancestor below the list that
  // still fits the span wins.
  for (const View* p = view.superviewRaw(); p && p != &scroll; p = p->superviewRaw()) {
    const Rect r = p->convertRect(p->bounds(), &scroll);
    if (r.height() <= reached->height()) whole = r;
  }
  double move = 0;
  // A view above the top, or taller than the span, is aligned to the top; one below the bottom is
  // aligned to the bottom. With reached 0..400 and a row at 380..424, the move is 24.
  if (whole.y() < reached->top || whole.height() > reached->height()) {
    move = whole.y() - reached->top;
  } else if (whole.maxY() > reached->bottom) {
    move = whole.maxY() - reached->bottom;
  }
  const double offset = scroll.contentOffset().y;
  // Clamped to the content range; moves under half a point are skipped.
  const double target =
      std::clamp(offset + move, scroll.minimumContentOffset().y, scroll.maximumContentOffset().y);
  if (std::abs(target - offset) >= 0.5) dragBy(scroll, target - offset);
}

ViewPtr Finger::seek(const std::shared_ptr<ScrollView>& scroll,
                     const std::function<ViewPtr()>& found) {
  if (!canMove(scroll)) return nullptr;
  auto look = [&]() -> ViewPtr {
    scroll->layoutIfNeeded();
    ViewPtr view = found();
    if (view) bringWhole(*scroll, *view);
    return view;
  };
  // Looks once before scrolling, so a view already there needs no movement.
  if (auto view = look()) return view;
  // A bound on the flicks, for a list whose content grows as it is seen.
  constexpr int kMostFlicks = 1000;
  const double start = scroll->contentOffset().y;
  // Short of a load-more footer: its coming into sight would load a page.
  auto lastOffset = [&] {
    double end = scroll->maximumContentOffset().y;
    if (auto footer = LoadMoreFooter::of(*scroll); footer && !footer->isHidden()) {
      end = std::max(scroll->minimumContentOffset().y, end - footer->frame().height());
    }
    return end;
  };
  // Scans toward the end first, then returns to the start and scans toward the top.
  for (const bool up : {true, false}) {
    dragBy(*scroll, start - scroll->contentOffset().y);
    for (int i = 0; i < kMostFlicks; ++i) {
      scroll->layoutIfNeeded();
      const double offset = scroll->contentOffset().y;
      const double end = up ? lastOffset() : scroll->minimumContentOffset().y;
      const double left = up ? end - offset : offset - end;
      const auto reached = reachedSpan(*scroll);
      if (left < 0.5 || !reached) break;
      const double distance = std::min(flickDistance(*scroll, *reached, up), left);
      dragBy(*scroll, up ? distance : -distance);
      // An unchanged offset means the list would not move further, so this direction ends.
      if (scroll->contentOffset().y == offset) break;
      if (auto view = look()) return view;
    }
  }
  // Puts the list back at its starting offset when nothing was found.
  dragBy(*scroll, start - scroll->contentOffset().y);
  return fail("nothing of " + describeView(*scroll) + " shows it, from its top to its end"),
         nullptr;
}

// --- typing ---------------------------------------------------------------------------

template <class Input>
bool Finger::typeInto(const std::shared_ptr<Input>& input, const std::string& text) {
  // Taps only when the input is not already editing, so typing twice does not tap twice.
  if (!input) return fail("no input");
  if (!input->isEditing()) {
    if (!tap(input)) return false;
    if (!input->isEditing()) return fail("the input did not take the keyboard");
  }
  return typeKeys(input, text);
}

bool Finger::type(const std::shared_ptr<TextField>& field, const std::string& text) {
  return typeInto(field, text);
}

bool Finger::type(const std::shared_ptr<TextView>& view, const std::string& text) {
  return typeInto(view, text);
}

bool Finger::typeKeys(const ViewPtr& input, const std::string& text) {
  why_.clear();
  auto field = std::dynamic_pointer_cast<TextField>(input);
  auto view = std::dynamic_pointer_cast<TextView>(input);
  if (!field && !view) return fail("not a text input");
  bool all = true;
  // One insertText per item from characters; refused keys do not stop the rest, and the failure is
  // reported at the end.
  for (const auto& key : characters(text)) {
    if (!(field ? field->insertText(key) : view->insertText(key))) all = false;
  }
  return all || fail("the input refused some keys");
}

bool Finger::backspace(const ViewPtr& input, int count) {
  why_.clear();
  auto field = std::dynamic_pointer_cast<TextField>(input);
  auto view = std::dynamic_pointer_cast<TextView>(input);
  if (!field && !view) return fail("not a text input");
  bool all = true;
  for (int i = 0; i < count; ++i) {
    // The call comes before && so that every backspace is sent even after a refusal.
    all = (field ? field->deleteBackward() : view->deleteBackward()) && all;
  }
  return all || fail("the input refused some backspaces");
}

bool Finger::clear(const ViewPtr& input) {
  std::size_t n = 0;
  // The character count is taken before deleting; for an input that is neither kind, n stays 0 and
  // backspace reports it.
  if (auto f = std::dynamic_pointer_cast<TextField>(input)) n = characters(f->text()).size();
  if (auto t = std::dynamic_pointer_cast<TextView>(input)) n = characters(t->text()).size();
  return backspace(input, static_cast<int>(n));
}

bool Finger::pressReturn(const ViewPtr& input) {
  why_.clear();
  if (auto f = std::dynamic_pointer_cast<TextField>(input)) {
    // A field must be editing; a text view is not checked.
    if (!f->isEditing()) return fail("the field is not editing");
    return f->pressReturn() || fail("the field did not take the return key");
  }
  if (auto t = std::dynamic_pointer_cast<TextView>(input)) {
    return t->pressReturn() || fail("the text view did not take the line break");
  }
  return fail("not a text input");
}

// --- lists ----------------------------------------------------------------------------

bool Finger::pickRow(const std::shared_ptr<PickerView>& picker, long row, long component) {
  if (!picker) return fail("no picker");
  // landing only checks that the picker can be reached; the hit view is not used.
  if (!landing(picker)) return false;
  return picker->spinTo(row, component) || fail("the picker has no row " + std::to_string(row) +
                                                " in wheel " + std::to_string(component));
}

// --- alerts ---------------------------------------------------------------------------

bool Finger::answerAlert(const std::string& title) {
  why_.clear();
  auto alerts = AlertView::visibleAlerts();
  if (alerts.empty()) return fail("no alert is showing");
  // The last visible alert is taken as the topmost.
  auto alert = alerts.back();
  const auto& titles = alert->buttonTitles();
  // A missing title and a disabled button fail with different reasons.
  if (std::find(titles.begin(), titles.end(), title) == titles.end()) {
    return fail("the alert has no button \"" + title + "\"");
  }
  return alert->tapButton(title) || fail("the alert's button \"" + title + "\" is disabled");
}

bool Finger::typeIntoAlert(int index, const std::string& text) {
  why_.clear();
  auto alerts = AlertView::visibleAlerts();
  if (alerts.empty()) return fail("no alert is showing");
  auto field = alerts.back()->textFieldAtIndex(index);
  if (!field) return fail("the alert has no text field " + std::to_string(index));
  // becomeFirstResponder is tried only when the field is not already editing.
  if (!field->isEditing() && !field->becomeFirstResponder()) {
    return fail("the alert's text field did not take the keyboard");
  }
  return typeKeys(field, text);
}

}  // namespace ui
