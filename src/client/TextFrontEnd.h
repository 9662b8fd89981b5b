#pragma once
// The client's text front end: reads one command per line, plays it on the
// screen the way a finger would, and prints the window after each action.
// The commands are the verbs of one table (client/Verb.h), a file per family
// of verbs; `help` lists them.
//
// After an action the window is printed once animations have landed, the
// action's own timers due within a moment have run and, when the app sets an
// answer wait, once the server has answered what the action asked. With a
// notice wait, the next command waits while a notice that hides itself
// shows.
//
// An unknown command, or a tap on something that is not there, prints a
// message and changes nothing: the command missed. The front end counts the
// misses and keeps the first, so that a replayed script can say whether it
// went through. Lines are queued and run one at a time on
// the main loop; `wait` holds the queue on the loop's clock. Blank lines and
// lines starting with '#' are skipped.
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/views/Object.h"

namespace sys {
class Activity;
}

namespace haldren {

class VerbCall;

class TextFrontEnd {
 public:
  explicit TextFrontEnd(std::ostream& out);

  // Echo each command before its output (scripts and piped input).
  void setEcho(bool echo) { echo_ = echo; }
  // After an action, wait up to this many seconds of loop time for running
  // animations to land, and for the timers the action set to run within
  // kFollowUpTime, before printing (0: print at once).
  void setSettleTime(double seconds) { settleTime_ = seconds; }
  static constexpr double kFollowUpTime = 0.5;
  // After an action, also wait up to this many real seconds for the server's
  // answers the action asked for (and the requests they lead to), so that
  // what an answer changes is printed with the action (0: do not wait).
  void setAnswerWait(double seconds) { answerWait_ = seconds; }
  // An answer wait that ends only when the answers have come: each request
  // ends at its own time-out, so the wait ends with the last of them.
  static constexpr double kUntilAnswered = std::numeric_limits<double>::infinity();
  // Hold the next command for up to this many seconds of loop time while a
  // notice that hides itself shows: it takes every touch until it goes, so a
  // member waits for it too (0: do not).
  void setNoticeWait(double seconds) { noticeWait_ = seconds; }
  // Called once on "quit" or at the end of the input, after the queue ran.
  void setOnQuit(std::function<void()> onQuit) { onQuit_ = std::move(onQuit); }
  // Called each time the queue has run and the front end waits for a line
  // (a terminal shows its prompt then).
  void setOnIdle(std::function<void()> onIdle) { onIdle_ = std::move(onIdle); }

  // The loop's pending work refers to the front end: drop it (or let it run)
  // before the front end goes.
  //
  // Main loop only. Queues one input line and runs what can run now.
  void enqueue(const std::string& line);
  // No more input: quit once the queue has run.
  void endOfInput();
  // Runs `work` as an action of the member's (the start-up), and prints the
  // window once it has settled and its answers have come.
  void act(const std::function<void()>& work);
  // Prints the window now.
  void printScreen();
  // Prints the window once the screen has settled.
  void printWhenSettled();

  bool isIdle() const { return !busy_ && queue_.empty(); }

  // A command that could not act: refused (unknown, wrong arguments, an
  // alert in the way), missed what it named, or a tap that changed nothing.
  struct Miss {
    std::size_t lineNumber = 0;  // of the input, counting every line from 1
    std::string command;         // its first word: the line may hold a password
    std::string message;
  };
  std::size_t missCount() const { return missCount_; }
  const std::optional<Miss>& firstMiss() const { return firstMiss_; }
  bool hasQuit() const { return quit_; }

  static std::string helpText();
  // The command words, for the tab key.
  static std::vector<std::string> verbNames();
  // What the tab key offers for the word after `before` (the line up to
  // it): for the first argument of a verb that names what the screen shows
  // (tap, type, alert, ...), those names, quoted when they hold blanks.
  static std::vector<std::string> completions(const std::string& before);

  // The window as the front end prints it (`full`: long texts whole;
  // `tree`: the whole visible view tree).
  static std::string renderScreen(bool full = false, bool tree = false);

 private:
  void pump();
  // Prints once no animation runs (or the settle time has passed).
  void settle(double start);
  // Whether the next command waits for a notice to go; if so the queue is
  // held and runs again a moment later.
  bool holdForNotice();
  // Runs one command; returns true when the queue may go on at once (false
  // while a wait or a settle holds it).
  bool execute(const std::string& line);
  void finishQuit();
  void report(const std::string& message);
  // Counts a miss of the running command (once, whatever else it says),
  // which said `message`.
  void missed(const std::string& message);
  // Says `message` and counts it as the running command's miss.
  void reportMiss(const std::string& message);
  // Says which screens an action asked for that are not registered.
  void reportMissingScreens();
  // Ends a verb whose answer came later (VerbCall::later()).
  std::function<void(const std::function<void(VerbCall&)>&)> finisher();

  std::ostream& out_;
  std::deque<std::pair<std::size_t, std::string>> queue_;  // line number, line
  std::size_t received_ = 0;                               // lines enqueued
  std::size_t runningNumber_ = 0;                          // the running line's
  bool runningMissed_ = false;                             // counted for the running line
  std::string runningCommand_;
  std::size_t missCount_ = 0;
  std::optional<Miss> firstMiss_;
  bool busy_ = false;
  bool echo_ = false;
  bool ended_ = false;
  bool quit_ = false;
  std::string tapped_;            // the text of the running tap
  std::string before_;            // the screen before the running action
  std::size_t openedBefore_ = 0;  // addresses opened outside the app before it
  double settleTime_ = 1.2;
  double answerWait_ = 0;
  double noticeWait_ = 0;
  std::optional<double> noticeSince_;  // loop time a notice began to hold the queue
  std::chrono::steady_clock::time_point actionStart_;
  std::shared_ptr<sys::Activity> action_;  // of the running action; null after a wait
  ui::Lifetime life_;                      // for timers that outlive a reset
  std::function<void()> onQuit_;
  std::function<void()> onIdle_;
};

}  // namespace haldren
