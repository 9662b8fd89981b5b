// haldren: the client as a program. Loads the settings, starts the client
// against the configured command server and offers the text front end on
// the terminal (or replays a script with --script FILE, or reads the lines
// piped in).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/LineEditor.h"
#include "app/SignalPipe.h"

#include "client/RegisterScreens.h"
#include "client/TextFrontEnd.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/AppHomeLock.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/services/im/Im.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/Screen.h"
#include "shell/start/AppDelegate.h"

namespace {

struct Flags {
  std::optional<std::string> script;
  std::optional<std::string> config;
  bool verbose = false;
};

void usage(std::ostream& out) {
  out << "usage: haldren [--script FILE] [--config FILE] [--verbose]\n"
         "  --script FILE  read the commands from FILE instead of the terminal; the run\n"
         "                 ends with status 1 when a command could not act (as it does\n"
         "                 for commands piped in)\n"
         "  --config FILE  settings file (default: $HALDREN_CONFIG or config/haldren.json)\n"
         "  --verbose      echo the client's log on stderr\n"
         "One app home serves one client: a start on a home another client holds ends\n"
         "at once with status 3, naming that client.\n"
         "Type help in the front end for its commands.\n";
}

std::optional<Flags> parse(int argc, char** argv) {
  Flags flags;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--script" || arg == "--config") {
      if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
        std::cerr << "haldren: " << arg << " is missing its file\n";
        usage(std::cerr);
        return std::nullopt;
      }
      (arg == "--script" ? flags.script : flags.config) = argv[++i];
    } else if (arg == "--verbose") {
      flags.verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      usage(std::cout);
      std::exit(0);
    } else {
      std::cerr << "haldren: unknown argument " << arg << '\n';
      usage(std::cerr);
      return std::nullopt;
    }
  }
  return flags;
}

// Reads lines from a file descriptor on its own thread, so the main loop
// never blocks on input; each line is handed over as it completes.
class LineReader {
 public:
  LineReader(int fd, std::function<void(std::string)> onLine, std::function<void()> onEnd)
      : fd_(fd), onLine_(std::move(onLine)), onEnd_(std::move(onEnd)) {
    thread_ = std::thread([this] { run(); });
  }
  ~LineReader() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    std::string pending;
    char buffer[4096];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 100);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t newline;
      while ((newline = pending.find('\n')) != std::string::npos) {
        onLine_(pending.substr(0, newline));
        pending.erase(0, newline + 1);
      }
    }
    if (stop_) return;
    if (!pending.empty()) onLine_(pending);
    onEnd_();
  }

  int fd_;
  std::function<void(std::string)> onLine_;
  std::function<void()> onEnd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One app home is one client: the home of `settings` is locked for this
// process's life (`lock` holds it), so that no second client writes its
// history, keychain and kept login meanwhile. False, said on the standard
// error, when another client holds it. Nothing put into the home keeps the
// lock from being taken; a home that cannot be locked for a reason of its
// own (one that is no folder and cannot be made, where nothing can be
// kept) is said and the client goes on, as it does with the files it
// cannot open there.
bool lockAppHome(const sys::Settings& settings, int argc, char** argv,
                 std::optional<sys::AppHomeLock>& lock) {
  std::string startedAs;
  for (int i = 0; i < argc; ++i) startedAs += (i ? " " : "") + std::string(argv[i]);
  const auto home = settings.resolvedAppHome();
  lock = sys::AppHomeLock::take(home, startedAs);
  switch (lock->outcome()) {
    case sys::AppHomeLock::Outcome::held:
      // What stood where the client names itself, moved aside: the member
      // may want to know who put it there.
      if (!lock->detail().empty()) std::cerr << "haldren: " << lock->detail() << '\n';
      return true;
    case sys::AppHomeLock::Outcome::inUse:
      std::cerr << "haldren: the app home " << home.string()
                << " is in use by another client: " << lock->detail()
                << ". One app home serves one client at a time: end that one, or give this one an "
                   "app home of its own (HOME, or appHome in the settings)\n";
      return false;
    case sys::AppHomeLock::Outcome::failed:
      std::cerr << "haldren: the app home is not locked against a second client: " << lock->detail()
                << '\n';
      return true;
  }
  return true;
}

// What the disk refused during the run (a full disk: the login, the
// settings) is written once more as the client ends, quit or not: a disk
// freed meanwhile keeps it for the next start. One still refused is said.
void keepWhatWaits() {
  const bool defaults = sys::UserDefaults::standard().synchronize();
  const bool keychain = sys::Keychain::standard().synchronize();
  if (defaults && keychain) return;
  std::cerr << "haldren: "
            << (defaults   ? "the keychain"
                : keychain ? "the user defaults"
                           : "the user defaults and the keychain")
            << " could not be written to the app home " << sys::AppHome::path().string()
            << ": the changes of this run there are lost, a login made in it among them\n";
}

}  // namespace

int main(int argc, char** argv) {
  auto flags = parse(argc, argv);
  if (!flags) return 2;

  sys::Settings settings;
  try {
    const auto file =
        flags->config ? std::filesystem::path(*flags->config) : sys::Settings::defaultFile();
    settings = sys::Settings::load(file);
  } catch (const sys::SettingsError& e) {
    std::cerr << "haldren: " << e.what() << '\n';
    return 2;
  }
  int fd = STDIN_FILENO;
  if (flags->script) {
    fd = ::open(flags->script->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::cerr << "haldren: cannot read " << *flags->script << '\n';
      return 2;
    }
  }

  std::optional<sys::AppHomeLock> homeLock;
  if (!lockAppHome(settings, argc, argv, homeLock)) {
    if (fd != STDIN_FILENO) ::close(fd);
    return 3;
  }
  sys::Settings::setCurrent(settings);
  sys::AppHome::set(settings.resolvedAppHome());
  // The sample device: a phone of system version 9 with a camera, whose
  // photo library is the folder of sample pictures under the app home.
  ui::Device::current().setSystemVersion("9.3");
  ui::Device::current().setHasCamera(true);
  services::PhotoLibrary::installLocal(services::PhotoLibrary::preparedFolder());
  // The IM service is the IM server's when the settings name one (the
  // sandbox's): the client keeps only its history, media and login in the app
  // home. Without one it runs inside the client, its data in the app home too.
  if (!sys::AppHome::path().empty()) {
    if (!settings.imServerURL.empty()) {
      services::Im::useServer(settings.imServerURL, sys::AppHome::path() / "IM");
    } else {
      services::Im::keepBetweenRuns(sys::AppHome::path() / "IM");
    }
  }
  sys::Log::setEcho(flags->verbose);
  haldren::registerScreens();

  auto& loop = sys::RunLoop::main();
  loop.useRealClock();
  // A person at a terminal gets a prompt, line editing and history; a script
  // or piped lines are read as they come and echoed.
  const bool terminal = !flags->script && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
  // The editor outlives the front end, which prints through it.
  std::optional<haldren::LineEditor> editor;
  std::optional<haldren::TextFrontEnd> frontEnd;
  if (terminal) {
    editor.emplace(
        "> ", haldren::TextFrontEnd::verbNames(),
        [&frontEnd](const std::vector<std::string>& lines) {
          for (const auto& line : lines) frontEnd->enqueue(line);
        },
        [&frontEnd] { frontEnd->endOfInput(); });
    editor->setArgumentWords(haldren::TextFrontEnd::completions);
  }
  frontEnd.emplace(editor ? editor->stream() : std::cout);
  // Lines that come from a file or a pipe are a replay, whatever reads them:
  // each is echoed, and the run's status says whether every one went
  // through. A person at the terminal sees each miss as it comes.
  const bool replay = flags->script.has_value() || !::isatty(fd);
  frontEnd->setEcho(replay);
  frontEnd->setOnQuit([&loop] { loop.stop(); });
  // A member sees what a tap asked the server for before the next command:
  // the screen is printed once its answers have come. A replay's next
  // command counts on them, so it waits as long as the requests may take
  // (each has its own time-out); a person at the terminal gets the screen
  // after five seconds at most, and sees a late answer with `show`.
  frontEnd->setAnswerWait(replay ? haldren::TextFrontEnd::kUntilAnswered : 5);
  // A notice takes every touch while it shows: the next command waits for it
  // to go, as a member does.
  frontEnd->setNoticeWait(5);

  // The signal that ended the program, taken again once the terminal is
  // restored and the client torn down.
  int endingSignal = 0;
  std::optional<haldren::SignalPipe> signals;
  if (editor) {
    // The prompt once the front end waits, in a turn of its own: the lines
    // of one paste all run before it.
    frontEnd->setOnIdle([&] {
      loop.post([&] {
        if (frontEnd->isIdle() && !frontEnd->hasQuit()) editor->showPrompt();
      });
    });
    if (flags->verbose) {
      // Log lines arrive from any thread; they go above the line being typed.
      sys::Log::setEchoSink([&loop, &editor](const std::string& line) {
        if (loop.isLoopThread()) {
          editor->print(line + '\n', stderr);
        } else {
          loop.post([&editor, text = line + '\n'] { editor->print(text, stderr); });
        }
      });
    }
    signals.emplace(std::vector<int>{SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH}, [&](int signal) {
      if (signal == SIGWINCH) {
        editor->resize();
      } else if (signal == SIGTSTP) {
        editor->suspend();
        signals->takeDefaultAction(SIGTSTP);
        editor->resume();
      } else if (endingSignal == 0) {
        endingSignal = signal;
        loop.stop();
      }
    });
  }

  std::cout << "haldren: command server " << settings.commandURL << "; type help for commands\n";
  auto& app = ui::Application::shared();
  app.setDelegate(haldren::AppDelegate::shared());
  loop.post([&] { frontEnd->act([&] { app.launch(); }); });

  if (editor) {
    loop.run();
    // The terminal as it was before anything else can go wrong.
    editor->close();
  } else {
    LineReader reader(
        fd,
        [&loop, &frontEnd](std::string line) {
          loop.post([&frontEnd, line = std::move(line)] { frontEnd->enqueue(line); });
        },
        [&loop, &frontEnd] { loop.post([&frontEnd] { frontEnd->endOfInput(); }); });
    loop.run();
  }
  // Work still queued refers to the front end; drop it before it goes.
  loop.reset();
  // Tear the screens down while every process-wide service they talk to on
  // their way out (defaults, notifications, the run loop) is still there.
  app.setDelegate(nullptr);
  loop.drain();
  keepWhatWaits();
  sys::Log::setEchoSink(nullptr);
  if (fd != STDIN_FILENO) ::close(fd);
  std::cout << std::flush;
  if (endingSignal != 0) {
    signals.reset();
    ::raise(endingSignal);
    return 128 + endingSignal;
  }
  // A replay says whether every command went through, so that a road kept
  // in a file is checked by the run's status, given with --script or piped
  // in alike.
  if (replay && frontEnd->missCount() > 0) {
    const auto& first = *frontEnd->firstMiss();
    const std::size_t count = frontEnd->missCount();
    std::cerr << "haldren: " << count << (count == 1 ? " command" : " commands") << " of "
              << flags->script.value_or("the standard input") << " could not act; the first, line "
              << first.lineNumber << " (" << first.command << "): " << first.message << '\n';
    return 1;
  }
  return 0;
}
