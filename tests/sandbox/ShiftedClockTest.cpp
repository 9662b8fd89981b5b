// A sandbox started on a shifted calendar clock runs that far off the clock of
// the test program that starts it, and the program may run shifted itself: a
// test that picks its sandbox's moment (a store made half a second before
// midnight) picks it by the program's own clock, so it tests that moment on
// whatever clock the program is run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SandboxProcess.h"
#include "platform/foundation/AppHome.h"
#include "support/clock/ShiftedEnvironment.h"

extern char** environ;

namespace {

using sandboxtest::SandboxProcess;

// The sandbox's clock as its store tells it: the moment the store was made
// from the seed, which is within its start.
TEST(SandboxClockShiftTest, ASandboxRunsItsShiftOffThisProgramsClock) {
  struct Case {
    const char* what;
    std::optional<double> shift;
  };
  for (const Case& c :
       {Case{"no shift: this program's clock", std::nullopt}, Case{"two hours back", -2 * 3600.0},
        Case{"a day and a half on", 36 * 3600.0}}) {
    SCOPED_TRACE(c.what);
    SandboxProcess sandbox;
    sandbox.setClockShift(c.shift);
    const auto before = static_cast<long long>(std::time(nullptr));
    ASSERT_TRUE(sandbox.start()) << sandbox.errors();
    const auto after = static_cast<long long>(std::time(nullptr));
    const auto shift = static_cast<long long>(c.shift.value_or(0));
    // A second either way for the shift's fractions.
    EXPECT_GE(sandbox.seededAt(), before + shift - 1);
    EXPECT_LE(sandbox.seededAt(), after + shift + 1);
  }
}

// Every way this program reads the calendar clock reads one moment: the
// kernel's own, asked past anything preloaded, and the shift the program runs
// under (none unless it was started shifted). A reading the shift misses
// would date what the program writes by another day than the rest.
TEST(SandboxClockShiftTest, EveryReadingOfTheCalendarClockIsShiftedAlike) {
  timespec kernel{};
  ASSERT_EQ(::syscall(SYS_clock_gettime, CLOCK_REALTIME, &kernel), 0);
  const double moment =
      static_cast<double>(kernel.tv_sec) + kernel.tv_nsec / 1e9 + support::inheritedClockShift();
  auto seconds = [](const timespec& at) {
    return static_cast<double>(at.tv_sec) + at.tv_nsec / 1e9;
  };
  struct Case {
    const char* what;
    std::function<double()> read;
  };
  const std::vector<Case> cases = {
      {"time()", [] { return static_cast<double>(std::time(nullptr)); }},
      {"gettimeofday()",
       [] {
         timeval at{};
         ::gettimeofday(&at, nullptr);
         return static_cast<double>(at.tv_sec) + at.tv_usec / 1e6;
       }},
      {"clock_gettime() of the real-time clock",
       [&] {
         timespec at{};
         ::clock_gettime(CLOCK_REALTIME, &at);
         return seconds(at);
       }},
      {"clock_gettime() of its coarse form",
       [&] {
         timespec at{};
         ::clock_gettime(CLOCK_REALTIME_COARSE, &at);
         return seconds(at);
       }},
      {"timespec_get()",
       [&] {
         timespec at{};
         std::timespec_get(&at, TIME_UTC);
         return seconds(at);
       }},
      {"the system clock",
       [] {
         return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
             .count();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A second for time()'s whole seconds and the coarse clock's tick, and
    // one for a busy machine between the readings.
    EXPECT_NEAR(c.read(), moment, 2.0);
  }
}

// This very program run on a shifted clock, as the docs tell a developer to
// run a test to see what it does at another moment: its clock reads the
// shifted moment every way it is read, and the tests that pick their
// sandbox's moment pass there as well, each running the case it names (the
// store made before midnight is checked to be made in its day's last moment).
TEST(ShiftedProgramTest, TestsThatPickTheirSandboxesMomentHoldInAShiftedProgram) {
  const std::vector<std::string> tests = {
      "SandboxClockShiftTest.EveryReadingOfTheCalendarClockIsShiftedAlike",
      "SandboxClockShiftTest.ASandboxRunsItsShiftOffThisProgramsClock",
      "FundsCommandsTest.FundFlowFiltersByKindAndPeriod",
      "FundsRoadTest.MineTabShowsTheLedgerAndTheFlowPages"};
  std::string filter;
  for (const auto& test : tests) filter += (filter.empty() ? "" : ":") + test;
  // This run's own sharding and output settings are not the nested run's.
  std::vector<std::string> inherited;
  for (char** entry = environ; *entry; ++entry) {
    if (std::string_view(*entry).starts_with("GTEST_")) continue;
    inherited.emplace_back(*entry);
  }
  const auto folder = std::filesystem::temp_directory_path() /
                      ("haldren-shifted-program-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  struct Case {
    const char* what;
    double shift;
  };
  for (const Case& c : {Case{"twelve hours back", -12 * 3600.0}, Case{"an hour on", 3600.0}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> environment =
        support::withClockShift(inherited, HALDREN_SHIFTED_CLOCK, c.shift);
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + filter};
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto log = folder / "run.log";
    const pid_t child = ::fork();
    if (child == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0) ::_exit(126);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::string output;
    sys::readFile(log, output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    for (const auto& test : tests) {
      EXPECT_NE(output.find("[       OK ] " + test + " "), std::string::npos) << test << output;
    }
  }
  std::error_code error;
  if (!sys::keepsTemporaryFiles()) std::filesystem::remove_all(folder, error);
}

}  // namespace
