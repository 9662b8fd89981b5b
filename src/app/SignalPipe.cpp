/*
 * Delivers signals to the main loop through a pipe: the handler writes each signal's number as one
 * byte to a nonblocking pipe, and the loop's watch on the read end drains it, calling onSignal_
 * once per byte. The write end is a file-scope variable because a handler gets no object to reach
 * it through.
 */
#include "app/SignalPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/RunLoop.h"

namespace haldren {
namespace {

int writeFd = -1;

void onSignal(int signal) {
  // The write can change errno, and the interrupted code may be about to read it, so it is put
  // back.
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const auto written = ::write(writeFd, &number, 1);
  errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(std::vector<int> signals, std::function<void(int)> onSignal)
    : signals_(std::move(signals)), onSignal_(std::move(onSignal)) {
  int fds[2];
  // On failure readFd_ stays -1: no handler is installed and the destructor does nothing.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readFd_ = fds[0];
  writeFd = fds[1];
  sys::RunLoop::main().watch(readFd_, sys::RunLoop::ioRead, [this](int fd, unsigned) {
    unsigned char number;
    while (::read(fd, &number, 1) == 1) onSignal_(number);
  });
  for (int signal : signals_) install(signal);
}

SignalPipe::~SignalPipe() {
  if (readFd_ < 0) return;
  for (int signal : signals_) ::signal(signal, SIG_DFL);
  sys::RunLoop::main().unwatch(readFd_);
  ::close(readFd_);
  ::close(writeFd);
  writeFd = -1;
}

void SignalPipe::install(int signal) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // Other threads' system calls carry on rather than fail with EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

void SignalPipe::takeDefaultAction(int signal) {
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  // Installed again so that the next signal of this kind goes to the pipe rather than taking its
  // default action.
  install(signal);
}

}  // namespace haldren
