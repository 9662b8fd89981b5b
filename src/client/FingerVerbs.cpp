// The finger's verbs: what a member does with one finger on the screen.
#include <algorithm>
#include <functional>
#include <optional>

#include "client/ArgumentRule.h"
#include "client/ShowingScreens.h"
#include "client/Verb.h"
#include "client/ViewLookup.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/driver/Finger.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/ScrollView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/views/Responder.h"
#include "shell/start/MainViewController.h"

namespace haldren {

namespace {

// The names a tap may take now, in the order of the screen, each once: all
// of them (the tab key offers them), or one for each view a tap reaches, a
// text before a picture's name (a missed tap lists them).
std::vector<std::string> tappableTexts(bool onePerTarget) {
  std::vector<std::string> texts;
  auto window = currentWindow();
  if (!window) return texts;
  ui::Finger finger(window);
  std::vector<ui::ViewPtr> tappable;
  for (const auto& view : visibleViews(*window)) {
    if (!tapName(*view).empty() && ui::Finger::reacts(*view) && finger.landing(view))
      tappable.push_back(view);
  }
  sortInReadingOrder(tappable);
  std::vector<std::pair<ui::ViewPtr, ui::ViewPtr>> named;  // the target, the view named
  for (const auto& view : tappable) {
    const auto target = onePerTarget ? actingView(finger.landing(view)) : view;
    auto same = std::find_if(named.begin(), named.end(),
                             [&](const auto& entry) { return entry.first == target; });
    if (same == named.end()) {
      named.emplace_back(target, view);
    } else if (same->second->displayText().empty() && !view->displayText().empty()) {
      same->second = view;
    }
  }
  for (const auto& entry : named) {
    std::string text = tapName(*entry.second);
    if (std::find(texts.begin(), texts.end(), text) == texts.end())
      texts.push_back(std::move(text));
  }
  return texts;
}

std::vector<std::string> tapCompletions() {
  return tappableTexts(false);
}

void tap(VerbCall& call) {
  auto args = call.args();
  std::string error;
  const auto choice = takeChoice(args, 1, &error);
  if (!choice) {
    call.miss(error);
    return;
  }
  if (args.size() > 1) {
    call.miss("too many arguments: tap TEXT [#N | in ROW] (quote a text with blanks: \"...\")");
    return;
  }
  const std::string text = args.empty() ? std::string() : args[0];
  auto window = call.window();
  if (text.empty() || !window) {
    call.miss("tap needs a text");
    return;
  }
  ui::Finger finger(window);
  std::string why;
  const auto matches = reachableNamed(*window, finger, text, &why);
  if (matches.empty()) {
    if (!why.empty()) {
      call.miss("\"" + text + "\" is on the screen but cannot be tapped there: " + why);
      return;
    }
    // Say what may be tapped, as a miss of type lists the fields.
    std::string listed;
    for (const auto& name : tappableTexts(true)) listed += " [" + oneLine(name, false) + "]";
    call.miss("nothing showing \"" + text + "\" to tap" +
              (listed.empty() ? std::string("; nothing on the screen takes a tap")
                              : "; what can be tapped:" + listed));
    return;
  }
  std::string message;
  auto chosen = chooseView(matches, *choice, "tap", text, &message);
  if (!chosen) {
    call.miss(message);
    return;
  }
  const bool keyboardShown = ui::Keyboard::isVisible();
  if (!finger.tap(chosen)) {
    call.miss("\"" + text + "\" did not take the tap: " + finger.why());
    return;
  }
  // The printout shows no keyboard, so a member cannot see that a screen's
  // tap anywhere would only close it: a tap it took so, meant for a row or
  // a control, reaches it once the keyboard has gone.
  if (keyboardShown && finger.lastTapWithheld() && !ui::Keyboard::isVisible()) {
    auto hit = finger.landing(chosen);
    auto actor = hit ? actingView(hit) : nullptr;
    if (actor &&
        (dynamic_cast<ui::Control*>(actor.get()) || dynamic_cast<ui::TableViewCell*>(actor.get()) ||
         dynamic_cast<ui::CollectionViewCell*>(actor.get())) &&
        !finger.tap(chosen)) {
      call.miss("\"" + text + "\" did not take the tap once the keyboard closed: " + finger.why());
      return;
    }
  }
  call.tapped("\"" + text + "\"" + choice->typed());
}

// A tap at a point of the showing screen: the control, row or tap gesture
// under it.
void touch(VerbCall& call) {
  const std::string x = call.arg(0), y = call.arg(1);
  auto window = call.window();
  const auto px = wholeNumber(x), py = wholeNumber(y);
  if (!px || !py || !window) {
    call.miss("touch needs a point: X Y in the showing screen, as its frames show them");
    return;
  }
  // The point is in the showing screen's view, whose frames the tree prints.
  const ui::Point where = pointInWindow(*window, {*px, *py});
  const auto hit = window->hitTest(where);
  if (!hit || !ui::Finger::reacts(*hit)) {
    call.miss("nothing at " + x + " " + y + " takes taps");
    return;
  }
  ui::Finger finger(window);
  if (!finger.tapPoint(where)) {
    call.miss("the point " + x + " " + y + " did not take the tap: " + finger.why());
    return;
  }
  call.tapped("the point " + x + " " + y);
}

// The echo of a type command, its text masked for a secure field.
void echoTyping(VerbCall& call, const std::string& fieldName, const std::string& text,
                bool secure) {
  if (!call.echo()) return;
  std::string masked;
  if (secure) {
    for (std::size_t i = 0; i < ui::characters(text).size(); ++i) masked += "•";
  }
  call.out() << "> type " << quoted(fieldName) << ' ' << (secure ? masked : quoted(text)) << '\n';
}

// Whether a secure field in `view` answers to `name` (its placeholder or
// label, whole or begun), shown or not.
bool holdsSecureField(const ui::View& view, const std::string& name) {
  if (auto* field = dynamic_cast<const ui::TextField*>(&view);
      field && field->isSecureTextEntry()) {
    const std::string wanted = plainText(name);
    for (const std::string& each : {field->placeholder(), labelBeside(*field)}) {
      const std::string plain = plainText(each);
      if (!plain.empty() && !wanted.empty() && plain.starts_with(wanted)) return true;
    }
  }
  return std::any_of(view.subviews().begin(), view.subviews().end(),
                     [&](const auto& sub) { return holdsSecureField(*sub, name); });
}

// The screens of the window, showing or not: those on the stacks, the tabs,
// the children and what they present.
void screensUnder(const ui::ViewControllerPtr& screen, std::vector<ui::ViewControllerPtr>& out) {
  if (!screen || std::find(out.begin(), out.end(), screen) != out.end()) return;
  out.push_back(screen);
  for (const auto& child : screen->childViewControllers()) screensUnder(child, out);
  if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(screen)) {
    for (const auto& each : stack->viewControllers()) screensUnder(each, out);
  }
  if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(screen)) {
    for (const auto& each : tabs->viewControllers()) screensUnder(each, out);
  }
  screensUnder(screen->presentedViewController(), out);
}

// Whether a secure field answers to `name` ("*": the field with the
// keyboard) anywhere in the window or on a screen of it that is not
// showing: covered, on a page out of sight, behind an alert or under the
// screen in front. What a type meant for it echoes is masked as the field
// masks it, even when the field could not take it.
bool secureFieldNamed(const std::shared_ptr<ui::Window>& window, const std::string& name) {
  if (name == "*") {
    auto focused = std::dynamic_pointer_cast<ui::TextField>(ui::Responder::currentFirstResponder());
    return focused && focused->isSecureTextEntry();
  }
  if (!window) return false;
  if (holdsSecureField(*window, name)) return true;
  std::vector<ui::ViewControllerPtr> screens;
  screensUnder(window->rootViewController(), screens);
  return std::any_of(screens.begin(), screens.end(), [&](const auto& screen) {
    return screen->isViewLoaded() && holdsSecureField(*screen->view(), name);
  });
}

// The alert's fields by number (0, 1) or by placeholder.
void typeIntoAlert(VerbCall& call, ui::AlertView& alert, const std::string& fieldName,
                   const std::string& text) {
  int index = -1;
  for (int i = 0; alert.textFieldAtIndex(i); ++i) {
    auto field = alert.textFieldAtIndex(i);
    if (fieldName == std::to_string(i) || field->placeholder() == fieldName) {
      index = i;
      break;
    }
  }
  auto field = index >= 0 ? alert.textFieldAtIndex(index) : nullptr;
  // Not for the alert: perhaps for a password field of the screen behind it.
  echoTyping(call, fieldName, text,
             field ? field->isSecureTextEntry() : secureFieldNamed(call.window(), fieldName));
  if (!field) {
    call.miss(alert.textFieldAtIndex(0)
                  ? "the alert has no field \"" + fieldName + "\" (0, 1 or a placeholder)"
                  : "the open alert takes no text");
    return;
  }
  ui::Finger finger;
  if (!finger.clear(field) && !field->text().empty()) {
    call.miss("the alert's field refused the backspaces");
    return;
  }
  if (!finger.typeIntoAlert(index, text)) {
    call.miss(finger.why());
    return;
  }
  call.acted();
}

// An input on the screen as a member names it: its placeholder (a text
// view's: the label laid over it), the label beside it, or what it holds.
struct Input {
  ui::ViewPtr view;
  std::vector<std::string> names;
  std::string text;
  bool secure = false;
};

std::vector<Input> inputsOnScreen(ui::Window& window, ui::Finger& finger) {
  std::vector<Input> inputs;
  for (const auto& view : visibleViews(window)) {
    Input input{view, {}, {}, false};
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(view)) {
      input.names = {field->placeholder(), labelBeside(*field)};
      input.text = field->text();
      input.secure = field->isSecureTextEntry();
    } else if (auto textView = std::dynamic_pointer_cast<ui::TextView>(view);
               textView && textView->isEditable()) {
      input.names = {placeholderOver(*textView)};
      input.text = textView->text();
    } else {
      continue;
    }
    std::erase_if(input.names, [](const std::string& name) { return plainText(name).empty(); });
    if (finger.landing(view)) inputs.push_back(std::move(input));
  }
  return inputs;
}

// The inputs `name` names: those it names whole (a name or the text held),
// else those whose name it begins.
std::vector<ui::ViewPtr> inputsNamed(const std::vector<Input>& inputs, const std::string& name) {
  const std::string wanted = plainText(name);
  std::vector<ui::ViewPtr> whole, begun;
  for (const auto& input : inputs) {
    bool isWhole = !input.text.empty() && plainText(input.text) == wanted;
    bool isBegun = false;
    for (const auto& each : input.names) {
      const std::string plain = plainText(each);
      isWhole = isWhole || plain == wanted;
      isBegun = isBegun || (!wanted.empty() && plain.starts_with(wanted));
    }
    if (isWhole) whole.push_back(input.view);
    if (isBegun) begun.push_back(input.view);
  }
  auto& found = whole.empty() ? begun : whole;
  sortInReadingOrder(found);
  return found;
}

void type(VerbCall& call) {
  auto args = call.args();
  std::string error;
  // type FIELD [#N | in ROW] TEXT
  std::optional<ViewChoice> choice = ViewChoice{};
  if (args.size() > 2) choice = takeChoice(args, 1, &error);
  if (!choice || args.size() != 2) {
    if (call.echo()) {
      // What follows a secure field's name is masked, however many words.
      if (!args.empty() && secureFieldNamed(call.window(), args[0])) {
        call.out() << "> type " << haldren::quoted(args[0]) << " •••\n";
      } else {
        call.out() << "> type " << call.rest() << '\n';
      }
    }
    call.miss(choice ? "too many arguments: type FIELD [#N | in ROW] TEXT (quote a text with "
                       "blanks: \"...\")"
                     : error);
    return;
  }
  const std::string name = args[0], text = args[1];
  auto window = call.window();
  if (name.empty() || !window) {
    call.miss("type needs a field and a text");
    return;
  }
  ui::Finger finger(window);
  if (auto alerts = ui::AlertView::visibleAlerts(); !alerts.empty()) {
    typeIntoAlert(call, *alerts.back(), name, text);
    return;
  }
  const auto inputs = inputsOnScreen(*window, finger);
  // "*" names a field that has no name to give (a chat's input field): the
  // one that has the keyboard, else the only one on the screen.
  std::vector<ui::ViewPtr> matches;
  if (name == "*") {
    auto focused = std::dynamic_pointer_cast<ui::View>(ui::Responder::currentFirstResponder());
    for (const auto& input : inputs)
      if (input.view == focused) matches = {input.view};
    if (matches.empty() && inputs.size() == 1) matches = {inputs.front().view};
  } else {
    matches = inputsNamed(inputs, name);
  }
  std::string message;
  auto chosen = chooseView(matches, *choice, "type", name, &message);
  if (!chosen) {
    echoTyping(call, name, text, secureFieldNamed(window, name));
    if (!matches.empty()) {
      call.miss(message);
      return;
    }
    std::string listed;
    for (const auto& input : inputs) {
      listed += " [" + (input.names.empty() ? std::string() : input.names.front()) + "]";
    }
    call.miss("no field \"" + name + "\" on the screen" +
              (listed.empty() ? std::string(" (it has none)") : "; the fields:" + listed));
    return;
  }
  const auto& input = *std::find_if(inputs.begin(), inputs.end(),
                                    [&](const Input& each) { return each.view == chosen; });
  echoTyping(call, name, text, input.secure);
  // A finger on the input, then what it holds cleared and the text typed key
  // by key, so that the input's checks see every key.
  auto typeInto = [&](const auto& target) {
    if (!target->isEditing() && (!finger.tap(target) || !target->isEditing())) {
      call.miss("the field \"" + name + "\" does not take input" +
                (finger.why().empty() ? "" : ": " + finger.why()));
      return;
    }
    if (!finger.clear(target) || !finger.typeKeys(target, text)) {
      call.miss("the field \"" + name + "\" refused some keys");
    }
    call.acted();
  };
  if (auto field = std::dynamic_pointer_cast<ui::TextField>(chosen)) {
    typeInto(field);
  } else if (auto textView = std::dynamic_pointer_cast<ui::TextView>(chosen)) {
    typeInto(textView);
  }
}

void back(VerbCall& call) {
  auto window = call.window();
  auto navigation = window ? showingNavigation(window->topViewController()) : nullptr;
  if (!navigation || navigation->viewControllers().size() < 2) {
    call.miss("there is no screen to go back to");
    return;
  }
  auto bar = navigation->navigationBar();
  auto backButton = bar->backButton();
  if (!navigation->isNavigationBarHidden() && backButton && backButton->isVisibleOnScreen()) {
    backButton->tap();
  } else {
    navigation->popViewController(true);
  }
  call.acted();
}

void tab(VerbCall& call) {
  const std::string arg = call.arg(0);
  auto window = call.window();
  auto tabs = window ? showingTabs(window->topViewController()) : nullptr;
  if (!tabs) {
    call.miss("there is no tab bar on the screen");
    return;
  }
  const auto number = wholeInteger(arg);
  const long count = static_cast<long>(tabs->viewControllers().size());
  if (!number || *number < 0 || *number >= count) {
    call.miss("tab needs a number from 0 to " + std::to_string(count - 1));
    return;
  }
  const long index = *number;
  if (auto shell = std::dynamic_pointer_cast<MainViewController>(tabs)) {
    const auto& buttons = shell->tabButtons();
    if (static_cast<std::size_t>(index) >= buttons.size() ||
        !buttons[static_cast<std::size_t>(index)]->isVisibleOnScreen()) {
      call.miss("the tab bar is hidden on this screen");
      return;
    }
    buttons[static_cast<std::size_t>(index)]->tap();
  } else {
    if (!tabs->tabBar()->isVisibleOnScreen()) {
      call.miss("the tab bar is hidden on this screen");
      return;
    }
    tabs->tapTab(static_cast<int>(index));
  }
  call.acted();
}

unsigned swipeDirection(const std::string& word) {
  if (word == "left") return ui::SwipeDirection::Left;
  if (word == "right") return ui::SwipeDirection::Right;
  if (word == "up") return ui::SwipeDirection::Up;
  if (word == "down") return ui::SwipeDirection::Down;
  return 0;
}

// The front scroll view that moves `way` under a finger: a list up and down
// (an input field holding a short text does not scroll), a paging view
// sideways.
std::shared_ptr<ui::ScrollView> frontScroller(ui::Window& window, ui::Finger& finger,
                                              unsigned way) {
  const bool vertical = way & (ui::SwipeDirection::Up | ui::SwipeDirection::Down);
  return frontMost<ui::ScrollView>(
      visibleViews(window), [&](const std::shared_ptr<ui::ScrollView>& candidate) {
        // A list on a page scrolled out of sight (the other page of a
        // two-page screen) is in the tree but out of a finger's reach.
        return candidate->isPagingEnabled() != vertical && ui::Finger::canScroll(*candidate, way) &&
               finger.landing(candidate) != nullptr;
      });
}

// A flick of a list, as the finger plays it: about a screen at a time, on
// past the end (or a pull at the top) when it gets there.
void flickList(VerbCall& call, ui::Finger& finger, const std::shared_ptr<ui::ScrollView>& scroll,
               unsigned way) {
  if (!finger.flick(scroll, way)) {
    call.miss(finger.why());
    return;
  }
  call.acted();
}

// Without a place the finger swipes across the screen: up and down move the
// front list that can scroll that way by about a screen, left and right page
// the front paging view.
void swipeAcross(VerbCall& call, const std::string& direction) {
  auto window = call.window();
  if (!window) return;
  const bool vertical = direction == "up" || direction == "down";
  const unsigned way = swipeDirection(direction);
  ui::Finger finger(window);
  const auto scroll = frontScroller(*window, finger, way);
  if (scroll) {
    if (vertical) {
      flickList(call, finger, scroll, way);
      return;
    }
    const double width = scroll->bounds().size.width;
    const double before = scroll->contentOffset().x;
    // A finger moving left shows the next page.
    scroll->drag({direction == "left" ? -width : width, 0});
    if (scroll->contentOffset().x == before) {
      call.miss("no further page to the " + std::string(direction == "left" ? "right" : "left"));
      return;
    }
    call.acted();
    return;
  }
  call.miss(vertical ? "nothing on the screen scrolls up and down"
                     : "nothing on the screen pages sideways (a row is swiped by a text it "
                       "shows: swipe " +
                           direction + " TEXT)");
}

// swipe DIRECTION TEXT [#N | in ROW]: the finger starts on the view showing
// TEXT (a row's, say) and moves that way: a row of a list that deletes rows
// shows its delete button; else the scroll view under the finger that can
// scroll that way moves.
void swipeOn(VerbCall& call, const std::string& direction, std::vector<std::string> args) {
  std::string error;
  const auto choice = takeChoice(args, 1, &error);
  if (!choice) {
    call.miss(error);
    return;
  }
  if (args.size() > 1) {
    call.miss(
        "too many arguments: swipe DIRECTION [TEXT [#N | in ROW]] (quote a text with "
        "blanks: \"...\")");
    return;
  }
  auto window = call.window();
  if (!window) return;
  const std::string text = args[0];
  ui::Finger finger(window);
  std::vector<ui::ViewPtr> matches, acting;
  std::string why;
  for (const auto& view : visibleViews(*window)) {
    if (!textMatches(*view, text)) continue;
    auto hit = finger.landing(view);
    if (!hit) {
      if (why.empty()) why = finger.why();
      continue;
    }
    auto actor = actingView(hit);
    if (std::find(acting.begin(), acting.end(), actor) != acting.end()) continue;
    acting.push_back(actor);
    matches.push_back(view);
  }
  sortInReadingOrder(matches);
  if (matches.empty()) {
    call.miss(why.empty() ? "nothing showing \"" + text + "\" to swipe"
                          : "\"" + text + "\" is on the screen but out of reach: " + why);
    return;
  }
  std::string message;
  auto chosen = chooseView(matches, *choice, "swipe " + direction, text, &message);
  if (!chosen) {
    call.miss(message);
    return;
  }
  const unsigned way = swipeDirection(direction);
  if (way & (ui::SwipeDirection::Left | ui::SwipeDirection::Right)) {
    if (!finger.swipe(chosen, way)) {
      call.miss(finger.why());
      return;
    }
    call.acted();
    return;
  }
  auto scroll = ui::Finger::scrollViewFor(finger.landing(chosen), way);
  if (!scroll) {
    call.miss("nothing under \"" + text + "\" scrolls " + direction);
    return;
  }
  flickList(call, finger, scroll, way);
}

// find TEXT: the front list flicked towards its end, then towards its top,
// until a row of it showing TEXT is within a finger's reach, and that row
// brought whole into sight. It goes neither past an end nor as far as a
// load-more footer, so it loads no page; a miss leaves the list where it
// was.
void find(VerbCall& call) {
  const std::string text = call.arg(0);
  auto window = call.window();
  if (text.empty() || !window) {
    call.miss("find needs a text");
    return;
  }
  ui::Finger finger(window);
  auto list = frontScroller(*window, finger, ui::SwipeDirection::Up);
  if (!list) list = frontScroller(*window, finger, ui::SwipeDirection::Down);
  if (!list) {
    call.miss("nothing on the screen scrolls up and down");
    return;
  }
  const auto shown = finger.seek(list, [&]() -> ui::ViewPtr {
    for (const auto& view : visibleViews(*window)) {
      if (view->isDescendantOf(list.get()) && textMatches(*view, text) && finger.landing(view))
        return view;
    }
    return nullptr;
  });
  if (!shown) {
    call.miss("nothing in the list shows \"" + text +
              "\", from its top to its end (at its end swipe up loads more, where it pages)");
    return;
  }
  call.acted();
}

void swipe(VerbCall& call) {
  const std::string direction = call.arg(0);
  if (!swipeDirection(direction)) {
    call.miss("swipe needs left, right, up or down");
    return;
  }
  if (call.args().size() > 1) {
    swipeOn(call, direction, {call.args().begin() + 1, call.args().end()});
    return;
  }
  swipeAcross(call, direction);
}

void answerAlert(VerbCall& call) {
  if (ui::AlertView::visibleAlerts().empty()) {
    call.miss("no alert is open");
    return;
  }
  ui::Finger finger;
  if (!finger.answerAlert(call.arg(0))) {
    // Say what the alert does offer, as a tap's miss lists the choices.
    std::string buttons;
    for (const auto& title : ui::AlertView::visibleAlerts().back()->buttonTitles())
      buttons += " [" + title + "]";
    call.miss(finger.why() + "; its buttons:" + buttons);
    return;
  }
  call.acted();
}

std::vector<std::string> fieldNames() {
  std::vector<std::string> names;
  auto window = currentWindow();
  if (!window) return names;
  ui::Finger finger(window);
  for (const auto& input : inputsOnScreen(*window, finger))
    names.insert(names.end(), input.names.begin(), input.names.end());
  return names;
}

// cell N [BUTTON]: item N (1 is the first) of the grid in front, scrolled
// into sight and tapped; with BUTTON, the button of that name inside it (a
// picture's select mark).
void cell(VerbCall& call) {
  const std::string number = call.arg(0);
  const auto parsed = wholeInteger(number);
  auto window = call.window();
  if (!parsed || *parsed < 1 || !window) {
    call.miss("cell needs an item number (1 is the first)");
    return;
  }
  const long n = *parsed;
  ui::Finger finger(window);
  const auto grid = frontMost<ui::CollectionView>(
      visibleViews(*window), [&](const std::shared_ptr<ui::CollectionView>& candidate) {
        return finger.landing(candidate) != nullptr;
      });
  if (!grid) {
    call.miss("no grid is showing");
    return;
  }
  long remaining = n - 1;
  std::optional<ui::IndexPath> path;
  for (long section = 0; section < grid->numberOfSections() && !path; ++section) {
    const long items = grid->numberOfItemsInSection(section);
    if (remaining < items) {
      path = ui::IndexPath::forItem(remaining, section);
    } else {
      remaining -= items;
    }
  }
  if (!path) {
    call.miss("the grid has " + std::to_string(n - 1 - remaining) + " items");
    return;
  }
  grid->scrollToItemAtIndexPath(*path, ui::CollectionViewScrollPosition::None, false);
  grid->layoutIfNeeded();
  if (call.args().size() < 2) {
    if (!grid->tapItem(*path)) {
      call.miss("item " + number + " does not take taps");
      return;
    }
    call.tapped("item " + number);
    return;
  }
  const std::string name = call.arg(1);
  auto item = grid->cellForItemAtIndexPath(*path);
  std::vector<ui::ViewPtr> inside;
  if (item) collectVisible(item, inside);
  for (const auto& view : inside) {
    if (!dynamic_cast<ui::Button*>(view.get()) || !textMatches(*view, name)) continue;
    if (!finger.tap(view)) {
      call.miss(finger.why());
      return;
    }
    call.tapped(name + " of item " + number);
    return;
  }
  call.miss("item " + number + " shows no button \"" + name + "\"");
}

std::vector<std::string> alertButtons() {
  const auto alerts = ui::AlertView::visibleAlerts();
  return alerts.empty() ? std::vector<std::string>{} : alerts.back()->buttonTitles();
}

}  // namespace

std::vector<Verb> fingerVerbs() {
  return {
      {.name = "tap",
       .least = 0,
       .most = 3,
       .usage = "tap TEXT [#N | in ROW]",
       .help = {{"tap TEXT",
                 "tap the button, row or view showing TEXT (a picture: its\n"
                 "name or words as the screen prints them, e.g. tap 设置.png,\n"
                 "tap fail05, tap voice)"},
                {"tap TEXT #N", "when several show TEXT: the Nth of the list printed"},
                {"tap TEXT in ROW", "... or the one whose row shows ROW (e.g. tap 删除 in 开心)"}},
       .run = tap,
       .words = tapCompletions},
      {.name = "touch",
       .least = 0,
       .most = 2,
       .usage = "touch X Y",
       .help = {{"touch X Y", "tap at (X, Y) of the showing screen, for what shows no text"}},
       .run = touch},
      {.name = "cell",
       .least = 1,
       .most = 2,
       .usage = "cell N [BUTTON]",
       .help = {{"cell N", "tap item N (1 is the first) of the grid in front"},
                {"cell N BUTTON", "tap the button BUTTON inside item N (e.g. its mark)"}},
       .run = cell},
      {.name = "type",
       .least = 2,
       .most = 4,
       .usage = "type FIELD TEXT",
       .help = {{"type FIELD TEXT",
                 "type TEXT into the field FIELD: its placeholder, the label\n"
                 "beside it, a beginning of either that only it has, or the\n"
                 "text it holds (full-width and plain punctuation alike);\n"
                 "with an alert open, into its field 0 or 1 (or by placeholder)"},
                {"type FIELD #N TEXT", "when several fields are FIELD: the Nth (or in ROW)"},
                {"type * TEXT",
                 "into the field with the keyboard, or the only field shown\n"
                 "(a field with no name, as a chat's input field)"}},
       .overAlert = true,
       .echoesItself = true,
       .run = type,
       .words = fieldNames},
      {.name = "back",
       .usage = "back",
       .help = {{"back", "the back button of the showing screen"}},
       .run = back},
      {.name = "tab",
       .least = 1,
       .most = 1,
       .usage = "tab N",
       .help = {{"tab N", "tab N of the tab bar (0 is the first)"}},
       .run = tab},
      {.name = "swipe",
       .least = 1,
       .most = 4,
       .usage = "swipe DIRECTION [TEXT [#N | in ROW]]",
       .help = {{"swipe left|right", "page the showing paging view"},
                {"swipe up|down",
                 "flick the front list that can scroll by about a screen: the\n"
                 "row cut at the far edge comes whole to the near one; a swipe\n"
                 "that reaches the end goes past it (the next page loads), one\n"
                 "that reaches the top pulls (a list that refreshes refreshes)"},
                {"swipe DIRECTION TEXT",
                 "the same, the finger on what shows TEXT: a row of a list\n"
                 "that deletes rows shows its delete button (swipe left 周末见);\n"
                 "#N or in ROW as for tap"}},
       .run = swipe},
      {.name = "find",
       .least = 1,
       .most = 1,
       .usage = "find TEXT",
       .help = {{"find TEXT",
                 "flick the front list towards its end, then its top, until a\n"
                 "row showing TEXT is whole in reach (never past an end, no page\n"
                 "loads; a miss leaves the list where it was)"}},
       .run = find},
      {.name = "alert",
       .least = 1,
       .most = 1,
       .usage = "alert BUTTON",
       .help = {{"alert BUTTON", "answer the open alert with BUTTON"}},
       .overAlert = true,
       .run = answerAlert,
       .words = alertButtons},
  };
}

}  // namespace haldren
