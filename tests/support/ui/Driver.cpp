/*
 * Implements the test screen driver. Function-local statics hold the shown window, one action log
 * and one shared Finger, and every acting function runs its work through act(), so failures
 * recorded with fail() appear in lastError(). Finders first build a search order starting at the
 * key window or a given root. They walk subviews front-most first and skip hidden or
 * near-transparent subtrees, and each find function filters that list. Screen queries start at the
 * window's top controller and descend through navigation tops and selected tabs. The time
 * functions drive the main run loop and then lay out the key window, and ToolkitTest calls reset()
 * both before and after each test.
 */
#include "support/ui/Driver.h"

#include <iostream>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/driver/Finger.h"
#include "support/foundation/Waits.h"
#include "support/ui/DriverAction.h"

namespace ui::testing {

namespace {

// Keeps the window from show() alive until reset() releases it.
std::shared_ptr<Window>& heldWindow() {
  static std::shared_ptr<Window> w;
  return w;
}

// One log shared by every action; lastError() reads it and reset() clears it.
detail::ActionLog& actions() {
  static detail::ActionLog log;
  return log;
}

// Records `why` in the action log; callers hand back its result as their own.
bool fail(const std::string& why) {
  return actions().fail(why);
}

template <class F>
auto act(F f) -> decltype(f()) {
  return actions().act(std::move(f));
}

// The alpha threshold is strict: a view at alpha 0.005 counts as invisible, while one at 0.02 is
// seen.
bool visibleSelf(const View& v) {
  return !v.isHidden() && v.alpha() > 0.01;
}

// Pre-order, parent before subviews; a hidden parent cuts off its whole subtree under visibleOnly.
void collect(const ViewPtr& v, bool visibleOnly, std::vector<ViewPtr>& out) {
  if (visibleOnly && !visibleSelf(*v)) return;
  out.push_back(v);
  for (auto& sub : v->subviews()) collect(sub, visibleOnly, out);
}

// A tab controller whose selected screen is a navigation controller with a list on top yields the
// list. A container with nothing selected, or nothing on top, yields itself.
ViewControllerPtr descend(ViewControllerPtr vc) {
  while (vc) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) {
      if (!nav->topViewController()) return nav;
      vc = nav->topViewController();
    } else if (auto tab = std::dynamic_pointer_cast<TabBarController>(vc)) {
      if (!tab->selectedViewController()) return tab;
      vc = tab->selectedViewController();
    } else {
      return vc;
    }
  }
  // Reached only when `vc` starts out null.
  return vc;
}

// The finger on the key window; its failures become the driver's.
Finger& finger() {
  // A single Finger serves every action; its why() explains the last thing it failed to do.
  static Finger f;
  return f;
}

bool byFinger(bool done) {
  // Short-circuits, so the finger's reason is only logged when the gesture failed.
  return done || fail(finger().why());
}

}  // namespace

// --- set-up -------------------------------------------------------------------------

void reset() {
  heldWindow().reset();
  // Every process-wide service forgets its state (the platform reset list),
  // then the clock is virtual and stands at 0.
  sys::ResetList::runAll();
  // Runs after the reset list, so the clock starts at 0 with nothing pending.
  sys::RunLoop::main().useVirtualClock();
  actions().clear();
}

std::shared_ptr<Window> show(const ViewControllerPtr& root) {
  auto w = std::make_shared<Window>();
  heldWindow() = w;
  // The setup runs as one loop turn; drain then runs what it posted, and the layout pass gives
  // finders real frames.
  sys::RunLoop::main().turn([&] {
    w->setRootViewController(root);
    w->makeKeyAndVisible();
  });
  sys::RunLoop::main().drain();
  w->layoutTree();
  return w;
}

std::shared_ptr<Window> window() {
  // The application's key window, which need not be the one show() holds.
  return Application::shared().keyWindow();
}

// --- screens ------------------------------------------------------------------------

ViewControllerPtr root() {
  auto w = window();
  return w ? w->rootViewController() : nullptr;
}

ViewControllerPtr topController() {
  auto w = window();
  if (!w) return nullptr;
  // The window's top controller is the last one presented; descend then reaches the visible screen
  // within it.
  return descend(w->topViewController());
}

std::shared_ptr<NavigationController> currentNavigation() {
  auto top = topController();
  return top ? top->navigationController() : nullptr;
}

std::vector<ViewControllerPtr> navigationStack() {
  auto nav = currentNavigation();
  return nav ? nav->viewControllers() : std::vector<ViewControllerPtr>{};
}

std::vector<ViewControllerPtr> presented() {
  auto w = window();
  return w ? w->presentedChain() : std::vector<ViewControllerPtr>{};
}

std::shared_ptr<TabBarController> tabController() {
  auto top = topController();
  if (top)
    if (auto t = top->tabBarController()) return t;
  // Falls back to the root screen when the top screen belongs to no tab controller.
  return std::dynamic_pointer_cast<TabBarController>(root());
}

// --- finding ------------------------------------------------------------------------

std::vector<ViewPtr> searchOrder(const Find& f) {
  std::vector<ViewPtr> out;
  // With an explicit root there is no layout pass and no reordering: the root comes first, then
  // its subtree in pre-order.
  if (f.in) {
    collect(f.in, f.visibleOnly, out);
    return out;
  }
  auto w = window();
  if (!w) return out;
  // Lays out first, so visibility and frames are current before the tree is walked.
  w->layoutTree();
  if (f.visibleOnly && !visibleSelf(*w)) return out;
  // The top-most screen first; inside it, reading order.
  auto subs = w->subviews();
  // Last-added subviews are front-most, so they are walked first. With subviews [tabs, presented],
  // the result is presented's tree, then tabs', then the window itself.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) collect(*it, f.visibleOnly, out);
  out.push_back(w);
  return out;
}

std::vector<ViewPtr> findAllText(const std::string& text, Find f) {
  std::vector<ViewPtr> out;
  for (auto& v : searchOrder(f))
    if (v->displayText() == text) out.push_back(v);
  return out;
}

ViewPtr findText(const std::string& text, Find f) {
  auto all = findAllText(text, f);
  return all.empty() ? nullptr : all.front();
}

ViewPtr findTextContaining(const std::string& part, Find f) {
  // Views with no text never match, even when `part` is empty, which would otherwise match every
  // string.
  for (auto& v : searchOrder(f))
    if (!v->displayText().empty() && v->displayText().find(part) != std::string::npos) return v;
  return nullptr;
}

std::shared_ptr<TextField> findPlaceholder(const std::string& placeholder, Find f) {
  return findFirst<TextField>([&](const TextField& t) { return t.placeholder() == placeholder; },
                              f);
}

ViewPtr findTag(long tag, Find f) {
  // The first view in search order with that tag wins.
  for (auto& v : searchOrder(f))
    if (v->tag() == tag) return v;
  return nullptr;
}

std::vector<ViewPtr> findClass(const std::string& className, Find f) {
  std::vector<ViewPtr> out;
  for (auto& v : searchOrder(f))
    if (v->className() == className) out.push_back(v);
  return out;
}

bool isShown(const std::string& text) {
  // Alerts match on their title or message. Views also have to pass isVisibleOnScreen on top of
  // the default visible-only search.
  for (auto& a : alerts())
    if (a->title() == text || a->message() == text) return true;
  for (auto& v : searchOrder({}))
    if (v->displayText() == text && v->isVisibleOnScreen()) return true;
  return false;
}

std::vector<std::string> visibleTexts(Find f) {
  std::vector<std::string> out;
  for (auto& v : searchOrder(f))
    if (!v->displayText().empty()) out.push_back(v->displayText());
  return out;
}

// --- acting -------------------------------------------------------------------------

bool tap(const ViewPtr& view) {
  return act([&] { return byFinger(finger().tap(view)); });
}

bool tapText(const std::string& text) {
  auto all = findAllText(text);
  // The lookup failure is logged without an action.
  if (all.empty()) return fail("no visible view shows \"" + text + "\"");
  for (auto& v : all)
    if (Finger::reacts(*v)) return tap(v);
  return tap(all.front());
}

bool tapPoint(Point inWindow) {
  return act([&] { return byFinger(finger().tapPoint(inWindow)); });
}

bool multiTap(const ViewPtr& view, int taps) {
  return act([&] { return byFinger(finger().multiTap(view, taps)); });
}

bool touchDown(const ViewPtr& view) {
  return act([&] { return byFinger(finger().touchDown(view)); });
}

bool touchMove(const ViewPtr& view, bool inside) {
  return act([&] { return byFinger(finger().touchMove(view, inside)); });
}

bool touchUp(const ViewPtr& view, bool inside) {
  return act([&] { return byFinger(finger().touchUp(view, inside)); });
}

bool tapBarButton(const std::string& text) {
  auto nav = currentNavigation();
  if (!nav) return fail("no navigation bar");
  auto bar = nav->navigationBar();
  if (bar->isHidden()) return fail("the navigation bar is hidden");
  auto item = bar->topItem();
  if (!item) return fail("the bar shows no item");
  std::vector<BarButtonItemPtr> items = item->leftBarButtonItems();
  // Left items are searched before right ones.
  for (auto& r : item->rightBarButtonItems()) items.push_back(r);
  for (auto& i : items) {
    if (i->displayText() != text) continue;
    if (auto custom = i->customView()) {
      // A custom view is tapped as a view (a button inside it, say).
      if (auto found = findText(text, {custom}); found && Finger::reacts(*found)) return tap(found);
      return tap(custom);
    }
    // A plain item is tapped directly inside an action; when tap() refuses, the item is disabled
    // or has no action.
    return act([&] { return i->tap() || fail("bar item is disabled or has no action"); });
  }
  // A custom view whose text sits in a subview.
  for (auto& i : items)
    if (auto custom = i->customView())
      if (auto found = findText(text, {custom})) return tap(found);
  return fail("no bar item \"" + text + "\"");
}

bool tapBack() {
  auto nav = currentNavigation();
  if (!nav) return fail("no navigation bar");
  auto back = nav->navigationBar()->backButton();
  if (!back) return fail("no back button");
  return tap(back);
}

bool tapTab(int index) {
  auto tab = tabController();
  if (!tab) return fail("no tab controller");
  for (auto& b : tab->tabBar()->platformButtons())
    if (b->index() == index) return tap(b);
  return fail("no platform tab button " + std::to_string(index));
}

namespace {
// The tap that gives the input the keyboard is an action of its own; the
// keys follow in the next.
template <class Input>
bool typeInto(const std::shared_ptr<Input>& input, const std::string& text) {
  if (!input) return fail("no input");
  if (!input->isEditing()) {
    // A failed tap has already logged its reason; a tap that succeeds without starting editing
    // gets a reason of its own.
    if (!tap(input)) return false;
    if (!input->isEditing()) return fail("the input did not take the keyboard");
  }
  return act([&] { return byFinger(finger().typeKeys(input, text)); });
}
}  // namespace

bool type(const std::shared_ptr<TextField>& field, const std::string& text) {
  return typeInto(field, text);
}

bool type(const std::shared_ptr<TextView>& view, const std::string& text) {
  return typeInto(view, text);
}

// Finds the field through the default visible-only search, then types as type() does.
bool typeInto(const std::string& placeholder, const std::string& text) {
  auto field = findPlaceholder(placeholder);
  if (!field) return fail("no field with placeholder \"" + placeholder + "\"");
  return type(field, text);
}

bool backspace(const ViewPtr& input, int count) {
  return act([&] { return byFinger(finger().backspace(input, count)); });
}

bool clearText(const ViewPtr& input) {
  return act([&] { return byFinger(finger().clear(input)); });
}

bool pressReturn(const ViewPtr& input) {
  return act([&] { return byFinger(finger().pressReturn(input)); });
}

void dismissKeyboard() {
  act([] {
    if (auto fr = Responder::currentFirstResponder()) {
      // A responder that refuses to resign is forced to; the action always succeeds.
      if (!fr->resignFirstResponder()) fr->forceResignFirstResponder();
    }
    return true;
  });
}

std::shared_ptr<Responder> firstResponder() {
  return Responder::currentFirstResponder();
}

bool swipe(const ViewPtr& view, unsigned direction) {
  return act([&] { return byFinger(finger().swipe(view, direction)); });
}

bool longPress(const ViewPtr& view) {
  return act([&] { return byFinger(finger().longPress(view)); });
}

bool pinch(const ViewPtr& view, double scale) {
  return act([&] { return byFinger(finger().pinch(view, scale)); });
}

bool pan(const ViewPtr& view, Point translation) {
  return act([&] { return byFinger(finger().pan(view, translation)); });
}

std::shared_ptr<ImagePickerController> imagePicker() {
  auto shown = presented();
  // Searched from the last presented screen back, so the newest picker wins.
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    if (auto picker = std::dynamic_pointer_cast<ImagePickerController>(*it)) return picker;
  return nullptr;
}

bool pickImage(int number) {
  auto picker = imagePicker();
  if (!picker) return fail("no image picker is showing");
  return act([&] {
    return picker->pick(number) || fail("the picker has no item " + std::to_string(number));
  });
}

bool cancelImagePicker() {
  auto picker = imagePicker();
  if (!picker) return fail("no image picker is showing");
  return act([&] {
    picker->cancel();
    return true;
  });
}

bool rotate(const ViewPtr& view, double radians) {
  return act([&] {
    Point p;
    // landing picks the view under the finger and fills `p` with its point in the window.
    ViewPtr hit = finger().landing(view, &p);
    if (!hit) return byFinger(false);
    std::shared_ptr<RotationGestureRecognizer> g;
    // Walks up from the hit view, so the nearest enabled rotation recogniser wins.
    for (View* v = hit.get(); v && !g; v = v->superview().get()) {
      for (const auto& candidate : v->gestureRecognizers()) {
        auto rotation = std::dynamic_pointer_cast<RotationGestureRecognizer>(candidate);
        if (rotation && rotation->isEnabled()) {
          g = rotation;
          break;
        }
      }
    }
    if (!g) return fail("no rotation recogniser");
    g->setLocationInWindow(p);
    g->setRotation(0);
    // Began fires with rotation 0; if it is refused, Changed and Ended are skipped, and their own
    // results are ignored.
    if (!g->fire(GestureState::Began)) return false;
    g->setRotation(radians);
    g->fire(GestureState::Changed);
    g->fire(GestureState::Ended);
    return true;
  });
}

bool drag(const std::shared_ptr<ScrollView>& scroll, Point translation, Point velocity) {
  return act([&] { return byFinger(finger().drag(scroll, translation, velocity)); });
}

// --- alerts -------------------------------------------------------------------------

std::vector<std::shared_ptr<AlertView>> alerts() {
  return AlertView::visibleAlerts();
}

std::shared_ptr<AlertView> topAlert() {
  auto all = alerts();
  // The last visible alert is taken as the top one.
  return all.empty() ? nullptr : all.back();
}

bool tapAlertButton(const std::string& title) {
  // The check runs outside the action, so nothing is acted on when no alert shows.
  if (!topAlert()) return fail("no alert is showing");
  return act([&] { return byFinger(finger().answerAlert(title)); });
}

bool typeIntoAlert(int index, const std::string& text) {
  if (!topAlert()) return fail("no alert is showing");
  return act([&] { return byFinger(finger().typeIntoAlert(index, text)); });
}

std::vector<std::shared_ptr<ActionSheet>> sheets() {
  return ActionSheet::visibleSheets();
}

bool tapSheetButton(const std::string& title) {
  auto all = sheets();
  if (all.empty()) return fail("no action sheet is showing");
  // Only the last visible sheet is used.
  auto sheet = all.back();
  return act([&] { return sheet->tapButton(title) || fail("no sheet button \"" + title + "\""); });
}

bool tapMenuItem(const std::string& title) {
  return act([&] {
    // The shared menu controller reports whether it had an item with that title.
    return MenuController::shared().tapItem(title) || fail("no menu item \"" + title + "\"");
  });
}

// --- time ---------------------------------------------------------------------------

void advance(double seconds) {
  // Moves virtual time, firing due timers and animations, then lays out the key window.
  sys::RunLoop::main().advance(seconds);
  detail::layoutWindow();
}

void settle() {
  // Runs what is posted without moving the clock.
  sys::RunLoop::main().drain();
  detail::layoutWindow();
}

bool settleUntil(const std::function<bool()>& condition) {
  // Settles on each iteration before testing, so the condition sees laid-out state; the guard
  // lives in runLoopUntil.
  return support::runLoopUntil([&] {
    settle();
    return condition();
  });
}

std::string lastError() {
  return actions().error();
}

void detail::layoutWindow() {
  // Does nothing when there is no key window.
  if (auto w = window()) w->layoutTree();
}

std::string screenDump() {
  return dumpScreen();
}

void ToolkitTest::SetUp() {
  reset();
}

void ToolkitTest::TearDown() {
  // The dump is printed before reset(), which would clear the screen.
  if (HasFailure()) std::cout << "---- screen at failure ----\n" << screenDump() << std::flush;
  reset();
}

}  // namespace ui::testing
