#include "app/LineEditor.h"

#include <langinfo.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <streambuf>

#include "platform/foundation/RunLoop.h"

namespace haldren {
namespace {

// readline calls back through plain functions; there is one terminal.
LineEditor* active = nullptr;
std::size_t completionIndex = 0;

constexpr int kHistoryLines = 500;

// The client's texts are UTF-8: readline must read and move over them as
// characters, whatever locale (often none) the environment names.
void useUtf8Input() {
  if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C");
}

}  // namespace

// What the front end writes, handed to print() at each flush: a screen goes
// out in one piece.
class LineEditor::Buffer : public std::streambuf {
 public:
  explicit Buffer(LineEditor& editor) : editor_(editor) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      text_.push_back(traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int sync() override {
    if (!text_.empty()) {
      editor_.print(text_);
      text_.clear();
    }
    return 0;
  }

 private:
  LineEditor& editor_;
  std::string text_;
};

LineEditor::LineEditor(std::string prompt, std::vector<std::string> commands,
                       std::function<void(std::vector<std::string>)> onLines,
                       std::function<void()> onEnd)
    : prompt_(std::move(prompt)),
      commands_(std::move(commands)),
      onLines_(std::move(onLines)),
      onEnd_(std::move(onEnd)),
      buffer_(std::make_unique<Buffer>(*this)),
      stream_(std::make_unique<std::ostream>(buffer_.get())) {
  active = this;
  useUtf8Input();
  rl_readline_name = "haldren";
  rl_instream = stdin;
  rl_outstream = stdout;
  // The program takes its signals on the main loop; readline's own handlers
  // would act only inside its calls, and it leaves LINES and COLUMNS alone.
  rl_catch_signals = 0;
  rl_catch_sigwinch = 0;
  rl_change_environment = 0;
  rl_attempted_completion_function = complete;
  // Only blanks end a word: a quoted text with blanks completes whole.
  rl_basic_word_break_characters = " \t\n";
  using_history();
  stifle_history(kHistoryLines);
}

LineEditor::~LineEditor() {
  close();
  clear_history();
  if (active == this) active = nullptr;
}

void LineEditor::showPrompt() {
  if (prompting_ || closed_) return;
  if (resized_) {
    rl_reset_screen_size();
    resized_ = false;
  }
  prompting_ = true;
  // Installing the handler sets the terminal up for editing and draws the
  // prompt; stdin is read only from here until a line is accepted.
  rl_callback_handler_install(prompt_.c_str(), acceptLine);
  sys::RunLoop::main().watch(STDIN_FILENO, sys::RunLoop::ioRead, [this](int, unsigned events) {
    if (!prompting_) return;
    if (events & sys::RunLoop::ioError) {
      // The terminal hung up: nobody is there to type.
      hide();
      sys::RunLoop::main().post([this] { onEnd_(); });
      return;
    }
    rl_callback_read_char();
  });
}

void LineEditor::hide() {
  if (!prompting_) return;
  prompting_ = false;
  sys::RunLoop::main().unwatch(STDIN_FILENO);
  // Puts the terminal back as it was (echo, line by line, signals).
  rl_callback_handler_remove();
}

void LineEditor::acceptLine(char* line) {
  LineEditor* self = active;
  if (!self) {
    std::free(line);
    return;
  }
  self->hide();
  if (!line) {
    // ctrl-d on an empty line: the shell's prompt comes on a line of its
    // own. Readline has moved there itself when it had bracketed paste on.
    const char* paste = rl_variable_value("enable-bracketed-paste");
    if (RL_READLINE_VERSION < 0x0802 || !paste || std::strcmp(paste, "on") != 0) {
      std::fputs("\n", stdout);
      std::fflush(stdout);
    }
    sys::RunLoop::main().post([self] { self->onEnd_(); });
    return;
  }
  std::string text(line);
  std::free(line);
  // A paste can hold several lines: each is a command, as in a script.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find_first_of("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const auto& entry : lines) {
    if (entry.find_first_not_of(" \t") == std::string::npos) continue;
    const HIST_ENTRY* last =
        history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
    if (!last || entry != last->line) add_history(entry.c_str());
  }
  sys::RunLoop::main().post([self, lines = std::move(lines)] { self->onLines_(lines); });
}

void LineEditor::print(std::string_view text, std::FILE* to) {
  if (!prompting_) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
    return;
  }
  // Above the line being typed: clear it, print, draw it again below.
  rl_clear_visible_line();
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), to);
  if (!text.empty() && text.back() != '\n') std::fputc('\n', to);
  std::fflush(to);
  rl_forced_update_display();
}

void LineEditor::suspend() {
  std::fflush(stdout);
  if (prompting_) rl_deprep_terminal();
}

void LineEditor::resume() {
  if (!prompting_) return;
  // The shell may have changed the terminal's settings meanwhile.
  rl_prep_terminal(1);
  rl_forced_update_display();
}

void LineEditor::resize() {
  if (prompting_) {
    rl_resize_terminal();
  } else {
    resized_ = true;
  }
}

void LineEditor::close() {
  if (closed_) return;
  const bool wasPrompting = prompting_;
  hide();
  closed_ = true;
  if (wasPrompting) {
    // Ended while a line was being typed (a signal): the shell's prompt
    // starts on a line of its own.
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
}

char** LineEditor::complete(const char* text, int start, int) {
  rl_attempted_completion_over = 1;  // never file names
  if (!active) return nullptr;
  completionIndex = 0;
  if (start == 0) {
    active->candidates_ = active->commands_;
  } else if (active->argumentWords_) {
    active->candidates_ =
        active->argumentWords_(std::string(rl_line_buffer, static_cast<std::size_t>(start)));
  } else {
    return nullptr;
  }
  return rl_completion_matches(text, nextCommand);
}

char* LineEditor::nextCommand(const char* text, int) {
  const std::size_t length = std::strlen(text);
  while (active && completionIndex < active->candidates_.size()) {
    const std::string& word = active->candidates_[completionIndex++];
    if (word.compare(0, length, text) == 0) return ::strdup(word.c_str());
  }
  return nullptr;
}

}  // namespace haldren
