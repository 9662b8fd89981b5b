#pragma once
// The client's text front end: reads one command per line, plays it on the
// screen the way a finger would, and prints the window after each action.
//
//   tap TEXT           taps the visible button, row or view showing TEXT (a
//                      button with only a picture: the picture's name)
//   type FIELD TEXT    types TEXT into the field whose placeholder or text is
//                      FIELD (quote either with "..." when it holds blanks)
//   back               the back button of the showing navigation stack
//   tab N              tab N of the tab shell (0 is the first)
//   swipe left|right   pages the showing paging view
//   alert BUTTON       answers the open alert
//   push JSON          a remote notification with this payload
//   sms send|cancel|fail  answers the open SMS composer
//   sheet BUTTON       answers the open action sheet
//   pick N, cancel     picture N (1 is the first) of the open image picker, or
//                      its cancel button
//   background, foreground
//   wait SECONDS       lets the client run, then prints
//
// After an action the window is printed once animations have landed and,
// when the app sets an answer wait, once the server has answered.
//   show, help, quit
//
// An unknown command, or a tap on something that is not there, prints a
// message and changes nothing. Lines are queued and run one at a time on
// the main loop; `wait` holds the queue on the loop's clock. Blank lines and
// lines starting with '#' are skipped.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace haldren {

class TextFrontEnd {
 public:
  explicit TextFrontEnd(std::ostream& out);

  // Echo each command before its output (scripts and piped input).
  void setEcho(bool echo) { echo_ = echo; }
  // After an action, wait up to this many seconds of loop time for running
  // animations to land before printing (0: print at once).
  void setSettleTime(double seconds) { settleTime_ = seconds; }
  // After an action, also wait up to this many real seconds for the server's
  // answers the action asked for (and the requests they lead to), so that
  // what an answer changes is printed with the action (0: do not wait).
  void setAnswerWait(double seconds) { answerWait_ = seconds; }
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
  // Prints the window now (the start-up's first screen).
  void printScreen();
  // Prints the window once the screen has settled.
  void printWhenSettled();

  bool isIdle() const { return !busy_ && queue_.empty(); }
  bool hasQuit() const { return quit_; }

  static std::string helpText();

  // The window as the front end prints it (`full`: long texts whole).
  static std::string renderScreen(bool full = false);

 private:
  void pump();
  // Prints once no animation runs (or the settle time has passed).
  void settle(double start);
  // Runs one command; returns true when the queue may go on at once (false
  // while a wait or a settle holds it).
  bool execute(const std::string& line);
  void finishQuit();
  void report(const std::string& message);

  void tap(const std::string& text);
  // A tap at a point of the showing screen: the control, row or tap gesture
  // under it.
  void touch(const std::string& x, const std::string& y);
  void type(const std::string& fieldName, const std::string& text);
  void typeIntoAlert(ui::AlertView& alert, const std::string& fieldName, const std::string& text);
  // The echo of a type command, its text masked for a secure field.
  void echoTyping(const std::string& fieldName, const std::string& text, bool secure);
  // Says which screens an action asked for that are not registered.
  void reportMissingScreens();
  void back();
  void tab(const std::string& arg);
  void swipe(const std::string& arg);
  void swipeVertically(bool up);
  void answerAlert(const std::string& title);
  void push(const std::string& json);
  // A screen made by class name through the screen registry, pushed onto the
  // showing navigation stack.
  void open(const std::string& args);
  // The phone services' own commands (sms ...); false when `command` is not one.
  bool runServices(const std::string& command, const std::string& args);
  // "pick N" and "cancel" on the open image picker.
  void imagePicker(const std::string& command, const std::string& args);
  // "sheet BUTTON" on the open action sheet, and the sheets as printed.
  void answerSheet(const std::string& title);
  static std::string renderSheets();

  std::ostream& out_;
  std::deque<std::string> queue_;
  bool busy_ = false;
  bool echo_ = false;
  bool ended_ = false;
  bool quit_ = false;
  bool acted_ = false;            // the running action changed something
  std::string tapped_;            // the text of the running tap
  std::string before_;            // the screen before the running action
  std::size_t openedBefore_ = 0;  // addresses opened outside the app before it
  double settleTime_ = 1.2;
  double answerWait_ = 0;
  std::chrono::steady_clock::time_point actionStart_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // for timers that outlive a reset
  std::function<void()> onQuit_;
  std::function<void()> onIdle_;
};

}  // namespace haldren
