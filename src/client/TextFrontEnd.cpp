#include "client/TextFrontEnd.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "client/ServiceCommands.h"
#include "client/ShowingScreens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dump.h"
#include "platform/ui/Finger.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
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

// The picture a button without a title shows (its image, else its
// background), by name: what a person sees of it and taps it by.
std::string pictureName(const ui::View& view) {
  auto* button = dynamic_cast<const ui::Button*>(&view);
  if (!button || !button->displayText().empty()) return {};
  if (auto image = button->currentImage(); image && !image->name().empty()) return image->name();
  if (auto image = button->currentBackgroundImage(); image) return image->name();
  return {};
}

// A text view has no placeholder of its own: screens lay a label of the
// same frame over it that shows while it is empty. That label's text names
// the text view.
std::string placeholderOver(const ui::TextView& input) {
  const ui::View* parent = input.superviewRaw();
  if (!parent) return {};
  for (const auto& sibling : parent->subviews()) {
    auto* label = dynamic_cast<const ui::Label*>(sibling.get());
    if (label && label->frame() == input.frame() && !label->text().empty()) return label->text();
  }
  return {};
}

// A field without a placeholder is named by the label a person reads beside
// it: the nearest one on its left, in the same row.
std::string labelBeside(const ui::TextField& field) {
  const ui::View* parent = field.superviewRaw();
  if (!parent) return {};
  const ui::Rect f = field.frame();
  const ui::Label* nearest = nullptr;
  for (const auto& sibling : parent->subviews()) {
    auto* label = dynamic_cast<const ui::Label*>(sibling.get());
    if (!label || label->text().empty() || label->isHidden()) continue;
    const ui::Rect l = label->frame();
    const bool sameRow = l.origin.y < f.maxY() && f.origin.y < l.maxY();
    if (!sameRow || l.origin.x >= f.origin.x) continue;
    if (!nearest || l.origin.x > nearest->frame().origin.x) nearest = label;
  }
  return nearest ? nearest->text() : std::string();
}

// What a field is called on the screen: its placeholder, else its label.
std::string fieldName(const ui::TextField& field) {
  return field.placeholder().empty() ? labelBeside(field) : field.placeholder();
}

bool textMatches(const ui::View& view, const std::string& text) {
  if (view.displayText() == text) return true;
  if (const std::string picture = pictureName(view); !picture.empty() && picture == text)
    return true;
  if (auto* field = dynamic_cast<const ui::TextField*>(&view)) {
    return fieldName(*field) == text;
  }
  return false;
}

// A text as a person reads it in the tree: long ones shortened, with their
// length (all of it with --full).
std::string shown(const std::string& text, bool full) {
  constexpr std::size_t kLongest = 60;
  const auto chars = ui::characters(text);
  if (full || chars.size() <= kLongest) return text;
  std::string out;
  for (std::size_t i = 0; i < 40; ++i) out += chars[i];
  return out + "… (" + std::to_string(chars.size()) + " characters)";
}

// A word as the quoting rule reads it back.
std::string quoted(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_of(" \t\"\\") == std::string::npos;
  if (plain) return word;
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The one quoting rule: blanks separate words, double quotes group, a
// backslash takes the next character as it is. Absent, with the reason, for
// an unbalanced quote or a backslash at the end.
std::optional<std::vector<std::string>> words(const std::string& text, std::string* error) {
  std::vector<std::string> out;
  std::string word;
  bool inWord = false, inQuotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (i + 1 >= text.size()) {
        *error = "a backslash at the end of the line escapes nothing";
        return std::nullopt;
      }
      word += text[++i];
      inWord = true;
    } else if (c == '"') {
      inQuotes = !inQuotes;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (inWord) out.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inQuotes) {
    *error = "a double quote is not closed";
    return std::nullopt;
  }
  if (inWord) out.push_back(std::move(word));
  return out;
}

// The visible tree, one line a view: hidden and transparent views left out,
// the shell's tab bar left to the header, notices marked as such.
void printTree(const ui::View& view, int depth, const ui::View* tabBar, bool full,
               std::string& out) {
  if (view.isHidden() || view.alpha() <= 0.01 || &view == tabBar) return;
  if (auto* hud = dynamic_cast<const ui::ProgressHUD*>(&view)) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += "[notice] " + shown(hud->displayText(), full) + "\n";
    return;
  }
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += view.className() + " " + ui::toString(view.frame());
  if (auto owner = view.owningController()) out += " <" + owner->className() + ">";
  if (!view.displayText().empty()) out += " \"" + shown(view.displayText(), full) + "\"";
  if (const std::string picture = pictureName(view); !picture.empty())
    out += " picture=\"" + picture + "\"";
  if (view.tag() != 0) out += " tag=" + std::to_string(view.tag());
  if (auto* control = dynamic_cast<const ui::Control*>(&view)) {
    if (control->isSelected()) out += " selected";
    if (!control->isEnabled()) out += " disabled";
  }
  out += '\n';
  for (const auto& sub : view.subviews()) printTree(*sub, depth + 1, tabBar, full, out);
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
         "  tap TEXT            tap the button, row or view showing TEXT (a button showing\n"
         "                      only a picture: its picture's name, as the tree prints it)\n"
         "  touch X Y           tap at (X, Y) of the showing screen, for what shows no text\n"
         "  type FIELD TEXT     type TEXT into the field whose placeholder or text is FIELD\n"
         "                      (without a placeholder: the label beside it);\n"
         "                      with an alert open, into its field 0 or 1 (or by placeholder)\n"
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
         "  sheet BUTTON        answer the open action sheet with BUTTON\n"
         "  pick N              pick picture N (1 is the first) in the open image picker\n"
         "  cancel              cancel the open image picker\n"
         "  background          send the app to the background\n"
         "  foreground          bring it back\n"
         "  wait SECONDS        let the client run, then show the screen\n" +
         serviceCommandsHelp() +
         "  show [--full]       show the screen (--full: long texts whole)\n"
         "  help                this text\n"
         "  quit                end\n"
         "quoting: blanks separate arguments; double quotes group (\"请输入 密码\"); a\n"
         "backslash takes the next character as it is (\\\" or \\\\). An open quote or an\n"
         "extra argument is an error. A JSON argument is the rest of the line as it stands.\n";
}

std::string TextFrontEnd::renderScreen(bool full) {
  std::ostringstream text;
  auto window = currentWindow();
  if (!window) return "(no window)\n";
  window->layoutTree();
  const auto root = window->topViewController();
  text << "=== " << (root ? root->className() : std::string("(no screen)"));
  if (root && root->className().find("Placeholder") != std::string::npos)
    text << " (not built yet)";
  const ui::View* tabBar = nullptr;
  if (auto tabs = showingTabs(root)) {
    text << " | tabs:";
    if (auto shell = std::dynamic_pointer_cast<MainViewController>(tabs)) {
      for (const auto& button : shell->tabButtons()) {
        const bool selected = button->tag() == tabs->selectedIndex();
        text << ' ' << button->tag() << (selected ? "[" : " ") << button->lable()->text()
             << (selected ? "]" : "");
        tabBar = button->superviewRaw();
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
      // A stand-in pushed on a stack says so as the window's root does.
      if (stack[i]->className().find("Placeholder") != std::string::npos) {
        text << " (not built yet)";
      }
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
  if (ui::Application::shared().applicationState() == ui::ApplicationState::Background) {
    text << " | in the background";
  }
  text << '\n';
  // Empty fields show nothing in the tree; name them by placeholder for
  // the type command.
  std::string fields;
  for (const auto& view : views) {
    if (auto input = std::dynamic_pointer_cast<ui::TextView>(view); input && input->isEditable()) {
      fields += " [" + placeholderOver(*input) + "]";
      if (!input->text().empty()) fields += "=\"" + shown(input->text(), full) + "\"";
      continue;
    }
    auto field = std::dynamic_pointer_cast<ui::TextField>(view);
    if (!field) continue;
    fields += " [" + fieldName(*field) + "]";
    if (!field->text().empty()) fields += "=\"" + field->displayText() + "\"";
  }
  if (!fields.empty()) text << "fields:" << fields << '\n';
  std::string tree;
  printTree(*window, 0, tabBar, full, tree);
  text << tree;
  const auto alerts = ui::AlertView::visibleAlerts();
  for (std::size_t i = 0; i < alerts.size(); ++i) {
    const auto& alert = alerts[i];
    text << "[alert " << i + 1 << " of " << alerts.size() << "] \"" << alert->title() << '"';
    if (!alert->message().empty()) text << " \"" << shown(alert->message(), full) << '"';
    for (int f = 0; auto field = alert->textFieldAtIndex(f); ++f) {
      text << " field " << f << (field->isSecureTextEntry() ? " (secure)" : "") << "=\""
           << field->displayText() << '"';
    }
    text << " buttons:";
    for (const auto& title : alert->buttonTitles()) text << " [" << title << ']';
    text << '\n';
  }
  text << renderSheets();
  text << renderServicePanels();
  return text.str();
}

void TextFrontEnd::printScreen() {
  out_ << renderScreen() << std::flush;
}

void TextFrontEnd::printWhenSettled() {
  busy_ = true;
  const double start = sys::RunLoop::main().now();
  actionStart_ = std::chrono::steady_clock::now();
  // As soon as the work the action posted has run.
  sys::RunLoop::main().post([this, start] { settle(start); });
}

void TextFrontEnd::settle(double start) {
  if (ui::Animations::running() > 0 && sys::RunLoop::main().now() - start < settleTime_) {
    sys::RunLoop::main().after(0.05, [this, start] { settle(start); });
    return;
  }
  if (answerWait_ > 0 && net::HttpClient::shared().openExchanges() > 0) {
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - actionStart_;
    if (waited.count() < answerWait_) {
      // Real time: the answers come over the wire whatever the loop's clock.
      // An answer may start animations again; they are waited for as above.
      // A real-time timer outlives a loop reset: it checks the front end is
      // still there.
      std::weak_ptr<int> life = life_;
      sys::RunLoop::main().afterRealTime(0.02, [this, life] {
        if (life.lock()) settle(sys::RunLoop::main().now());
      });
      return;
    }
  }
  const std::string screen = renderScreen(false);
  // What the phone opens outside the app (the store, the dialler) leaves
  // the screen as it was: say what it opened.
  const auto& opened = ui::Application::shared().openedURLs();
  const bool openedOutside = opened.size() > openedBefore_;
  for (std::size_t i = openedBefore_; i < opened.size(); ++i)
    out_ << "[opened outside the app] " << opened[i] << '\n';
  openedBefore_ = opened.size();
  if (!tapped_.empty() && screen == before_ && !openedOutside) {
    report("the tap on " + tapped_ + " changed nothing");
  } else {
    out_ << screen << std::flush;
  }
  tapped_.clear();
  reportMissingScreens();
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
  if (busy_ || quit_ || !queue_.empty()) return;
  if (ended_) {
    finishQuit();
  } else if (onIdle_) {
    onIdle_();
  }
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
  // Named references rather than a structured binding: the lambdas below
  // capture them, which the clang of the sanitizer and fuzz builds refuses.
  const auto commandAndRest = splitWord(line);
  const std::string& command = commandAndRest.first;
  const std::string& rest = commandAndRest.second;
  // Typing echoes itself, with a secure field's text masked.
  if (echo_ && command != "type") out_ << "> " << line << '\n';

  // A JSON argument is the rest of the line as it stands; every other
  // argument follows the one quoting rule.
  const bool json = command == "push" || command == "open";
  std::vector<std::string> args;
  if (!json) {
    std::string error;
    auto split = words(rest, &error);
    if (!split) {
      if (echo_ && command == "type") out_ << "> " << line << '\n';
      report(error);
      return true;
    }
    args = std::move(*split);
  }
  auto arity = [&](std::size_t least, std::size_t most, const char* usage) {
    if (args.size() >= least && args.size() <= most) return true;
    if (echo_ && command == "type") out_ << "> " << line << '\n';
    report(std::string(args.size() < least ? "missing argument" : "too many arguments") + ": " +
           usage + " (quote a text with blanks: \"...\")");
    return false;
  };
  auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };

  if (command == "quit" || command == "exit") {
    if (!arity(0, 0, command.c_str())) return true;
    finishQuit();
    return false;
  }
  if (command == "help") {
    out_ << helpText() << std::flush;
    return true;
  }
  if (command == "show") {
    if (!arity(0, 1, "show [--full]")) return true;
    if (!args.empty() && args[0] != "--full") {
      report("show takes only --full");
      return true;
    }
    out_ << renderScreen(!args.empty()) << std::flush;
    return true;
  }
  if (command == "wait") {
    if (!arity(1, 1, "wait SECONDS")) return true;
    const std::string& text = args[0];
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || seconds < 0 || seconds > 3600) {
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

  if (!json && runServices(command, args.size() == 1 ? args[0] : trim(rest))) return !busy_;

  struct Action {
    const char* name;
    std::size_t least, most;
    const char* usage;
  };
  static const std::vector<Action> actions = {{"tap", 0, 1, "tap TEXT"},
                                              {"touch", 0, 2, "touch X Y"},
                                              {"type", 2, 2, "type FIELD TEXT"},
                                              {"back", 0, 0, "back"},
                                              {"tab", 1, 1, "tab N"},
                                              {"swipe", 1, 1, "swipe DIRECTION"},
                                              {"open", 0, 0, "open CLASS [JSON]"},
                                              {"alert", 1, 1, "alert BUTTON"},
                                              {"push", 0, 0, "push JSON"},
                                              {"pick", 1, 1, "pick N"},
                                              {"cancel", 0, 0, "cancel"},
                                              {"sheet", 1, 1, "sheet BUTTON"},
                                              {"background", 0, 0, "background"},
                                              {"foreground", 0, 0, "foreground"}};
  auto action = std::find_if(actions.begin(), actions.end(),
                             [&](const Action& a) { return command == a.name; });
  if (action == actions.end()) {
    report("unknown command \"" + command + "\"; type help for the list");
    return true;
  }
  if (!json && !arity(action->least, action->most, action->usage)) return true;
  const bool alertAnswer = command == "alert" || command == "type";
  const bool needsScreen =
      !alertAnswer && command != "push" && command != "background" && command != "foreground";
  if (needsScreen && !ui::AlertView::visibleAlerts().empty()) {
    report("an alert is open: answer it with alert BUTTON");
    return true;
  }

  // Each action is one loop turn, as a touch would be.
  before_ = renderScreen(false);
  tapped_.clear();
  openedBefore_ = ui::Application::shared().openedURLs().size();
  ScreenRegistry::takeMissing();
  sys::RunLoop::main().turn([&] {
    if (command == "tap") {
      tap(arg(0));
    } else if (command == "touch") {
      touch(arg(0), arg(1));
    } else if (command == "type") {
      type(arg(0), arg(1));
    } else if (command == "back") {
      back();
    } else if (command == "tab") {
      tab(arg(0));
    } else if (command == "swipe") {
      swipe(arg(0));
    } else if (command == "alert") {
      answerAlert(arg(0));
    } else if (command == "push") {
      push(rest);
    } else if (command == "open") {
      open(rest);
    } else if (command == "pick" || command == "cancel") {
      imagePicker(command, arg(0));
    } else if (command == "sheet") {
      answerSheet(arg(0));
    } else if (command == "background") {
      ui::Application::shared().enterBackground();
      acted_ = true;
    } else if (command == "foreground") {
      ui::Application::shared().enterForeground();
      acted_ = true;
    }
  });
  const bool acted = acted_;
  acted_ = false;
  if (!acted) {
    reportMissingScreens();
    return true;
  }
  printWhenSettled();
  return false;
}

void TextFrontEnd::reportMissingScreens() {
  for (const auto& className : ScreenRegistry::takeMissing()) {
    report("[not built] the screen " + className + " is not registered");
  }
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
  ui::Finger finger(window);
  std::string why;
  // The topmost match that a finger reaches and that reacts to it.
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    if (!textMatches(**it, text)) continue;
    if (!finger.landing(*it)) {
      if (why.empty()) why = finger.why();
      continue;
    }
    if (!ui::Finger::reacts(**it)) {
      if (why.empty()) why = "nothing there reacts to a tap";
      continue;
    }
    if (!finger.tap(*it)) {
      report("\"" + text + "\" did not take the tap: " + finger.why());
      return;
    }
    acted_ = true;
    tapped_ = "\"" + text + "\"";
    return;
  }
  report(why.empty() ? "nothing showing \"" + text + "\" to tap"
                     : "\"" + text + "\" is on the screen but cannot be tapped there: " + why);
}

void TextFrontEnd::touch(const std::string& x, const std::string& y) {
  auto window = currentWindow();
  char* endX = nullptr;
  char* endY = nullptr;
  const double px = std::strtod(x.c_str(), &endX);
  const double py = std::strtod(y.c_str(), &endY);
  if (x.empty() || y.empty() || *endX != '\0' || *endY != '\0' || !window) {
    report("touch needs a point: X Y in the showing screen, as its frames show them");
    return;
  }
  // The point is in the showing screen's view, whose frames the tree prints.
  ui::Point where{px, py};
  const auto top = window->topViewController();
  const auto navigation = showingNavigation(top);
  const auto screen = navigation ? navigation->topViewController() : top;
  if (screen && screen->isViewLoaded()) {
    const ui::Point origin = screen->view()->frameInWindow().origin;
    where = ui::Point{origin.x + px, origin.y + py};
  }
  const auto hit = window->hitTest(where);
  if (!hit || !ui::Finger::reacts(*hit)) {
    report("nothing at " + x + " " + y + " takes taps");
    return;
  }
  ui::Finger finger(window);
  if (!finger.tapPoint(where)) {
    report("the point " + x + " " + y + " did not take the tap: " + finger.why());
    return;
  }
  acted_ = true;
  tapped_ = "the point " + x + " " + y;
}

void TextFrontEnd::type(const std::string& fieldName, const std::string& text) {
  auto window = currentWindow();
  if (fieldName.empty() || !window) {
    report("type needs a field and a text");
    return;
  }
  ui::Finger finger(window);
  if (auto alerts = ui::AlertView::visibleAlerts(); !alerts.empty()) {
    typeIntoAlert(*alerts.back(), fieldName, text);
    return;
  }
  // A finger on the input, then what it holds cleared and the text typed key
  // by key, so that the input's checks see every key.
  auto typeInto = [&](const auto& input, bool secure) {
    echoTyping(fieldName, text, secure);
    if (!input->isEditing() && (!finger.tap(input) || !input->isEditing())) {
      report("the field \"" + fieldName + "\" does not take input" +
             (finger.why().empty() ? "" : ": " + finger.why()));
      return;
    }
    if (!finger.clear(input) || !finger.typeKeys(input, text)) {
      report("the field \"" + fieldName + "\" refused some keys");
    }
    acted_ = true;
  };
  const auto views = visibleViews(*window);
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    auto field = std::dynamic_pointer_cast<ui::TextField>(*it);
    if (!field || (haldren::fieldName(*field) != fieldName && field->text() != fieldName)) continue;
    if (!finger.landing(field)) continue;
    typeInto(field, field->isSecureTextEntry());
    return;
  }
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    auto input = std::dynamic_pointer_cast<ui::TextView>(*it);
    if (!input || !input->isEditable() ||
        (input->text() != fieldName && placeholderOver(*input) != fieldName))
      continue;
    if (!finger.landing(input)) continue;
    typeInto(input, false);
    return;
  }
  echoTyping(fieldName, text, false);
  report("no field \"" + fieldName + "\" on the screen");
}

void TextFrontEnd::typeIntoAlert(ui::AlertView& alert, const std::string& fieldName,
                                 const std::string& text) {
  // The alert's fields by number (0, 1) or by placeholder.
  int index = -1;
  for (int i = 0; alert.textFieldAtIndex(i); ++i) {
    auto field = alert.textFieldAtIndex(i);
    if (fieldName == std::to_string(i) || field->placeholder() == fieldName) {
      index = i;
      break;
    }
  }
  auto field = index >= 0 ? alert.textFieldAtIndex(index) : nullptr;
  echoTyping(fieldName, text, field && field->isSecureTextEntry());
  if (!field) {
    report(alert.textFieldAtIndex(0)
               ? "the alert has no field \"" + fieldName + "\" (0, 1 or a placeholder)"
               : "the open alert takes no text");
    return;
  }
  ui::Finger finger;
  if (!finger.clear(field) && !field->text().empty()) {
    report("the alert's field refused the backspaces");
    return;
  }
  if (!finger.typeIntoAlert(index, text)) {
    report(finger.why());
    return;
  }
  acted_ = true;
}

void TextFrontEnd::echoTyping(const std::string& fieldName, const std::string& text, bool secure) {
  if (!echo_) return;
  std::string masked;
  if (secure) {
    for (std::size_t i = 0; i < ui::characters(text).size(); ++i) masked += "•";
  }
  out_ << "> type " << quoted(fieldName) << ' ' << (secure ? masked : quoted(text)) << '\n';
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
  ui::Finger finger(window);
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(*it);
    if (!scroll || scroll->isPagingEnabled() || !scroll->isScrollEnabled()) continue;
    // A list on a page scrolled out of sight (the other page of a two-page
    // screen) is in the tree but out of a finger's reach.
    if (!finger.landing(scroll)) continue;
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
  ui::Finger finger(window);
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(*it);
    if (!scroll || !scroll->isPagingEnabled() || !scroll->isScrollEnabled()) continue;
    if (!finger.landing(scroll)) continue;  // out of sight, as for swipe up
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
  if (ui::AlertView::visibleAlerts().empty()) {
    report("no alert is open");
    return;
  }
  ui::Finger finger;
  if (!finger.answerAlert(title)) {
    report(finger.why());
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
    // A registered screen may refuse to open without what its opener sets.
    report(ScreenRegistry::isRegistered(className)
               ? "\"" + className + "\" does not open with these properties"
               : "no screen is registered as \"" + className + "\"");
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

// --- the image picker ---------------------------------------------------------------
// Pictures are picked by their number in the picker's list, as a finger
// would tap the row; the picker's cancel button likewise.
void TextFrontEnd::imagePicker(const std::string& command, const std::string& args) {
  auto window = currentWindow();
  std::shared_ptr<ui::ImagePickerController> picker;
  if (window)
    for (auto& shown : window->presentedChain())
      if (auto p = std::dynamic_pointer_cast<ui::ImagePickerController>(shown)) picker = p;
  if (!picker) {
    report("no image picker is open");
    return;
  }
  if (command == "cancel") {
    picker->cancel();
    acted_ = true;
    return;
  }
  char* end = nullptr;
  const long number = std::strtol(args.c_str(), &end, 10);
  if (args.empty() || *end != '\0' || !picker->pick(static_cast<int>(number))) {
    report("pick needs a picture number from 1 to " + std::to_string(picker->items().size()));
    return;
  }
  acted_ = true;
}

// --- action sheets ------------------------------------------------------------------
// An open action sheet prints as one line and is answered by a button title.
std::string TextFrontEnd::renderSheets() {
  std::ostringstream text;
  for (const auto& sheet : ui::ActionSheet::visibleSheets()) {
    text << "[sheet] \"" << sheet->title() << "\" buttons:";
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
      text << " [" << sheet->buttonTitleAtIndex(i) << ']';
    text << '\n';
  }
  return text.str();
}

void TextFrontEnd::answerSheet(const std::string& title) {
  const auto sheets = ui::ActionSheet::visibleSheets();
  if (sheets.empty()) {
    report("no action sheet is open");
    return;
  }
  if (!sheets.back()->tapButton(title)) {
    report("the action sheet has no button \"" + title + "\"");
    return;
  }
  acted_ = true;
}

}  // namespace haldren
