#include "support/ui/Driver.h"

#include <iostream>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetList.h"
#include "platform/foundation/RunLoop.h"
#include "support/ui/DriverAction.h"

namespace ui::testing {

namespace {

std::shared_ptr<Window>& heldWindow() {
  static std::shared_ptr<Window> w;
  return w;
}

detail::ActionLog& actions() {
  static detail::ActionLog log;
  return log;
}

bool fail(const std::string& why) {
  return actions().fail(why);
}

template <class F>
auto act(F f) -> decltype(f()) {
  return actions().act(std::move(f));
}

bool visibleSelf(const View& v) {
  return !v.isHidden() && v.alpha() > 0.01;
}

void collect(const ViewPtr& v, bool visibleOnly, std::vector<ViewPtr>& out) {
  if (visibleOnly && !visibleSelf(*v)) return;
  out.push_back(v);
  for (auto& sub : v->subviews()) collect(sub, visibleOnly, out);
}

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
  return vc;
}

// Whether a finger on `v` would reach something that reacts.
bool tappable(const ViewPtr& v) {
  for (View* p = v.get(); p; p = p->superviewRaw()) {
    if (dynamic_cast<Control*>(p)) return true;
    for (auto& g : p->gestureRecognizers())
      if (std::dynamic_pointer_cast<TapGestureRecognizer>(g)) return true;
  }
  return false;
}

std::shared_ptr<GestureRecognizer> tapRecognizer(const ViewPtr& hit, int taps) {
  // A control's own action wins over taps on its ancestors.
  View* stop = nullptr;
  for (View* p = hit.get(); p; p = p->superviewRaw())
    if (dynamic_cast<Control*>(p)) {
      stop = p;
      break;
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

Control* nearestControl(const ViewPtr& hit) {
  for (View* p = hit.get(); p; p = p->superviewRaw())
    if (auto* c = dynamic_cast<Control*>(p)) return c;
  return nullptr;
}

// What a finger lands on at the view's centre; nullptr with the reason.
ViewPtr landing(const ViewPtr& view, Point* where = nullptr) {
  if (!view) return fail("no view"), nullptr;
  auto w = window();
  if (!w) return fail("no key window"), nullptr;
  if (!alerts().empty())
    return fail("an alert is showing: " + alerts().back()->describe()), nullptr;
  if (!sheets().empty()) return fail("an action sheet is showing"), nullptr;
  if (Application::shared().isIgnoringInteractionEvents())
    return fail("the application ignores touches"), nullptr;
  if (!view->isVisibleOnScreen())
    return fail("not visible: " + view->className() + " \"" + view->displayText() + "\""), nullptr;
  Point p = view->convertPoint(view->bounds().center(), nullptr);
  if (where) *where = p;
  ViewPtr hit = w->hitTest(p);
  if (!hit) return fail("nothing takes touches at " + toString(p)), nullptr;
  return hit;
}

bool deliverTap(const ViewPtr& hit, Point p, int taps) {
  auto recognizer = tapRecognizer(hit, taps);
  Control* control = nearestControl(hit);
  bool fired = false;
  if (recognizer) {
    fired = recognizer->fireAt(p);
    if (fired && recognizer->cancelsTouchesInView()) return true;
  }
  if (control) {
    if (!control->isEnabled()) return fired || fail("control is disabled");
    control->beginTouch(taps);
    control->endTouch(true);
    return true;
  }
  if (taps != 1) return fired || fail("no recogniser for " + std::to_string(taps) + " taps");
  Touch t{p, taps, hit};
  hit->touchesBegan({t});
  hit->touchesEnded({t});
  return true;
}

ViewPtr scrollTarget(const ViewPtr& view) {
  for (View* p = view.get(); p; p = p->superviewRaw())
    if (auto* s = dynamic_cast<ScrollView*>(p)) return sharedOf(static_cast<View*>(s));
  return nullptr;
}

}  // namespace

// --- set-up -------------------------------------------------------------------------

void reset() {
  heldWindow().reset();
  // Every process-wide service forgets its state (the platform reset list),
  // then the clock is virtual and stands at 0.
  sys::ResetList::runAll();
  sys::RunLoop::main().useVirtualClock();
  actions().clear();
}

std::shared_ptr<Window> show(const ViewControllerPtr& root) {
  auto w = std::make_shared<Window>();
  heldWindow() = w;
  sys::RunLoop::main().turn([&] {
    w->setRootViewController(root);
    w->makeKeyAndVisible();
  });
  sys::RunLoop::main().drain();
  w->layoutTree();
  return w;
}

std::shared_ptr<Window> window() {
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
  return std::dynamic_pointer_cast<TabBarController>(root());
}

// --- finding ------------------------------------------------------------------------

std::vector<ViewPtr> searchOrder(const Find& f) {
  std::vector<ViewPtr> out;
  if (f.in) {
    collect(f.in, f.visibleOnly, out);
    return out;
  }
  auto w = window();
  if (!w) return out;
  w->layoutTree();
  if (f.visibleOnly && !visibleSelf(*w)) return out;
  // The top-most screen first; inside it, reading order.
  auto subs = w->subviews();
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
  for (auto& v : searchOrder(f))
    if (!v->displayText().empty() && v->displayText().find(part) != std::string::npos) return v;
  return nullptr;
}

std::shared_ptr<TextField> findPlaceholder(const std::string& placeholder, Find f) {
  return findFirst<TextField>([&](const TextField& t) { return t.placeholder() == placeholder; },
                              f);
}

ViewPtr findTag(long tag, Find f) {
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
  return act([&] {
    Point p;
    ViewPtr hit = landing(view, &p);
    if (!hit) return false;
    return deliverTap(hit, p, 1);
  });
}

bool tapText(const std::string& text) {
  auto all = findAllText(text);
  if (all.empty()) return fail("no visible view shows \"" + text + "\"");
  for (auto& v : all)
    if (tappable(v)) return tap(v);
  return tap(all.front());
}

bool tapPoint(Point inWindow) {
  return act([&] {
    auto w = window();
    if (!w) return fail("no key window");
    if (!alerts().empty()) return fail("an alert is showing");
    ViewPtr hit = w->hitTest(inWindow);
    if (!hit) return fail("nothing takes touches there");
    return deliverTap(hit, inWindow, 1);
  });
}

bool multiTap(const ViewPtr& view, int taps) {
  return act([&] {
    Point p;
    ViewPtr hit = landing(view, &p);
    if (!hit) return false;
    return deliverTap(hit, p, taps);
  });
}

bool touchDown(const ViewPtr& view) {
  return act([&] {
    ViewPtr hit = landing(view);
    if (!hit) return false;
    Control* c = nearestControl(hit);
    if (!c) return fail("not a control");
    return c->beginTouch() || fail("control does not take touches");
  });
}

bool touchMove(const ViewPtr& view, bool inside) {
  return act([&] {
    auto* c = dynamic_cast<Control*>(view.get());
    if (!c || !c->isTracking()) return fail("no touch on this control");
    c->moveTouch(inside);
    return true;
  });
}

bool touchUp(const ViewPtr& view, bool inside) {
  return act([&] {
    auto* c = dynamic_cast<Control*>(view.get());
    if (!c || !c->isTracking()) return fail("no touch on this control");
    c->endTouch(inside);
    return true;
  });
}

bool tapBarButton(const std::string& text) {
  auto nav = currentNavigation();
  if (!nav) return fail("no navigation bar");
  auto bar = nav->navigationBar();
  if (bar->isHidden()) return fail("the navigation bar is hidden");
  auto item = bar->topItem();
  if (!item) return fail("the bar shows no item");
  std::vector<BarButtonItemPtr> items = item->leftBarButtonItems();
  for (auto& r : item->rightBarButtonItems()) items.push_back(r);
  for (auto& i : items) {
    if (i->displayText() != text) continue;
    if (auto custom = i->customView()) {
      // A custom view is tapped as a view (a button inside it, say).
      if (auto found = findText(text, {custom}); found && tappable(found)) return tap(found);
      return tap(custom);
    }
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
template <class Input>
bool typeInto(const std::shared_ptr<Input>& input, const std::string& text) {
  if (!input) return fail("no input");
  if (!input->isEditing()) {
    if (!tap(input)) return false;
    if (!input->isEditing()) return fail("the input did not take the keyboard");
  }
  return act([&] {
    bool all = true;
    for (auto& ch : characters(text))
      if (!input->insertText(ch)) all = false;
    if (!all) fail("the delegate refused some keys");
    return all;
  });
}
}  // namespace

bool type(const std::shared_ptr<TextField>& field, const std::string& text) {
  return typeInto(field, text);
}

bool type(const std::shared_ptr<TextView>& view, const std::string& text) {
  return typeInto(view, text);
}

bool typeInto(const std::string& placeholder, const std::string& text) {
  auto field = findPlaceholder(placeholder);
  if (!field) return fail("no field with placeholder \"" + placeholder + "\"");
  return type(field, text);
}

bool backspace(const ViewPtr& input, int count) {
  return act([&] {
    bool all = true;
    for (int i = 0; i < count; ++i) {
      if (auto f = std::dynamic_pointer_cast<TextField>(input))
        all = f->deleteBackward() && all;
      else if (auto t = std::dynamic_pointer_cast<TextView>(input))
        all = t->deleteBackward() && all;
      else
        return fail("not a text input");
    }
    return all;
  });
}

bool clearText(const ViewPtr& input) {
  std::size_t n = 0;
  if (auto f = std::dynamic_pointer_cast<TextField>(input)) n = characters(f->text()).size();
  if (auto t = std::dynamic_pointer_cast<TextView>(input)) n = characters(t->text()).size();
  return backspace(input, static_cast<int>(n));
}

bool pressReturn(const ViewPtr& input) {
  return act([&] {
    if (auto f = std::dynamic_pointer_cast<TextField>(input)) {
      if (!f->isEditing()) return fail("the field is not editing");
      return f->pressReturn();
    }
    if (auto t = std::dynamic_pointer_cast<TextView>(input)) return t->pressReturn();
    return fail("not a text input");
  });
}

void dismissKeyboard() {
  act([] {
    if (auto fr = Responder::currentFirstResponder()) {
      if (!fr->resignFirstResponder()) fr->forceResignFirstResponder();
    }
    return true;
  });
}

std::shared_ptr<Responder> firstResponder() {
  return Responder::currentFirstResponder();
}

bool swipe(const ViewPtr& view, unsigned direction) {
  bool ok = act([&] {
    Point p;
    ViewPtr hit = landing(view, &p);
    if (!hit) return false;
    for (View* v = hit.get(); v; v = v->superviewRaw())
      for (auto& g : v->gestureRecognizers()) {
        auto s = std::dynamic_pointer_cast<SwipeGestureRecognizer>(g);
        if (s && s->isEnabled() && (s->direction() & direction)) return s->fireAt(p);
      }
    return fail("no swipe recogniser for that direction");
  });
  if (ok) return true;
  auto scroll = std::dynamic_pointer_cast<ScrollView>(scrollTarget(view));
  if (!scroll || !view || !view->isVisibleOnScreen()) return false;
  Size s = scroll->bounds().size;
  Point t;
  if (direction & SwipeDirection::Left) t = {-s.width, 0};
  if (direction & SwipeDirection::Right) t = {s.width, 0};
  if (direction & SwipeDirection::Up) t = {0, -s.height};
  if (direction & SwipeDirection::Down) t = {0, s.height};
  return drag(scroll, t);
}

namespace {
template <class G>
std::shared_ptr<G> recognizerOn(const ViewPtr& hit) {
  for (View* v = hit.get(); v; v = v->superviewRaw())
    for (auto& g : v->gestureRecognizers())
      if (auto r = std::dynamic_pointer_cast<G>(g); r && r->isEnabled()) return r;
  return nullptr;
}
}  // namespace

bool longPress(const ViewPtr& view) {
  return act([&] {
    Point p;
    ViewPtr hit = landing(view, &p);
    if (!hit) return false;
    auto g = recognizerOn<LongPressGestureRecognizer>(hit);
    if (!g) return fail("no long-press recogniser");
    g->setLocationInWindow(p);
    if (!g->fire(GestureState::Began)) return false;
    sys::RunLoop::main().advance(g->minimumPressDuration());
    g->fire(GestureState::Ended);
    return true;
  });
}

bool pinch(const ViewPtr& view, double scale) {
  return act([&] {
    Point p;
    ViewPtr hit = landing(view, &p);
    if (!hit) return false;
    auto g = recognizerOn<PinchGestureRecognizer>(hit);
    if (!g) return fail("no pinch recogniser");
    g->setLocationInWindow(p);
    g->setScale(1);
    if (!g->fire(GestureState::Began)) return false;
    g->setScale(scale);
    g->fire(GestureState::Changed);
    g->fire(GestureState::Ended);
    return true;
  });
}

bool pan(const ViewPtr& view, Point translation) {
  return act([&] {
    Point p;
    ViewPtr hit = landing(view, &p);
    if (!hit) return false;
    auto g = recognizerOn<PanGestureRecognizer>(hit);
    if (!g) return fail("no pan recogniser");
    g->setLocationInWindow(p);
    g->setTranslation({0, 0});
    if (!g->fire(GestureState::Began)) return false;
    g->setTranslation(translation);
    g->setLocationInWindow({p.x + translation.x, p.y + translation.y});
    g->fire(GestureState::Changed);
    g->fire(GestureState::Ended);
    return true;
  });
}

bool drag(const std::shared_ptr<ScrollView>& scroll, Point translation, Point velocity) {
  if (!scroll) return fail("no scroll view");
  if (!scroll->isVisibleOnScreen()) return fail("the scroll view is not visible");
  if (!alerts().empty()) return fail("an alert is showing");
  return act([&] {
    if (!scroll->isScrollEnabled()) return fail("scrolling is off");
    scroll->drag(translation, 4, velocity);
    return true;
  });
}

// --- alerts -------------------------------------------------------------------------

std::vector<std::shared_ptr<AlertView>> alerts() {
  return AlertView::visibleAlerts();
}

std::shared_ptr<AlertView> topAlert() {
  auto all = alerts();
  return all.empty() ? nullptr : all.back();
}

bool tapAlertButton(const std::string& title) {
  auto alert = topAlert();
  if (!alert) return fail("no alert is showing");
  return act([&] {
    return alert->tapButton(title) || fail("the alert has no enabled button \"" + title + "\"");
  });
}

std::vector<std::shared_ptr<ActionSheet>> sheets() {
  return ActionSheet::visibleSheets();
}

bool tapSheetButton(const std::string& title) {
  auto all = sheets();
  if (all.empty()) return fail("no action sheet is showing");
  auto sheet = all.back();
  return act([&] { return sheet->tapButton(title) || fail("no sheet button \"" + title + "\""); });
}

bool tapMenuItem(const std::string& title) {
  return act([&] {
    return MenuController::shared().tapItem(title) || fail("no menu item \"" + title + "\"");
  });
}

// --- time ---------------------------------------------------------------------------

void advance(double seconds) {
  sys::RunLoop::main().advance(seconds);
  detail::layoutWindow();
}

void settle() {
  sys::RunLoop::main().drain();
  detail::layoutWindow();
}

std::string lastError() {
  return actions().error();
}

void detail::layoutWindow() {
  if (auto w = window()) w->layoutTree();
}

std::string screenDump() {
  return dumpScreen();
}

void ToolkitTest::SetUp() {
  reset();
}

void ToolkitTest::TearDown() {
  if (HasFailure()) std::cout << "---- screen at failure ----\n" << screenDump() << std::flush;
  reset();
}

}  // namespace ui::testing
