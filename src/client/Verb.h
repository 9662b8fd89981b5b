#pragma once
// The verbs of the text front end: the words a member types, the arguments
// each takes and what it does. Every verb is one entry of one table
// (verbs()); each family of verbs keeps its entries in a file of its own
// (FingerVerbs.cpp, AppVerbs.cpp, ...), so adding a verb is adding an entry
// there.
//
// The front end parses a line, finds its verb, checks the number of
// arguments and runs the verb in one loop turn, as a touch would be. The verb
// says through its VerbCall what happened: it changed the screen (the front
// end prints it once it has settled), it tapped something (the front end
// says so when the tap changed nothing), it holds the queue for a while, or
// why it could not act (a miss).
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/views/Window.h"

namespace haldren {

class VerbCall {
 public:
  VerbCall(std::vector<std::string> args, std::string rest, std::ostream& out, bool echo)
      : args_(std::move(args)), rest_(std::move(rest)), out_(out), echo_(echo) {}

  // The arguments by the one quoting rule (empty for a verb that takes the
  // rest of the line).
  const std::vector<std::string>& args() const { return args_; }
  // Argument `i`, empty when there is none.
  std::string arg(std::size_t i) const { return i < args_.size() ? args_[i] : std::string(); }
  // The line after the verb as it stands (a JSON argument).
  const std::string& rest() const { return rest_; }
  // The window the member sees.
  std::shared_ptr<ui::Window> window() const;

  // Whether the front end echoes commands (scripts and piped input).
  bool echo() const { return echo_; }
  // How long, in real seconds from the verb's start, the front end waits for
  // the answers of an action before it prints (TextFrontEnd::setAnswerWait:
  // as long as they take in a replay, five seconds at a terminal; 0 when it
  // does not wait): what a verb waits for besides answers it bounds so too.
  double answerWait() const { return answerWait_; }
  void setAnswerWait(double seconds) { answerWait_ = seconds; }
  std::ostream& out() { return out_; }
  // One line for the member about what happened beside the screen.
  void say(const std::string& message) { out_ << message << '\n' << std::flush; }
  // One line for the member on why the verb could not act. A replayed script
  // ends with a failure status when any of its commands missed.
  void miss(const std::string& message) {
    say(message);
    if (!missed_) missMessage_ = message;
    missed_ = true;
  }
  // Takes on the miss of a verb run on this one's behalf.
  void carryMiss(const VerbCall& inner) {
    if (!inner.missed_ || missed_) return;
    missed_ = true;
    missMessage_ = inner.missMessage_;
  }

  // Something changed: the screen is printed once it has settled.
  void acted() { acted_ = true; }
  // A tap on `what` ("\"确定\"", "the point 10 20"): when the screen comes
  // out unchanged the front end says the tap changed nothing.
  void tapped(std::string what) {
    acted_ = true;
    tapped_ = std::move(what);
  }
  // Holds the queue for `seconds` on the loop's clock, then prints.
  void hold(double seconds) { hold_ = seconds; }
  void quit() { quit_ = true; }

  // The verb ends when an answer it waits for has come (an HTTP completion,
  // always in a later loop turn): the queue waits until the returned function
  // runs, once, with what the verb then does. That gets a call of its own to
  // say and act through; the screen is printed after it when it acted.
  using Then = std::function<void(VerbCall&)>;
  using Finish = std::function<void(const Then&)>;
  Finish later() {
    later_ = true;
    return finisher_ ? finisher_() : Finish([](const Then&) {});
  }
  // Set by the front end: makes the function later() returns.
  void setFinisher(std::function<Finish()> finisher) { finisher_ = std::move(finisher); }

  bool hasActed() const { return acted_; }
  bool missed() const { return missed_; }
  // What the first miss said.
  const std::string& missMessage() const { return missMessage_; }
  const std::string& tappedText() const { return tapped_; }
  double heldFor() const { return hold_; }
  bool quits() const { return quit_; }
  bool endsLater() const { return later_; }

 private:
  std::vector<std::string> args_;
  std::string rest_;
  std::ostream& out_;
  bool echo_;
  double answerWait_ = 0;
  bool acted_ = false;
  bool missed_ = false;
  std::string missMessage_;
  std::string tapped_;
  double hold_ = -1;
  bool quit_ = false;
  bool later_ = false;
  std::function<Finish()> finisher_;
};

// One line of the help: the verb as typed, and what it does (more lines
// after a '\n' are indented under the first).
struct HelpLine {
  std::string usage;
  std::string text;
};

inline constexpr std::size_t kAnyNumber = std::numeric_limits<std::size_t>::max();

struct Verb {
  std::string name = {};
  // Arguments by the quoting rule: fewer or more is refused with the usage.
  std::size_t least = 0;
  std::size_t most = 0;
  std::string usage = {};
  std::vector<HelpLine> help = {};
  // Takes the rest of the line as it stands (JSON) instead of arguments.
  bool restOfLine = false;
  // Runs while an alert is open; other verbs are refused then, as the alert
  // is modal.
  bool overAlert = false;
  // Echoes its own line (typing masks a secure field's text).
  bool echoesItself = false;
  std::function<void(VerbCall&)> run = {};
  // The words its first argument may take now (what the screen shows), for
  // the tab key; none when not set.
  std::function<std::vector<std::string>()> words = {};
};

// The view a verb names with its first arguments, TEXT [#N | in ROW] (taken
// out of `args`): one a finger reaches and that reacts. Null when there is
// none, or several and no choice; the reason is said through `call`.
ui::ViewPtr namedView(VerbCall& call, std::vector<std::string>& args, const std::string& verb);

// The one table, in the order of the help.
const std::vector<Verb>& verbs();
// The verb named `name`; null when there is none.
const Verb* findVerb(const std::string& name);
// The help for every verb, one line each (and their continuations).
std::string verbsHelp();

// The families, each in its own file.
std::vector<Verb> fingerVerbs();   // tap, touch, type, back, tab, swipe, find, alert
std::vector<Verb> appVerbs();      // open, push, background, foreground
std::vector<Verb> gestureVerbs();  // press, drag, release, longpress, menu, doubletap, pinch, key
std::vector<Verb> panelVerbs();    // sheet, pick, cancel: the system's panels
std::vector<Verb> serviceVerbs();  // sms (the composer, the phone's inbox), share
std::vector<Verb> deviceVerbs();   // mic, proximity, pasteboard
std::vector<Verb> imVerbs();       // im: another member at the IM service
std::vector<Verb> sessionVerbs();  // wait, show, help, quit

}  // namespace haldren
