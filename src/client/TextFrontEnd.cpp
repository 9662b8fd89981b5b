#include "client/TextFrontEnd.h"

#include <algorithm>
#include <sstream>

#include "client/ArgumentRule.h"
#include "client/ScreenPrintout.h"
#include "client/Verb.h"
#include "client/ViewLookup.h"
#include "platform/foundation/Activity.h"
#include "platform/foundation/Contract.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/alerts/ProgressHUD.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/Animation.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren {

TextFrontEnd::TextFrontEnd(std::ostream& out) : out_(out) {}

std::string TextFrontEnd::helpText() {
  return "commands:\n" + verbsHelp() +
         "quoting: blanks separate arguments; double quotes group (\"请输入 密码\"); a\n"
         "backslash takes the next character as it is (\\\" or \\\\). An open quote or an\n"
         "extra argument is an error. A JSON argument is the rest of the line as it stands.\n";
}

std::vector<std::string> TextFrontEnd::verbNames() {
  std::vector<std::string> names;
  for (const auto& verb : verbs())
    if (!verb.help.empty()) names.push_back(verb.name);
  return names;
}

std::vector<std::string> TextFrontEnd::completions(const std::string& before) {
  std::string error;
  auto typed = words(before, &error);
  const bool firstArgument = typed && typed->size() == 1 && !before.empty() &&
                             (before.back() == ' ' || before.back() == '\t');
  const Verb* verb = firstArgument ? findVerb(typed->front()) : nullptr;
  if (!verb || !verb->words) return {};
  std::vector<std::string> out;
  for (const auto& word : verb->words()) {
    const std::string entry = quoted(word);
    if (!word.empty() && std::find(out.begin(), out.end(), entry) == out.end())
      out.push_back(entry);
  }
  return out;
}

std::string TextFrontEnd::renderScreen(bool full, bool tree) {
  return haldren::renderScreen(full, tree);
}

void TextFrontEnd::printScreen() {
  out_ << renderScreen() << std::flush;
}

void TextFrontEnd::printWhenSettled() {
  busy_ = true;
  const double start = sys::RunLoop::main().now();
  actionStart_ = std::chrono::steady_clock::now();
  // As soon as the work the action posted has run. The check is the front
  // end's own, not the action's work (which it would then wait for).
  sys::Activity::Scope outside(nullptr);
  sys::RunLoop::main().post([this, start] { settle(start); });
}

void TextFrontEnd::settle(double start) {
  // The front end's own timers belong to no action (a verb that ends later
  // may print from inside its action's work).
  sys::Activity::Scope outside(nullptr);
  auto& loop = sys::RunLoop::main();
  // What the action set to finish a moment later (a list scrolled into
  // place once it shows) lands before the print, as animations do.
  const auto followUp = action_ ? loop.nextTimerOf(*action_) : std::nullopt;
  const bool finishing =
      ui::Animations::running() > 0 || (followUp && *followUp <= start + kFollowUpTime);
  if (finishing && loop.now() - start < settleTime_) {
    loop.after(0.05, [this, start] { settle(start); });
    return;
  }
  // Only the answers the action asked for (and the requests those led to):
  // an exchange another action or a timer started is not waited for.
  if (answerWait_ > 0 && action_ && action_->outstanding() > 0) {
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - actionStart_;
    if (waited.count() < answerWait_) {
      // Real time: the answers come over the wire whatever the loop's clock.
      // An answer may start animations again; they are waited for as above.
      // A real-time timer outlives a loop reset: it checks the front end is
      // still there.
      sys::RunLoop::main().afterRealTime(0.02, ui::whileAlive(life_, ui::checkOnly, [this] {
                                           settle(sys::RunLoop::main().now());
                                         }));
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
    reportMiss("the tap on " + tapped_ + " changed nothing");
  } else {
    out_ << screen << std::flush;
  }
  tapped_.clear();
  reportMissingScreens();
  busy_ = false;
  // The next line runs in its own loop turn.
  sys::RunLoop::main().post([this] { pump(); });
}

namespace {

// Whether `view` or a view inside it is a notice that will hide itself.
bool showsPassingNotice(const ui::View& view) {
  if (view.isHidden()) return false;
  if (auto* hud = dynamic_cast<const ui::ProgressHUD*>(&view); hud && hud->hidesLater()) {
    return true;
  }
  for (const auto& sub : view.subviews()) {
    if (showsPassingNotice(*sub)) return true;
  }
  return false;
}

}  // namespace

bool TextFrontEnd::holdForNotice() {
  if (noticeWait_ <= 0) return false;
  auto& loop = sys::RunLoop::main();
  auto window = currentWindow();
  if (!window || !showsPassingNotice(*window)) {
    noticeSince_.reset();
    return false;
  }
  if (!noticeSince_) noticeSince_ = loop.now();
  // Notices shown one after another do not hold the queue for ever.
  if (loop.now() - *noticeSince_ >= noticeWait_) return false;
  busy_ = true;
  sys::Activity::Scope outside(nullptr);
  loop.after(0.05, ui::whileAlive(life_, ui::checkOnly, [this] {
               busy_ = false;
               pump();
             }));
  return true;
}

void TextFrontEnd::act(const std::function<void()>& work) {
  runningNumber_ = 0;
  runningCommand_.clear();
  runningMissed_ = false;
  action_ = std::make_shared<sys::Activity>();
  {
    sys::Activity::Scope scope(action_);
    sys::RunLoop::main().turn(work);
  }
  printWhenSettled();
}

void TextFrontEnd::enqueue(const std::string& line) {
  HALDREN_EXPECT_MAIN_LOOP();
  queue_.emplace_back(++received_, line);
  pump();
}

void TextFrontEnd::endOfInput() {
  ended_ = true;
  pump();
}

void TextFrontEnd::pump() {
  while (!busy_ && !quit_ && !queue_.empty()) {
    if (holdForNotice()) return;
    auto [number, line] = std::move(queue_.front());
    queue_.pop_front();
    runningNumber_ = number;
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

void TextFrontEnd::missed(const std::string& message) {
  if (runningMissed_) return;
  runningMissed_ = true;
  ++missCount_;
  if (!firstMiss_) firstMiss_ = Miss{runningNumber_, runningCommand_, message};
}

void TextFrontEnd::reportMiss(const std::string& message) {
  report(message);
  missed(message);
}

bool TextFrontEnd::execute(const std::string& rawLine) {
  const std::string line = trim(rawLine);
  if (line.empty() || line.front() == '#') return true;
  auto [command, rest] = splitWord(line);
  runningCommand_ = command;
  runningMissed_ = false;
  const Verb* verb = findVerb(command);
  // Typing echoes itself, with a secure field's text masked; when it stops
  // before it runs, the line is echoed as it came.
  const bool echoesItself = verb && verb->echoesItself;
  if (echo_ && !echoesItself) out_ << "> " << line << '\n';
  auto refuse = [&](const std::string& message) {
    if (echo_ && echoesItself) out_ << "> " << line << '\n';
    reportMiss(message);
    return true;
  };
  if (!verb) return refuse("unknown command \"" + command + "\"; type help for the list");

  // A JSON argument is the rest of the line as it stands; every other
  // argument follows the one quoting rule.
  std::vector<std::string> args;
  if (!verb->restOfLine) {
    std::string error;
    auto split = words(rest, &error);
    if (!split) return refuse(error);
    args = std::move(*split);
    if (args.size() < verb->least || args.size() > verb->most) {
      return refuse(
          std::string(args.size() < verb->least ? "missing argument" : "too many arguments") +
          ": " + verb->usage + " (quote a text with blanks: \"...\")");
    }
  }
  if (!verb->overAlert && !ui::AlertView::visibleAlerts().empty()) {
    return refuse("an alert is open: answer it with alert BUTTON");
  }

  // Each action is one loop turn, as a touch would be.
  before_ = renderScreen(false);
  tapped_.clear();
  openedBefore_ = ui::Application::shared().openedURLs().size();
  ScreenRegistry::takeMissing();
  VerbCall call(std::move(args), rest, out_, echo_);
  call.setAnswerWait(answerWait_);
  call.setFinisher([this] { return finisher(); });
  // The action's own activity: the answers it asks for are those printed
  // with it.
  action_ = std::make_shared<sys::Activity>();
  {
    sys::Activity::Scope scope(action_);
    sys::RunLoop::main().turn([&] { verb->run(call); });
  }
  if (call.missed()) missed(call.missMessage());
  if (call.quits()) {
    finishQuit();
    return false;
  }
  if (call.endsLater()) {
    // The verb's answer comes in a later turn: its finish goes on.
    busy_ = true;
    return false;
  }
  if (call.heldFor() >= 0) {
    // What the client does meanwhile is nobody's action.
    action_.reset();
    busy_ = true;
    sys::RunLoop::main().after(call.heldFor(), [this] {
      busy_ = false;
      printWhenSettled();
    });
    return false;
  }
  if (!call.hasActed()) {
    reportMissingScreens();
    return true;
  }
  tapped_ = call.tappedText();
  printWhenSettled();
  return false;
}

VerbCall::Finish TextFrontEnd::finisher() {
  return ui::whileAlive(life_, ui::checkOnly, [this](const VerbCall::Then& then) {
    VerbCall call({}, {}, out_, false);
    then(call);
    if (call.missed()) missed(call.missMessage());
    if (call.hasActed()) {
      tapped_ = call.tappedText();
      printWhenSettled();
      return;
    }
    busy_ = false;
    sys::RunLoop::main().post(ui::whileAlive(life_, ui::checkOnly, [this] { pump(); }));
  });
}

void TextFrontEnd::reportMissingScreens() {
  for (const auto& className : ScreenRegistry::takeMissing()) {
    reportMiss("[not built] the screen " + className + " is not registered");
  }
}

}  // namespace haldren
