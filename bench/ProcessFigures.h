#pragma once
// What a benchmark's process has spent: its processor time and the fields of
// /proc/self/status (its resident memory and the peak of it), read in the
// process (a forked child measures one road alone).
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <type_traits>

namespace bench {

// The processor time of every thread of this process, in seconds.
inline double processorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); -1 when absent.
inline long statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size() + 1, field + ":") == 0)
      return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

// What a measured stretch cost: the peak is reset when it starts
// (/proc/self/clear_refs), so VmHWM after it is the stretch's own peak.
class Measure {
 public:
  Measure() {
    std::ofstream("/proc/self/clear_refs") << "5";
    startKilobytes_ = statusKilobytes("VmRSS");
    start_ = processorSeconds();
  }
  double seconds() const { return processorSeconds() - start_; }
  double startMegabytes() const { return static_cast<double>(startKilobytes_) / 1024; }
  double peakMegabytes() const { return static_cast<double>(statusKilobytes("VmHWM")) / 1024; }
  // The peak above the resident memory at the start.
  double addedMegabytes() const {
    return static_cast<double>(statusKilobytes("VmHWM") - startKilobytes_) / 1024;
  }

 private:
  long startKilobytes_ = 0;
  double start_ = 0;
};

// Runs `road` in a forked child, which hands its figure back through a pipe;
// a default figure (and `noFigure` on stderr) when the child gave none.
template <typename Figure, typename Road>
Figure inChild(Road&& road, const char* noFigure) {
  static_assert(std::is_trivially_copyable_v<Figure>);
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const Figure figure = road();
    const ssize_t written = write(channel[1], &figure, sizeof figure);
    _exit(written == sizeof figure ? 0 : 1);
  }
  close(channel[1]);
  Figure figure{};
  const ssize_t got = read(channel[0], &figure, sizeof figure);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != sizeof figure) std::fprintf(stderr, "%s\n", noFigure);
  return figure;
}

}  // namespace bench
