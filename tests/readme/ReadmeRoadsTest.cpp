// The roads of README.md, replayed as a newcomer walks them: every fenced
// block of "The first road" and "The roads", in order, in one run, through
// scripts/run (what `make run` runs) from a fresh app home and a fresh store.
//
// How the blocks are read (README.md says the same under "The roads"):
// - ```sh: lines typed at the shell. Only two kinds are known: `rm -rf` of an
//   app home the walk uses, and `[NAME=VALUE ...] make run`, which starts a
//   client (the first starts the sandbox; a later one joins it) that becomes
//   the terminal the command blocks after it go to.
// - ``` (no tag): the front end's commands, typed into the current terminal;
//   ```terminal-N: into the N-th client started, which becomes the current one.
// - ```printout: what the last command of the command block just before it
//   prints. Its lines follow one another in the printout, from its first line
//   to its last; a line `...` stands for any lines (at the start or the end:
//   the printout goes on), and `…` inside a line for any text.
// - In the prose of a road (from its heading to the next), a code span that is
//   one quoted text (`"剩余35.70%"`) is a text the road's commands print: some
//   line of what they printed holds it.
// A command that misses fails the walk (the script's status names its line);
// a `show` whose printout does not match yet is repeated for a while, since
// what it waits for (a message from the other client) comes by itself.
//
// The walk's clients and sandboxes read one calendar clock, which no
// midnight crosses while they run: the sandbox dates its sample history from
// the day it makes its store, and a client asks for "yesterday" minutes
// later. That is this program's clock (the machine's, unless the program
// runs shifted itself), or, in its day's last hour, the same clock set back to
// an hour before midnight (a shift preloaded into every process of the walk,
// tests/support/clock/ShiftedClock.c).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/Settings.h"
#include "support/clock/ShiftedEnvironment.h"
#include "support/foundation/Waits.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kSources = HALDREN_SOURCE_DIR;
const fs::path kBinaries = HALDREN_BINARY_DIR;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---- The README's roads, as blocks -------------------------------------

struct Block {
  enum Kind { Shell, Commands, Printout } kind = Commands;
  int terminal = 0;  // Commands: the client they go to (1, 2, ...); 0: the current one
  int line = 0;      // the README's line of the block's first line
  std::vector<std::string> lines;
};

struct Road {
  std::string title;
  int line = 0;
  std::vector<Block> blocks;
  std::vector<std::pair<std::string, int>>
      quoted;  // texts the prose says it prints, and their line
};

// The roads of the README: "The first road" and each "###" road of "The
// roads", up to the next "##" section. Fails the test on a block it cannot
// read.
std::vector<Road> readRoads(const std::string& readme) {
  const auto lines = splitLines(readme);
  std::vector<Road> roads;
  bool inRoads = false;
  // The words of "The roads" before its first road, which belong to no road.
  bool inIntro = false;
  std::optional<Block> open;
  std::string prose;
  std::vector<int> proseLines;  // the README's line of each line of `prose`
  const auto closeProse = [&] {
    if (roads.empty() || inIntro) {
      prose.clear();
      proseLines.clear();
      return;
    }
    // A code span that is one quoted text; one that runs over a line end is
    // kept whole, so that it fails rather than going unchecked.
    static const std::regex span("`(\"[^\"`]*\")`");
    for (std::sregex_iterator it(prose.begin(), prose.end(), span), end; it != end; ++it) {
      const auto at = static_cast<std::size_t>(it->position(0));
      const auto row = std::count(prose.begin(), prose.begin() + static_cast<long>(at), '\n');
      roads.back().quoted.emplace_back((*it)[1].str(), proseLines[static_cast<std::size_t>(row)]);
    }
    prose.clear();
    proseLines.clear();
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int number = static_cast<int>(i) + 1;
    if (open) {
      if (line.rfind("```", 0) == 0) {
        roads.back().blocks.push_back(std::move(*open));
        open.reset();
      } else {
        open->lines.push_back(line);
      }
      continue;
    }
    if (line.rfind("## ", 0) == 0) {
      closeProse();
      inRoads = line == "## The first road" || line == "## The roads";
      inIntro = line == "## The roads";
      if (line == "## The first road") roads.push_back({"The first road", number, {}, {}});
      continue;
    }
    if (!inRoads) continue;
    if (line.rfind("### ", 0) == 0) {
      closeProse();
      inIntro = false;
      roads.push_back({line.substr(4), number, {}, {}});
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      closeProse();
      if (inIntro) ADD_FAILURE() << "README.md:" << number << ": a block outside any road";
      const std::string tag = line.substr(3);
      Block block;
      block.line = number + 1;
      static const std::regex terminal("terminal-([1-9])");
      std::smatch match;
      if (tag == "sh") {
        block.kind = Block::Shell;
      } else if (tag == "printout") {
        block.kind = Block::Printout;
      } else if (tag.empty()) {
        block.kind = Block::Commands;
      } else if (std::regex_match(tag, match, terminal)) {
        block.kind = Block::Commands;
        block.terminal = std::stoi(match[1]);
      } else {
        ADD_FAILURE() << "README.md:" << number << ": a block tagged \"" << tag
                      << "\", which the replay does not know (sh, printout, terminal-N or none)";
      }
      open = std::move(block);
      continue;
    }
    prose += line + '\n';
    proseLines.push_back(number);
  }
  closeProse();
  if (open) ADD_FAILURE() << "README.md:" << open->line << ": a block that is never closed";
  return roads;
}

// ---- Matching printouts --------------------------------------------------

// One line of a README printout against one printed line: `…` stands for any
// text.
bool lineMatches(const std::string& expected, const std::string& printed) {
  static const std::string ellipsis = "…";
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = expected.find(ellipsis, from)) != std::string::npos;
       from = at + ellipsis.size()) {
    parts.push_back(expected.substr(from, at - from));
  }
  parts.push_back(expected.substr(from));
  if (parts.size() == 1) return expected == printed;
  if (printed.rfind(parts.front(), 0) != 0) return false;
  std::size_t at = parts.front().size();
  for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
    at = printed.find(parts[i], at);
    if (at == std::string::npos) return false;
    at += parts[i].size();
  }
  const std::string& last = parts.back();
  return printed.size() >= at + last.size() &&
         printed.compare(printed.size() - last.size(), last.size(), last) == 0;
}

// Whether `printed` (a command's printout, its echo left out) shows the
// README's `expected`: runs of lines between `...` lines follow one another
// in order, the first at the printout's start unless `...` comes before it,
// the last at its end unless `...` comes after it.
bool printoutMatches(const std::vector<std::string>& expected,
                     const std::vector<std::string>& printed) {
  std::vector<std::vector<std::string>> runs(1);
  for (const auto& line : expected) {
    if (line == "...") {
      runs.emplace_back();
    } else {
      runs.back().push_back(line);
    }
  }
  const bool openStart = runs.front().empty();
  const bool openEnd = runs.back().empty();
  std::erase_if(runs, [](const auto& run) { return run.empty(); });
  std::size_t at = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const auto& run = runs[r];
    const bool anchoredStart = r == 0 && !openStart;
    const bool anchoredEnd = r + 1 == runs.size() && !openEnd;
    bool found = false;
    for (std::size_t start = at; start + run.size() <= printed.size(); ++start) {
      if (anchoredStart && start != 0) break;
      if (anchoredEnd && start + run.size() != printed.size()) continue;
      bool all = true;
      for (std::size_t k = 0; k < run.size() && all; ++k) {
        all = lineMatches(run[k], printed[start + k]);
      }
      if (all) {
        at = start + run.size();
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return runs.empty() ? printed.empty() || openStart || openEnd : true;
}

TEST(ReadmePrintoutMatching, LinesInOrderWithGapsAndWildcards) {
  const std::vector<std::string> printed = {"=== A | screens: B", "\"x\"", "[y]", "\"12.50\""};
  struct Case {
    std::vector<std::string> expected;
    bool matches;
  };
  const Case cases[] = {
      {{"=== A | screens: B", "\"x\"", "[y]", "\"12.50\""}, true},
      {{"=== A | screens: B", "\"x\"", "..."}, true},
      {{"=== A | screens: B", "\"x\""}, false},  // the printout goes on
      {{"\"x\"", "..."}, false},                 // not at the start
      {{"...", "\"x\"", "[y]", "..."}, true},
      {{"...", "\"x\"", "\"12.50\""}, false},  // not one after the other
      {{"=== A | screens: B", "...", "\"12.50\""}, true},
      {{"=== A | screens: B", "...", "\"12.51\""}, false},  // a figure changed
      {{"=== A | … B", "...", "\"…50\""}, true},
      {{"=== A | … C", "..."}, false},
      // The parts of a line around `…` follow one another: none shares a
      // character with the part before it.
      {{"=== A | … | screens: B", "..."}, false},
      {{"...", "\"12…2.50\""}, false},
      {{"...", "[…y…y]", "..."}, false},
      {{"...", "\"x…x…\"", "..."}, false},
      {{"...", "[…y]", "..."}, true},
      // The runs between `...` lines follow one another: none takes a line
      // the run before it took.
      {{"...", "\"x\"", "[y]", "...", "[y]", "\"12.50\""}, false},
      {{"=== A | screens: B", "...", "=== A | screens: B", "..."}, false},
      {{"=== A | screens: B", "...", "[y]", "...", "\"12.50\""}, true},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& line : c.expected) shown += line + " / ";
    EXPECT_EQ(printoutMatches(c.expected, printed), c.matches) << shown;
  }
}

TEST(ReadmeRoadsReading, BlocksByTagAndQuotedTextsByRoad) {
  const auto roads = readRoads(
      "# Title\n\n```\nnot a road\n```\n\n## The first road\n\n```sh\nmake run\n```\n\n"
      "```\ntab 3\n```\n\n```printout\n=== X\n...\n```\n\n## The roads\n\n### One\n\n"
      "It shows `\"剩余35.70%\"` and `tap 登录`, and `\"a\": 1` is JSON.\n\n"
      "```terminal-2\nshow\n```\n\n## The front end\n\n```\nhelp\n```\n");
  ASSERT_EQ(roads.size(), 2u);
  ASSERT_EQ(roads[0].blocks.size(), 3u);
  EXPECT_EQ(roads[0].blocks[0].kind, Block::Shell);
  EXPECT_EQ(roads[0].blocks[1].kind, Block::Commands);
  EXPECT_EQ(roads[0].blocks[1].lines, std::vector<std::string>{"tab 3"});
  EXPECT_EQ(roads[0].blocks[2].kind, Block::Printout);
  EXPECT_EQ(roads[1].title, "One");
  ASSERT_EQ(roads[1].blocks.size(), 1u);
  EXPECT_EQ(roads[1].blocks[0].terminal, 2);
  ASSERT_EQ(roads[1].quoted.size(), 1u);
  EXPECT_EQ(roads[1].quoted[0].first, "\"剩余35.70%\"");
  EXPECT_EQ(roads[1].quoted[0].second, 26);
}

// docs/SCREENS.md's table is the one scripts/screen-map makes from the source:
// a screen added, or a test naming one, shows there once the table is made
// again.
TEST(ScreenTable, IsTheOneTheSourceMakes) {
  const std::string command = "python3 '" + (kSources / "scripts" / "screen-map").string() + "'";
  std::string made;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) made.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0) << "scripts/screen-map failed";
  std::vector<std::string> documented;
  for (auto& line : splitLines(readText(kSources / "docs" / "SCREENS.md"))) {
    if (line.rfind("|", 0) == 0) documented.push_back(std::move(line));
  }
  const auto source = splitLines(made);
  std::string differences;
  for (const auto& line : documented) {
    if (std::find(source.begin(), source.end(), line) == source.end()) {
      differences += "  only in docs/SCREENS.md: " + line + '\n';
    }
  }
  for (const auto& line : source) {
    if (std::find(documented.begin(), documented.end(), line) == documented.end()) {
      differences += "  only in the source: " + line + '\n';
    }
  }
  EXPECT_TRUE(differences.empty() && documented == source)
      << "make the table again (scripts/screen-map, pasted into docs/SCREENS.md):\n"
      << differences;
}

// ---- The clients -----------------------------------------------------------

// One `make run`: scripts/run with the client reading its commands from a
// pipe this test writes, its printout and its run's lines in files.
class Terminal {
 public:
  Terminal(int number, const fs::path& dir, const std::vector<std::string>& environment)
      : number_(number),
        pipe_(dir / ("terminal-" + std::to_string(number) + ".pipe")),
        out_(dir / ("terminal-" + std::to_string(number) + ".out")),
        err_(dir / ("terminal-" + std::to_string(number) + ".err")) {
    if (::mkfifo(pipe_.c_str(), 0600) != 0) {
      ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string run = (kSources / "scripts" / "run").string();
    std::vector<std::string> args = {run, kBinaries.string(), "--script", pipe_.string()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, run.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = -1;
      ADD_FAILURE() << "could not start scripts/run";
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Terminal() {
    end();
    if (pid_ > 0 && !waitEnd(std::chrono::seconds(60))) {
      ::kill(pid_, SIGTERM);
      if (!waitEnd(std::chrono::seconds(10))) {
        ::kill(pid_, SIGKILL);
        waitEnd(std::chrono::seconds(10));
      }
    }
  }

  int number() const { return number_; }

  // Types `command` (a README line, or -1 for one of the replay's own).
  bool type(const std::string& command, int readmeLine) {
    if (!openPipe()) return false;
    const std::string line = command + '\n';
    std::size_t written = 0;
    while (written < line.size()) {
      const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      written += static_cast<std::size_t>(n);
    }
    typed_.push_back({command, readmeLine});
    return true;
  }

  // Waits until every command typed so far has been taken (the last one's
  // echo has come): a `show` typed last then means all before it are done.
  bool settle() {
    const auto done = [&] { return echoes() >= typed_.size() || ended(); };
    return support::pollUntil(done, std::chrono::minutes(3)) && echoes() >= typed_.size();
  }

  // What each command typed so far printed, its echo left out.
  std::vector<std::vector<std::string>> printouts() const {
    std::vector<std::vector<std::string>> chunks;
    for (auto& line : splitLines(readText(out_))) {
      if (line.rfind("> ", 0) == 0) {
        chunks.emplace_back();
      } else if (!chunks.empty()) {
        chunks.back().push_back(std::move(line));
      }
    }
    return chunks;
  }
  // What command `index` printed.
  std::vector<std::string> printoutOf(std::size_t index) const {
    auto chunks = printouts();
    return index < chunks.size() ? std::move(chunks[index]) : std::vector<std::string>{};
  }
  // The echo of command `index`, as the client printed it.
  std::string echoOf(std::size_t index) const {
    std::size_t echo = 0;
    for (auto& line : splitLines(readText(out_))) {
      if (line.rfind("> ", 0) == 0 && echo++ == index) return line;
    }
    return {};
  }

  std::size_t typedCount() const { return typed_.size(); }
  int readmeLineOf(std::size_t index) const { return typed_[index].second; }

  // Ends the client (its input ends) and waits for its run to end; the
  // run's status.
  int finish() {
    end();
    if (!waitEnd(std::chrono::minutes(2))) return -1;
    return status_;
  }
  std::string errors() const { return readText(err_); }
  bool ended() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      return true;
    }
    return false;
  }

 private:
  bool openPipe() {
    if (fd_ >= 0) return true;
    support::pollUntil(
        [&] {
          fd_ = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          return fd_ >= 0 || ended();
        },
        std::chrono::minutes(2));
    if (fd_ < 0) {
      ADD_FAILURE() << "terminal " << number_ << ": the client never read its commands:\n"
                    << errors();
      return false;
    }
    ::fcntl(fd_, F_SETFL, 0);
    return true;
  }
  void end() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ > 0 && typed_.empty()) {
      // A client that never got a command still waits for its pipe to open.
      const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
  }
  bool waitEnd(std::chrono::seconds bound) {
    return support::pollUntil([&] { return ended(); }, bound);
  }
  std::size_t echoes() const {
    std::size_t count = 0;
    for (auto& line : splitLines(readText(out_))) count += line.rfind("> ", 0) == 0;
    return count;
  }

  int number_;
  fs::path pipe_, out_, err_;
  pid_t pid_ = -1;
  int fd_ = -1;
  int status_ = -1;
  std::vector<std::pair<std::string, int>> typed_;
};

class ReadmeRoadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBinaries / "haldren-sandbox") || !fs::exists(kBinaries / "haldren")) {
      FAIL() << "haldren-sandbox or haldren is not built (test_readme builds them)";
    }
    dir_ = fs::temp_directory_path() / ("haldren-readme-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    clockShift_ = walkClockShift();
  }

  // The shift of the walk's clock from this process's (see the top): none,
  // or back to an hour before midnight when less than an hour of the day is
  // left. A test program run on a shifted clock passes its own shift on.
  static double walkClockShift() {
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string zone = sys::Settings::load(kSources / "config" / "haldren.json").timeZone;
    const double midnight =
        sys::CalendarClock::startOfDay(sys::CalendarClock::startOfDay(now, zone) + 36 * 3600, zone);
    constexpr double kHour = 3600;
    return midnight - now < kHour ? midnight - kHour - now : 0;
  }
  void TearDown() override {
    // The last started first: the first run serves the clients that joined
    // it until they end.
    while (!terminals_.empty()) terminals_.pop_back();
    std::error_code error;
    if (!dir_.empty() && !sys::keepsTemporaryFiles()) fs::remove_all(dir_, error);
  }

  // The environment of a `make run` typed with `settings` (NAME=VALUE): this
  // test's home and temporary folder, nothing of the test's own run.
  std::vector<std::string> environmentWith(const std::vector<std::string>& settings) const {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (text.rfind("HOME=", 0) == 0 || text.rfind("TMPDIR=", 0) == 0 ||
          text.rfind("HALDREN_", 0) == 0) {
        continue;
      }
      env.push_back(text);
    }
    env.push_back("HOME=" + (dir_ / "home").string());
    env.push_back("TMPDIR=" + dir_.string());
    env = support::withClockShift(env, HALDREN_SHIFTED_CLOCK, clockShift_);
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
  }

  // A line of a `sh` block: what it stands for here.
  void shell(const std::string& line, int readmeLine) {
    static const std::regex remove(R"re(rm -rf (~/\.haldren|\$\{TMPDIR:-/tmp\}/([\w.-]+)))re");
    static const std::regex run(R"re(((?:[A-Z_]+=(?:"[^"]*"|\S+)\s+)*)make run)re");
    static const std::regex setting(R"re(([A-Z_]+)=(?:"([^"]*)"|(\S+)))re");
    std::smatch match;
    if (std::regex_match(line, match, remove)) {
      fs::remove_all(match[2].matched ? dir_ / match[2].str() : dir_ / "home" / ".haldren");
    } else if (std::regex_match(line, match, run)) {
      std::vector<std::string> settings;
      const std::string prefix = match[1];
      for (std::sregex_iterator it(prefix.begin(), prefix.end(), setting), end; it != end; ++it) {
        settings.push_back((*it)[1].str() + "=" + ((*it)[2].matched ? (*it)[2] : (*it)[3]).str());
      }
      terminals_.push_back(std::make_unique<Terminal>(static_cast<int>(terminals_.size()) + 1, dir_,
                                                      environmentWith(settings)));
      current_ = terminals_.back().get();
    } else {
      ADD_FAILURE() << "README.md:" << readmeLine
                    << ": a shell line the replay does not know: " << line;
    }
  }

  fs::path dir_;
  double clockShift_ = 0;
  std::vector<std::unique_ptr<Terminal>> terminals_;
  Terminal* current_ = nullptr;
};

std::string shown(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "    " + line + '\n';
  return text;
}

TEST_F(ReadmeRoadsTest, EveryRoadDoesWhatItSays) {
  const auto roads = readRoads(readText(kSources / "README.md"));
  ASSERT_FALSE(roads.empty()) << "README.md has no \"The first road\"";
  ASSERT_FALSE(roads.front().blocks.empty());
  ASSERT_EQ(roads.front().blocks.front().kind, Block::Shell)
      << "the first road starts at the shell";

  for (const auto& road : roads) {
    SCOPED_TRACE("the road \"" + road.title + "\" (README.md:" + std::to_string(road.line) + ")");
    // What each terminal typed in this road: [first, end) of its commands.
    std::vector<std::pair<std::size_t, std::size_t>> typedHere;
    Terminal* last = nullptr;     // the terminal of the last command block
    std::size_t lastCommand = 0;  // and the index of its last command
    std::string lastLine;         // and that command
    for (const auto& block : road.blocks) {
      if (HasFatalFailure()) return;
      if (block.kind == Block::Shell) {
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
          shell(block.lines[i], block.line + static_cast<int>(i));
        }
        last = nullptr;
        continue;
      }
      if (block.kind == Block::Commands) {
        if (block.terminal > 0) {
          ASSERT_LE(static_cast<std::size_t>(block.terminal), terminals_.size())
              << "README.md:" << block.line << ": no terminal " << block.terminal << " yet";
          current_ = terminals_[static_cast<std::size_t>(block.terminal) - 1].get();
        }
        ASSERT_NE(current_, nullptr) << "README.md:" << block.line << ": no make run before it";
        typedHere.resize(terminals_.size(), {SIZE_MAX, 0});
        auto& range = typedHere[static_cast<std::size_t>(current_->number()) - 1];
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
          const std::string& line = block.lines[i];
          if (line.empty() || line.front() == '#') continue;
          range.first = std::min(range.first, current_->typedCount());
          ASSERT_TRUE(current_->type(line, block.line + static_cast<int>(i)));
          range.second = current_->typedCount();
          lastCommand = current_->typedCount() - 1;
          lastLine = line;
        }
        last = current_;
        // Everything typed is done before anything else happens (another
        // terminal's commands, a check): a `show` after it says when.
        ASSERT_TRUE(current_->type("show", -1));
        ASSERT_TRUE(current_->settle())
            << "terminal " << current_->number() << " stopped before README.md:" << block.line
            << "'s block was done:\n"
            << current_->errors();
        continue;
      }
      // A printout: what the last command of the block before it printed.
      if (last == nullptr) {
        ADD_FAILURE() << "README.md:" << block.line << ": a printout after no command block";
        continue;
      }
      const auto echo = last->echoOf(lastCommand);
      EXPECT_EQ(echo.substr(0, echo.find(' ', 2)), "> " + lastLine.substr(0, lastLine.find(' ')))
          << "the printout of README.md:" << last->readmeLineOf(lastCommand) << " is not found";
      auto printed = last->printoutOf(lastCommand);
      // A `show` only reads the screen: it is asked again while what the
      // printout waits for (a message from the other client) is on its way.
      if (lastLine == "show" && !printoutMatches(block.lines, printed)) {
        support::pollUntil(
            [&] {
              if (!last->type("show", -1) || !last->settle()) return true;
              printed = last->printoutOf(last->typedCount() - 1);
              return printoutMatches(block.lines, printed);
            },
            std::chrono::seconds(60));
      }
      EXPECT_TRUE(printoutMatches(block.lines, printed))
          << "README.md:" << block.line
          << " shows what README.md:" << last->readmeLineOf(lastCommand) << " (" << lastLine
          << ") prints as\n"
          << shown(block.lines) << "but it printed\n"
          << shown(printed);
    }
    // The texts the road's prose says it prints: each on a line of what
    // its commands printed.
    std::vector<std::string> printedHere;
    for (std::size_t t = 0; t < typedHere.size(); ++t) {
      auto chunks = terminals_[t]->printouts();
      for (std::size_t i = typedHere[t].first; i < typedHere[t].second && i < chunks.size(); ++i) {
        for (auto& printedLine : chunks[i]) printedHere.push_back(std::move(printedLine));
      }
    }
    for (const auto& said : road.quoted) {
      const std::string& quoted = said.first;
      const bool found = std::any_of(
          printedHere.begin(), printedHere.end(),
          [&](const auto& printed) { return printed.find(quoted) != std::string::npos; });
      EXPECT_TRUE(found) << "README.md:" << said.second << " says the road prints " << quoted
                         << ", which none of its commands printed";
    }
  }

  // Each run ends with its client's status: 0 when every command went
  // through; otherwise the client names the first that missed, by its line
  // in the commands it was given.
  for (auto it = terminals_.rbegin(); it != terminals_.rend(); ++it) {
    Terminal& terminal = **it;
    const int status = terminal.finish();
    if (status == 0) continue;
    std::string where;
    std::smatch match;
    const std::string errors = terminal.errors();
    static const std::regex first("the first, line ([0-9]+)");
    if (std::regex_search(errors, match, first)) {
      const auto index = std::stoul(match[1]) - 1;
      if (index < terminal.typedCount()) {
        where = " (README.md:" + std::to_string(terminal.readmeLineOf(index)) + ")";
      }
    }
    ADD_FAILURE() << "terminal " << terminal.number() << " ended with " << status << where << ":\n"
                  << errors;
  }
}

}  // namespace
