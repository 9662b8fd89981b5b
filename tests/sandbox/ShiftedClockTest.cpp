// A sandbox started on a shifted calendar clock runs that far off the clock of
// the test program that starts it, and the program may run shifted itself: a
// test that picks its sandbox's moment (a store made half a second before
// midnight) picks it by the program's own clock, so it tests that moment on
// whatever clock the program is run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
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

// This very program run on a shifted clock, as the docs tell a developer to
// run a test to see what it does at another moment: the tests that pick their
// sandbox's moment pass there as well, each running the case it names (the
// store made before midnight is checked to be made in its day's last moment).
TEST(ShiftedProgramTest, TestsThatPickTheirSandboxesMomentHoldInAShiftedProgram) {
  const std::vector<std::string> tests = {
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
