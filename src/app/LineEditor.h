#pragma once
// The front end on a terminal: a prompt, line editing and history through
// readline's callback interface, driven from the main loop so that input and
// output share one thread.
//
// The prompt shows only while the front end waits for a command: a line that
// is accepted hides it (and stops reading stdin) until showPrompt() is called
// again, so a command's output is never mixed with a new line being typed.
// Text printed while the prompt shows (a log line, a late answer) goes above
// the line being typed, which is drawn again under it.
//
// History lives in memory only and ends with the program: lines that type
// passwords into secure fields are never written to disk.
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace haldren {

class LineEditor {
 public:
  // `onLines`: the lines of an accepted input (one, or several when a paste
  // held line breaks). `onEnd`: the end of the input (ctrl-d on an empty
  // line, or the terminal gone). Both run on the main loop, with the prompt
  // hidden. `commands`: the words the tab key completes at a line's start.
  LineEditor(std::string prompt, std::vector<std::string> commands,
             std::function<void(std::vector<std::string>)> onLines, std::function<void()> onEnd);
  // Puts the terminal back as it was.
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // The words the tab key completes after a line's first word, given the
  // line before the word being completed (a word with blanks comes quoted).
  void setArgumentWords(std::function<std::vector<std::string>(const std::string& before)> words) {
    argumentWords_ = std::move(words);
  }

  // Shows the prompt and reads the next line (no-op while it shows or after
  // close()).
  void showPrompt();
  bool isPrompting() const { return prompting_; }

  // Writes `text` to `to` (stdout or stderr, both the terminal): above the
  // line being typed when the prompt shows, else straight out.
  void print(std::string_view text, std::FILE* to = stdout);
  // A stream for the front end's output: what it flushes goes to print().
  std::ostream& stream() { return *stream_; }

  // ctrl-z: suspend() puts the terminal back as it was before the process
  // stops; resume(), after the continue, takes it again and draws the prompt
  // and the line being typed.
  void suspend();
  void resume();
  // The terminal's size changed.
  void resize();

  // Hides the prompt, stops reading and puts the terminal back for good.
  void close();

 private:
  class Buffer;
  static void acceptLine(char* line);
  static char** complete(const char* text, int start, int end);
  static char* nextCommand(const char* text, int state);
  void hide();

  std::string prompt_;
  std::vector<std::string> commands_;
  std::vector<std::string> candidates_;  // of the running completion
  std::function<std::vector<std::string>(const std::string&)> argumentWords_;
  std::function<void(std::vector<std::string>)> onLines_;
  std::function<void()> onEnd_;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  bool prompting_ = false;
  bool closed_ = false;
  bool resized_ = false;  // while hidden: readline reads the size again at the next prompt
};

}  // namespace haldren
