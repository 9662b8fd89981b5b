#include "client/TextFrontEnd.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "client/ServiceCommands.h"
#include "client/ShowingScreens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dump.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "shell/AppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/ScreenRegistry.h"

namespace haldren {

namespace {

std::shared_ptr<ui::Window> currentWindow() {
  if (auto window = AppDelegate::shared()->window()) return window;
  return ui::Application::shared().keyWindow();
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The first word of `text` and the rest (trimmed). A word may be quoted
// with "..." to hold blanks.
std::pair<std::string, std::string> splitWord(const std::string& text) {
  std::string rest = trim(text);
  if (rest.empty()) return {};
  if (rest.front() == '"') {
    auto close = rest.find('"', 1);
    if (close != std::string::npos) {
      return {rest.substr(1, close - 1), trim(rest.substr(close + 1))};
    }
  }
  auto blank = rest.find_first_of(" \t");
  if (blank == std::string::npos) return {rest, {}};
  return {rest.substr(0, blank), trim(rest.substr(blank + 1))};
}

// A whole argument, without its quotes when it is quoted.
std::string unquote(const std::string& text) {
  std::string value = trim(text);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The views a member can see, depth first (later ones are drawn on top).
void collectVisible(const ui::ViewPtr& view, std::vector<ui::ViewPtr>& out) {
  if (!view || view->isHidden() || view->alpha() <= 0.01) return;
  out.push_back(view);
  for (const auto& sub : view->subviews()) collectVisible(sub, out);
}

std::vector<ui::ViewPtr> visibleViews(ui::Window& window) {
  window.layoutTree();
  std::vector<ui::ViewPtr> views;
  collectVisible(window.self<ui::View>(), views);
  return views;
}

bool hasTapGesture(const ui::View& view) {
  for (const auto& gesture : view.gestureRecognizers()) {
    if (gesture->isEnabled() && dynamic_cast<ui::TapGestureRecognizer*>(gesture.get())) {
      return true;
    }
  }
  return false;
}

ui::Rect intersect(const ui::Rect& a, const ui::Rect& b) {
  const double x1 = std::max(a.origin.x, b.origin.x);
  const double y1 = std::max(a.origin.y, b.origin.y);
  const double x2 = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
  const double y2 = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
  if (x2 <= x1 || y2 <= y1) return {};
  return {x1, y1, x2 - x1, y2 - y1};
}

struct TouchTarget {
  ui::ViewPtr view;  // the control or the view with the tap gesture
  ui::Point where;   // in window coordinates
};

// What a finger on the middle of `candidate` would touch: the control, or
// the view with a tap gesture, or the table row, under that point, if it belongs to the
// candidate (is it, inside it, or holds it).
std::optional<TouchTarget> touchTarget(const ui::ViewPtr& candidate, ui::Window& window) {
  const ui::Rect shown = intersect(candidate->frameInWindow(), window.bounds());
  if (shown.size.width <= 0 || shown.size.height <= 0) return std::nullopt;
  const ui::Point where{shown.origin.x + shown.size.width / 2,
                        shown.origin.y + shown.size.height / 2};
  ui::ViewPtr hit = window.hitTest(where);
  if (!hit) return std::nullopt;
  const bool related = hit == candidate || hit->isDescendantOf(candidate.get()) ||
                       candidate->isDescendantOf(hit.get());
  if (!related) return std::nullopt;
  for (ui::ViewPtr view = hit; view; view = view->superview()) {
    if (dynamic_cast<ui::Control*>(view.get()) || hasTapGesture(*view) ||
        dynamic_cast<ui::TableViewCell*>(view.get())) {
      return TouchTarget{view, where};
    }
  }
  return std::nullopt;
}

bool textMatches(const ui::View& view, const std::string& text) {
  if (view.displayText() == text) return true;
  if (auto* field = dynamic_cast<const ui::TextField*>(&view)) {
    return field->placeholder() == text;
  }
  return false;
}

// The characters of a UTF-8 text, one text each.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    length = std::min(length, text.size() - i);
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string controllerTitle(const ui::ViewControllerPtr& screen) {
  if (!screen) return {};
  if (!screen->title().empty()) return screen->title();
  return screen->className();
}

}  // namespace

TextFrontEnd::TextFrontEnd(std::ostream& out) : out_(out) {}

std::string TextFrontEnd::helpText() {
  return "commands:\n"
         "  tap TEXT            tap the button, row or view showing TEXT\n"
         "  touch X Y           tap at (X, Y) of the showing screen, for what shows no text\n"
         "  type FIELD TEXT     type TEXT into the field whose placeholder or text is FIELD\n"
         "                      (quote FIELD or TEXT with \"...\" when it holds blanks)\n"
         "  back                the back button of the showing screen\n"
         "  tab N               tab N of the tab bar (0 is the first)\n"
         "  swipe left|right    page the showing paging view\n"
         "  swipe up|down       drag the front list up to its end and past it (the next\n"
         "                      page loads), or pull it down (it refreshes)\n"
         "  alert BUTTON        answer the open alert with BUTTON\n"
         "  open CLASS [JSON]   open a screen by class name with the properties its opener\n"
         "                      sets, e.g. open DrawingPswdViewController {\"isFinancing\":1}\n"
         "  push JSON           a push message with this payload, e.g. "
         "{\"aps\":{\"alert\":\"hi\"},\"type\":2}\n"
         "  background          send the app to the background\n"
         "  foreground          bring it back\n"
         "  wait SECONDS        let the client run, then show the screen\n" +
         serviceCommandsHelp() +
         "  show                show the screen\n"
         "  help                this text\n"
         "  quit                end\n";
}

std::string TextFrontEnd::renderScreen() {
  std::ostringstream text;
  auto window = currentWindow();
  if (!window) return "(no window)\n";
  window->layoutTree();
  const auto root = window->topViewController();
  text << "=== " << (root ? root->className() : std::string("(no screen)"));
  if (auto tabs = showingTabs(root)) {
    text << " | tabs:";
    if (auto shell = std::dynamic_pointer_cast<MainViewController>(tabs)) {
      for (const auto& button : shell->tabButtons()) {
        const bool selected = button->tag() == tabs->selectedIndex();
        text << ' ' << button->tag() << (selected ? "[" : " ") << button->lable()->text()
             << (selected ? "]" : "");
      }
    } else {
      text << " selected " << tabs->selectedIndex();
    }
  }
  if (auto navigation = showingNavigation(root)) {
    text << " | screens:";
    const auto& stack = navigation->viewControllers();
    for (std::size_t i = 0; i < stack.size(); ++i) {
      text << (i == 0 ? " " : " > ") << controllerTitle(stack[i]);
    }
  }
  // Paging views do not show their page in the tree; say it here.
  std::vector<ui::ViewPtr> views;
  collectVisible(window, views);
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(*it);
    if (!scroll || !scroll->isPagingEnabled()) continue;
    const double width = scroll->bounds().size.width;
    if (width <= 0) break;
    const int pages = static_cast<int>(std::ceil(scroll->contentSize().width / width));
    text << " | page " << scroll->currentPage() + 1 << " of " << pages;
    break;
  }
  text << '\n';
  // Empty fields show nothing in the tree; name them by placeholder for
  // the type command.
  std::string fields;
  for (const auto& view : views) {
    auto field = std::dynamic_pointer_cast<ui::TextField>(view);
    if (!field) continue;
    fields += " [" + field->placeholder() + "]";
    if (!field->text().empty()) fields += "=\"" + field->displayText() + "\"";
  }
  if (!fields.empty()) text << "fields:" << fields << '\n';
  ui::DumpOptions options;
  options.details = false;
  text << ui::dump(*window, options);
  for (const auto& alert : ui::AlertView::visibleAlerts()) {
    text << "[alert] \"" << alert->title() << '"';
    if (!alert->message().empty()) text << " \"" << alert->message() << '"';
    text << " buttons:";
    for (const auto& title : alert->buttonTitles()) text << " [" << title << ']';
    text << '\n';
  }
  return text.str();
}

void TextFrontEnd::printScreen() {
  out_ << renderScreen() << std::flush;
}

void TextFrontEnd::printWhenSettled() {
  busy_ = true;
  const double start = sys::RunLoop::main().now();
  if (settleTime_ <= 0) {
    // Lets the work the action posted run first.
    sys::RunLoop::main().post([this, start] { settle(start); });
  } else {
    sys::RunLoop::main().after(0.05, [this, start] { settle(start); });
  }
}

void TextFrontEnd::settle(double start) {
  if (ui::Animations::running() > 0 && sys::RunLoop::main().now() - start < settleTime_) {
    sys::RunLoop::main().after(0.05, [this, start] { settle(start); });
    return;
  }
  printScreen();
  busy_ = false;
  // The next line runs in its own loop turn.
  sys::RunLoop::main().post([this] { pump(); });
}

void TextFrontEnd::enqueue(const std::string& line) {
  queue_.push_back(line);
  pump();
}

void TextFrontEnd::endOfInput() {
  ended_ = true;
  pump();
}

void TextFrontEnd::pump() {
  while (!busy_ && !quit_ && !queue_.empty()) {
    std::string line = queue_.front();
    queue_.pop_front();
    if (!execute(line)) return;
  }
  if (!busy_ && !quit_ && queue_.empty() && ended_) finishQuit();
}

void TextFrontEnd::finishQuit() {
  if (quit_) return;
  quit_ = true;
  if (onQuit_) onQuit_();
}

void TextFrontEnd::report(const std::string& message) {
  out_ << message << '\n' << std::flush;
}

bool TextFrontEnd::execute(const std::string& rawLine) {
  const std::string line = trim(rawLine);
  if (line.empty() || line.front() == '#') return true;
  if (echo_) out_ << "> " << line << '\n';
  auto [command, args] = splitWord(line);

  if (command == "quit" || command == "exit") {
    finishQuit();
    return false;
  }
  if (command == "help") {
    out_ << helpText() << std::flush;
    return true;
  }
  if (command == "show") {
    printScreen();
    return true;
  }
  if (command == "wait") {
    char* end = nullptr;
    const double seconds = std::strtod(args.c_str(), &end);
    if (args.empty() || end == args.c_str() || *end != '\0' || seconds < 0 || seconds > 3600) {
      report("wait needs a number of seconds (0 to 3600)");
      return true;
    }
    busy_ = true;
    sys::RunLoop::main().after(seconds, [this] {
      busy_ = false;
      printWhenSettled();
    });
    return false;
  }

  if (runServices(command, args)) return !busy_;

  static const std::vector<std::string> actions = {"tap",  "touch",      "type",      "back",
                                                   "tab",  "swipe",      "open",      "alert",
                                                   "push", "background", "foreground"};
  if (std::find(actions.begin(), actions.end(), command) == actions.end()) {
    report("unknown command \"" + command + "\"; type help for the list");
    return true;
  }
  const bool needsScreen =
      command != "alert" && command != "push" && command != "background" && command != "foreground";
  if (needsScreen && !ui::AlertView::visibleAlerts().empty()) {
    report("an alert is open: answer it with alert BUTTON");
    return true;
  }

  // Each action is one loop turn, as a touch would be.
  bool acted = false;
  sys::RunLoop::main().turn([&] {
    if (command == "tap") {
      tap(unquote(args));
    } else if (command == "touch") {
      touch(args);
    } else if (command == "type") {
      type(args);
    } else if (command == "back") {
      back();
    } else if (command == "tab") {
      tab(args);
    } else if (command == "swipe") {
      swipe(args);
    } else if (command == "alert") {
      answerAlert(unquote(args));
    } else if (command == "push") {
      push(args);
    } else if (command == "open") {
      open(args);
    } else if (command == "background") {
      ui::Application::shared().enterBackground();
      acted_ = true;
    } else if (command == "foreground") {
      ui::Application::shared().enterForeground();
      acted_ = true;
    }
  });
  acted = acted_;
  acted_ = false;
  if (!acted) return true;
  printWhenSettled();
  return false;
}

bool TextFrontEnd::runServices(const std::string& command, const std::string& args) {
  std::optional<ServiceCommandResult> result;
  sys::RunLoop::main().turn([&] { result = runServiceCommand(command, unquote(args)); });
  if (!result) return false;
  if (!result->message.empty()) report(result->message);
  if (result->acted) printWhenSettled();
  return true;
}

void TextFrontEnd::tap(const std::string& text) {
  auto window = currentWindow();
  if (text.empty() || !window) {
    report("tap needs a text");
    return;
  }
  const auto views = visibleViews(*window);
  bool seen = false;
  // The topmost match that a finger can reach.
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    if (!textMatches(**it, text)) continue;
    seen = true;
    auto target = touchTarget(*it, *window);
    if (!target) continue;
    actOn(target->view, target->where, "\"" + text + "\"");
    return;
  }
  report(seen ? "\"" + text + "\" is on the screen but cannot be tapped there"
              : "nothing showing \"" + text + "\" to tap");
}

void TextFrontEnd::actOn(const ui::ViewPtr& target, ui::Point where, const std::string& what) {
  if (auto* control = dynamic_cast<ui::Control*>(target.get())) {
    if (!control->isEnabled()) {
      report(what + " is disabled");
      return;
    }
    control->tap();
  } else if (auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(target)) {
    auto table = cell->tableView();
    auto path = table ? table->indexPathForCell(*cell) : std::nullopt;
    if (!path || !table->tapRow(*path)) {
      report("the row " + what + " does not take taps");
      return;
    }
  } else {
    for (const auto& gesture : target->gestureRecognizers()) {
      if (gesture->isEnabled() && dynamic_cast<ui::TapGestureRecognizer*>(gesture.get())) {
        gesture->fireAt(where);
        break;
      }
    }
  }
  acted_ = true;
}

void TextFrontEnd::touch(const std::string& args) {
  std::istringstream in(args);
  double x = 0, y = 0;
  std::string rest;
  auto window = currentWindow();
  if (!(in >> x >> y) || (in >> rest) || !window) {
    report("touch needs a point: X Y in the showing screen, as its frames show them");
    return;
  }
  // The point is in the showing screen's view, whose frames the dump prints.
  ui::Point where{x, y};
  const auto top = window->topViewController();
  const auto navigation = showingNavigation(top);
  const auto screen = navigation ? navigation->topViewController() : top;
  if (screen && screen->isViewLoaded()) {
    const ui::Point origin = screen->view()->frameInWindow().origin;
    where = ui::Point{origin.x + x, origin.y + y};
  }
  for (ui::ViewPtr view = window->hitTest(where); view; view = view->superview()) {
    if (dynamic_cast<ui::Control*>(view.get()) || hasTapGesture(*view) ||
        dynamic_cast<ui::TableViewCell*>(view.get())) {
      actOn(view, where, "the point " + args);
      return;
    }
  }
  report("nothing at " + args + " takes taps");
}

void TextFrontEnd::type(const std::string& args) {
  auto [fieldName, rest] = splitWord(args);
  const std::string text = unquote(rest);
  auto window = currentWindow();
  if (fieldName.empty() || !window) {
    report("type needs a field and a text");
    return;
  }
  const auto views = visibleViews(*window);
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    auto field = std::dynamic_pointer_cast<ui::TextField>(*it);
    if (!field || (field->placeholder() != fieldName && field->text() != fieldName)) continue;
    if (!touchTarget(field, *window)) continue;
    if (!field->isFirstResponder() && !field->becomeFirstResponder()) {
      report("the field \"" + fieldName + "\" does not take input");
      return;
    }
    // Clears what the field holds, then types key by key as a keyboard
    // would, so that the field's checks see every key.
    if (!field->text().empty()) field->replace({0, ui::utf16Length(field->text())}, "");
    for (const auto& key : characters(text)) field->insertText(key);
    acted_ = true;
    return;
  }
  report("no field \"" + fieldName + "\" on the screen");
}

void TextFrontEnd::back() {
  auto window = currentWindow();
  auto navigation = window ? showingNavigation(window->topViewController()) : nullptr;
  if (!navigation || navigation->viewControllers().size() < 2) {
    report("there is no screen to go back to");
    return;
  }
  auto bar = navigation->navigationBar();
  auto backButton = bar->backButton();
  if (!navigation->isNavigationBarHidden() && backButton && backButton->isVisibleOnScreen()) {
    backButton->tap();
  } else {
    navigation->popViewController(true);
  }
  acted_ = true;
}

void TextFrontEnd::tab(const std::string& arg) {
  auto window = currentWindow();
  auto tabs = window ? showingTabs(window->topViewController()) : nullptr;
  if (!tabs) {
    report("there is no tab bar on the screen");
    return;
  }
  char* end = nullptr;
  const long index = std::strtol(arg.c_str(), &end, 10);
  const long count = static_cast<long>(tabs->viewControllers().size());
  if (arg.empty() || *end != '\0' || index < 0 || index >= count) {
    report("tab needs a number from 0 to " + std::to_string(count - 1));
    return;
  }
  if (auto shell = std::dynamic_pointer_cast<MainViewController>(tabs)) {
    const auto& buttons = shell->tabButtons();
    if (static_cast<std::size_t>(index) >= buttons.size() ||
        !buttons[static_cast<std::size_t>(index)]->isVisibleOnScreen()) {
      report("the tab bar is hidden on this screen");
      return;
    }
    buttons[static_cast<std::size_t>(index)]->tap();
  } else {
    if (!tabs->tabBar()->isVisibleOnScreen()) {
      report("the tab bar is hidden on this screen");
      return;
    }
    tabs->tapTab(static_cast<int>(index));
  }
  acted_ = true;
}

void TextFrontEnd::swipeVertically(bool up) {
  auto window = currentWindow();
  if (!window) return;
  const auto views = visibleViews(*window);
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(*it);
    if (!scroll || scroll->isPagingEnabled() || !scroll->isScrollEnabled()) continue;
    const double height = scroll->bounds().size.height;
    if (up) {
      // Past the end of the content: what a member does for the next page.
      scroll->drag({0, -(scroll->contentSize().height + height)});
    } else if (ui::RefreshHeader::of(*scroll)) {
      ui::RefreshHeader::pull(*scroll);
    } else {
      scroll->drag({0, height});
    }
    acted_ = true;
    return;
  }
  report("nothing on the screen scrolls up and down");
}

void TextFrontEnd::swipe(const std::string& arg) {
  const std::string direction = unquote(arg);
  if (direction == "up" || direction == "down") {
    swipeVertically(direction == "up");
    return;
  }
  if (direction != "left" && direction != "right") {
    report("swipe needs left, right, up or down");
    return;
  }
  auto window = currentWindow();
  if (!window) return;
  const auto views = visibleViews(*window);
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(*it);
    if (!scroll || !scroll->isPagingEnabled() || !scroll->isScrollEnabled()) continue;
    const double width = scroll->bounds().size.width;
    const double before = scroll->contentOffset().x;
    // A finger moving left shows the next page.
    scroll->drag({direction == "left" ? -width : width, 0});
    if (scroll->contentOffset().x == before) {
      report("no further page to the " + std::string(direction == "left" ? "right" : "left"));
      return;
    }
    acted_ = true;
    return;
  }
  report("nothing on the screen pages sideways");
}

void TextFrontEnd::answerAlert(const std::string& title) {
  auto alerts = ui::AlertView::visibleAlerts();
  if (alerts.empty()) {
    report("no alert is open");
    return;
  }
  if (!alerts.back()->tapButton(title)) {
    report("the alert has no button \"" + title + "\"");
    return;
  }
  acted_ = true;
}

void TextFrontEnd::open(const std::string& args) {
  auto [className, json] = splitWord(args);
  sys::Value properties = sys::Value::object();
  if (!trim(json).empty()) {
    properties = sys::Value::parse(json, nullptr, false);
    if (properties.is_discarded() || !properties.is_object()) {
      report("open needs a class name and, optionally, a JSON object of properties");
      return;
    }
  }
  auto screen = ScreenRegistry::create(className, properties);
  if (!screen) {
    report("no screen is registered as \"" + className + "\"");
    return;
  }
  auto window = currentWindow();
  auto navigation = showingNavigation(window ? window->topViewController() : nullptr);
  if (!navigation) {
    report("no navigation stack is showing");
    return;
  }
  navigation->pushViewController(screen, true);
  acted_ = true;
}

void TextFrontEnd::push(const std::string& json) {
  sys::Value payload = sys::Value::parse(json, nullptr, false);
  if (payload.is_discarded() || !payload.is_object()) {
    report("push needs a JSON object, e.g. {\"aps\":{\"alert\":\"hi\"},\"type\":2}");
    return;
  }
  ui::Application::shared().receiveRemoteNotification(payload);
  acted_ = true;
}

}  // namespace haldren
