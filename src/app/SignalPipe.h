#pragma once
// Signals taken on the main loop: the handler only writes the signal's number
// to a pipe the loop watches, and `onSignal` runs there in a turn of its own,
// free to do what a signal handler may not (restore the terminal, stop the
// loop). One at a time.
#include <functional>
#include <vector>

namespace haldren {

class SignalPipe {
 public:
  SignalPipe(std::vector<int> signals, std::function<void(int)> onSignal);
  // The default actions back, the pipe closed.
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Takes the default action of `signal` now (for a stop: returns once the
  // process continues), then handles it here again.
  void takeDefaultAction(int signal);

 private:
  void install(int signal);
  std::vector<int> signals_;
  std::function<void(int)> onSignal_;
  int readFd_ = -1;
};

}  // namespace haldren
