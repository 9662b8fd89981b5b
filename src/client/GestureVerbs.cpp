// The finger's gestures beyond a tap: holding a control down and dragging
// out of it and back (hold to talk), a long press and the menu it shows, a
// double tap, a pinch, and the keyboard's return (send) key.
#include "client/ArgumentRule.h"
#include "client/ShowingScreens.h"
#include "client/Verb.h"
#include "client/ViewLookup.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/driver/Finger.h"
#include "platform/ui/text/MenuController.h"
#include "platform/ui/views/Responder.h"
#include "platform/ui/views/View.h"

namespace haldren {

namespace {

// The control held down by `press`, until `release`.
struct Held {
  std::weak_ptr<ui::View> control;
  bool inside = true;
};
Held& held() {
  static Held state;
  return state;
}

std::shared_ptr<ui::View> heldControl(VerbCall& call) {
  auto control = held().control.lock();
  auto* asControl = dynamic_cast<ui::Control*>(control.get());
  if (!asControl || !asControl->isTracking()) {
    call.miss("nothing is held down: press TEXT first");
    return nullptr;
  }
  return control;
}

// press TEXT: a finger down on a control, kept there.
void press(VerbCall& call) {
  if (auto still = held().control.lock(); still && dynamic_cast<ui::Control*>(still.get()) &&
                                          dynamic_cast<ui::Control*>(still.get())->isTracking()) {
    call.miss("a finger holds a control already: release it first");
    return;
  }
  auto args = call.args();
  auto view = namedView(call, args, "press");
  if (!view) return;
  ui::Finger finger(call.window());
  if (!finger.touchDown(view)) {
    call.miss(finger.why());
    return;
  }
  // The control the finger is on: the view or the one that holds it.
  ui::ViewPtr control = view;
  for (ui::View* p = view.get(); p; p = p->superviewRaw()) {
    if (dynamic_cast<ui::Control*>(p)) {
      control = ui::sharedOf(p);
      break;
    }
  }
  held() = {control, true};
  call.acted();
}

// drag out|in: the held finger moves off the control or back onto it.
void drag(VerbCall& call) {
  const std::string where = call.arg(0);
  if (where != "out" && where != "in") {
    call.miss("drag needs out or in");
    return;
  }
  auto control = heldControl(call);
  if (!control) return;
  ui::Finger finger(call.window());
  held().inside = where == "in";
  if (!finger.touchMove(control, held().inside)) {
    call.miss(finger.why());
    return;
  }
  call.acted();
}

// release: the finger lifts, where the last drag left it.
void release(VerbCall& call) {
  auto control = heldControl(call);
  if (!control) return;
  ui::Finger finger(call.window());
  const bool inside = held().inside;
  held() = {};
  if (!finger.touchUp(control, inside)) {
    call.miss(finger.why());
    return;
  }
  call.acted();
}

void longPress(VerbCall& call) {
  auto args = call.args();
  auto view = namedView(call, args, "longpress");
  if (!view) return;
  ui::Finger finger(call.window());
  if (!finger.longPress(view)) {
    call.miss(finger.why());
    return;
  }
  call.acted();
}

void menu(VerbCall& call) {
  auto& menu = ui::MenuController::shared();
  if (!menu.isMenuVisible()) {
    call.miss("no menu is showing: longpress TEXT shows one");
    return;
  }
  if (!menu.tapItem(call.arg(0))) {
    call.miss("the menu has no item \"" + call.arg(0) + "\"");
    return;
  }
  call.acted();
}

// A view named by a point X Y of the showing screen (as touch takes it),
// for what shows no text (a picture on a full-screen viewer).
ui::ViewPtr viewAtPoint(VerbCall& call, const std::vector<std::string>& args) {
  if (args.size() != 2) return nullptr;
  const auto x = wholeNumber(args[0]), y = wholeNumber(args[1]);
  auto window = call.window();
  if (!x || !y || !window) return nullptr;
  return window->hitTest(pointInWindow(*window, {*x, *y}));
}

void doubleTap(VerbCall& call) {
  auto args = call.args();
  auto view = viewAtPoint(call, args);
  if (!view) view = namedView(call, args, "doubletap");
  if (!view) return;
  ui::Finger finger(call.window());
  if (!finger.multiTap(view, 2)) {
    call.miss(finger.why());
    return;
  }
  call.acted();
}

void pinch(VerbCall& call) {
  auto args = call.args();
  if (args.empty()) {
    call.miss("pinch needs a text and a scale");
    return;
  }
  const std::string scaleText = args.back();
  args.pop_back();
  const auto number = wholeNumber(scaleText);
  if (!number || *number <= 0 || *number > 20) {
    call.miss("pinch needs a scale above 0 (0.5 pinches in, 2 spreads out)");
    return;
  }
  const double scale = *number;
  auto view = viewAtPoint(call, args);
  if (!view) view = namedView(call, args, "pinch");
  if (!view) return;
  ui::Finger finger(call.window());
  if (!finger.pinch(view, scale)) {
    call.miss(finger.why());
    return;
  }
  call.acted();
}

// The return key of the keyboard showing, which a chat's keyboard labels
// send.
void returnKey(VerbCall& call) {
  auto input = std::dynamic_pointer_cast<ui::View>(ui::Responder::currentFirstResponder());
  if (!input) {
    call.miss("no keyboard is showing: type into a field first");
    return;
  }
  ui::Finger finger(call.window());
  finger.pressReturn(input);
  call.acted();
}

std::vector<std::string> menuItems() {
  std::vector<std::string> titles;
  if (ui::MenuController::shared().isMenuVisible())
    for (const auto& item : ui::MenuController::shared().menuItems()) titles.push_back(item.title);
  return titles;
}

}  // namespace

std::vector<Verb> gestureVerbs() {
  return {
      {.name = "press",
       .least = 1,
       .most = 3,
       .usage = "press TEXT [#N | in ROW]",
       .help = {{"press TEXT",
                 "put a finger down on the control TEXT and keep it there\n"
                 "(hold to talk: wait SECONDS for the recording's length)"},
                {"drag out|in", "move the held finger off the control, or back onto it"},
                {"release", "lift the held finger"}},
       .run = press},
      {.name = "drag", .least = 1, .most = 1, .usage = "drag out|in", .run = drag},
      {.name = "release", .usage = "release", .run = release},
      {.name = "longpress",
       .least = 1,
       .most = 3,
       .usage = "longpress TEXT [#N | in ROW]",
       .help = {{"longpress TEXT", "press TEXT long (a menu may show: [menu] ...)"},
                {"menu ITEM", "choose ITEM of the menu showing"}},
       .run = longPress},
      {.name = "menu",
       .least = 1,
       .most = 1,
       .usage = "menu ITEM",
       .run = menu,
       .words = menuItems},
      {.name = "doubletap",
       .least = 1,
       .most = 3,
       .usage = "doubletap TEXT [#N | in ROW] | X Y",
       .help = {{"doubletap TEXT", "tap TEXT twice quickly"},
                {"doubletap X Y", "... at (X, Y) of the showing screen, as touch"}},
       .run = doubleTap},
      {.name = "pinch",
       .least = 2,
       .most = 4,
       .usage = "pinch TEXT [#N | in ROW] SCALE | X Y SCALE",
       .help = {{"pinch TEXT SCALE", "pinch TEXT (a SCALE below 1) or spread it (above 1)"},
                {"pinch X Y SCALE", "... at (X, Y) of the showing screen, as touch"}},
       .run = pinch},
      {.name = "key",
       .least = 1,
       .most = 1,
       .usage = "key return|send",
       .help = {{"key return|send", "the keyboard's return key (send on a chat's keyboard)"}},
       .run =
           [](VerbCall& call) {
             if (call.arg(0) != "return" && call.arg(0) != "send") {
               call.miss("key needs return or send");
               return;
             }
             returnKey(call);
           }},
  };
}

}  // namespace haldren
