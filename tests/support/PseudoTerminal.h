#pragma once
// A program on the subordinate side of a new pseudo-terminal of 80 x 24, as a
// person at a terminal runs it: keys typed into it, its output read as it
// comes, its end seen. The program leads a session of its own, with the
// terminal as its controlling terminal.
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

namespace support {

class PseudoTerminal {
 public:
  // `arguments[0]` is the program's path; `environment` is all it gets.
  PseudoTerminal(std::vector<std::string> arguments, std::vector<std::string> environment);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  // What came since the last thing waited for.
  std::string recent() const { return output_.substr(mark_); }

  void type(const std::string& keys);
  // Reads until `text` comes after what was waited for last; the next wait
  // starts after it. False after `seconds` without it.
  bool waitFor(const std::string& text, double seconds = 30);
  // Reads until `done(what came since the last wait)` holds; the next wait
  // starts after everything read.
  bool waitUntil(const std::function<bool(const std::string&)>& done, double seconds = 30);
  // The program's end: its wait status, or -1 when it runs on.
  int waitForExit(double seconds = 30);
  // Closes this side of the terminal, as a terminal window closing does: the
  // system hangs the terminal up (SIGHUP to the session's leader and to the
  // group in its foreground). Nothing is read or typed after it.
  void hangUp();

  // The terminal's settings now, and as they were when the program started.
  bool settings(termios& now) const;
  const termios& settingsAtStart() const { return before_; }

 private:
  bool readUntil(const std::function<bool()>& done, double seconds);

  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = -1;
  termios before_{};
  std::string output_;
  std::size_t mark_ = 0;
};

}  // namespace support
