/*
 * Builds the one verb table from its families, looks verbs up by name, lays out the help, and
 * finds the view a verb names. The table is built on first use, with the families in a fixed order
 * that is also the order of the help. namedView first takes a #N or "in ROW" choice from after the
 * first argument. It then finds the visible views with that text that a finger reaches, and picks
 * one; each failure is said as a miss through the call.
 */
#include <algorithm>

#include "client/ArgumentRule.h"
#include "client/Verb.h"
#include "client/ViewLookup.h"
#include "platform/ui/driver/Finger.h"
#include "platform/ui/views/Responder.h"

namespace haldren {

std::shared_ptr<ui::Window> VerbCall::window() const {
  return currentWindow();
}

ui::ViewPtr namedView(VerbCall& call, std::vector<std::string>& args, const std::string& verb) {
  std::string error;
  // The choice is taken first, so "tap OK #2" leaves args as {"OK"} before args[0] is read as the
  // text.
  const auto choice = takeChoice(args, 1, &error);
  if (!choice) {
    call.miss(error);
    return nullptr;
  }
  auto window = call.window();
  const std::string text = args.empty() ? std::string() : args[0];
  if (text.empty() || !window) {
    call.miss(verb + " needs the text of what it touches");
    return nullptr;
  }
  if (text == "*") {
    // The field that has the keyboard (a field with no text to name it by).
    auto focused = std::dynamic_pointer_cast<ui::View>(ui::Responder::currentFirstResponder());
    if (!focused) call.miss("no field has the keyboard: type * TEXT (or tap the field) first");
    return focused;
  }
  ui::Finger finger(window);
  std::string why;
  // For press, a view also counts when the view acting for it has an enabled recogniser; for a
  // tap, the view itself must react.
  const auto matches = reachableNamed(*window, finger, text, &why, verb == "press");
  if (matches.empty()) {
    // why is set only when some view with the text could not be reached, so an empty why means
    // none showed it.
    call.miss(why.empty() ? "nothing showing \"" + text + "\" on the screen"
                          : "\"" + text + "\" is on the screen but out of reach: " + why);
    return nullptr;
  }
  std::string message;
  auto chosen = chooseView(matches, *choice, verb, text, &message);
  if (!chosen) call.miss(message);
  return chosen;
}

const std::vector<Verb>& verbs() {
  static const std::vector<Verb> table = [] {
    std::vector<Verb> all;
    for (auto family : {fingerVerbs, gestureVerbs, appVerbs, panelVerbs, serviceVerbs, deviceVerbs,
                        imVerbs, sessionVerbs}) {
      auto verbs = family();
      std::move(verbs.begin(), verbs.end(), std::back_inserter(all));
    }
    return all;
  }();
  return table;
}

const Verb* findVerb(const std::string& name) {
  const auto& table = verbs();
  auto found =
      std::find_if(table.begin(), table.end(), [&](const Verb& verb) { return verb.name == name; });
  // Points into the static table; with duplicate names, the first entry in table order is found.
  return found == table.end() ? nullptr : &*found;
}

namespace {

// Keeps empty pieces: "a\n" gives {"a", ""} and "" gives {""}, so the result is never empty.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

}  // namespace

std::string verbsHelp() {
  constexpr std::size_t kColumn = 20;
  std::string out;
  for (const auto& verb : verbs()) {
    for (const auto& line : verb.help) {
      const auto usage = lines(line.usage);
      const auto text = lines(line.text);
      // Every usage line but the last stands alone; the last shares its line with the first line
      // of text.
      for (std::size_t i = 0; i + 1 < usage.size(); ++i) out += "  " + usage[i] + "\n";
      const std::string& last = usage.back();
      out += "  " + last;
      // Pads by bytes: "tap TEXT" (8) gets 12 spaces so its text starts at column 20 after the
      // two-space indent; a usage of 20 or more gets two spaces.
      out += last.size() < kColumn ? std::string(kColumn - last.size(), ' ') : std::string("  ");
      out += text.front() + "\n";
      for (std::size_t i = 1; i < text.size(); ++i)
        out += std::string(kColumn + 2, ' ') + text[i] + "\n";
    }
  }
  return out;
}

}  // namespace haldren
