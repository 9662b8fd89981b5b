#include "support/PseudoTerminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support/foundation/Waits.h"

namespace support {

PseudoTerminal::PseudoTerminal(std::vector<std::string> arguments,
                               std::vector<std::string> environment) {
  std::vector<char*> argv, envp;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    // A terminal's session starts with every signal at its default and none
    // blocked, whatever ran the test: a suite started in the background by a
    // non-interactive shell ignores SIGINT, and a shell that finds SIGINT
    // ignored at its start can never take it back, so ctrl-c would reach
    // nothing.
    for (int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM, SIGPIPE}) {
      ::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid_ > 0) ::tcgetattr(master_, &before_);
}

PseudoTerminal::~PseudoTerminal() {
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) ::close(master_);
}

void PseudoTerminal::type(const std::string& keys) {
  std::size_t done = 0;
  while (done < keys.size()) {
    const ssize_t n = ::write(master_, keys.data() + done, keys.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool PseudoTerminal::waitFor(const std::string& text, double seconds) {
  return readUntil(
      [&] {
        const auto at = output_.find(text, mark_);
        if (at == std::string::npos) return false;
        mark_ = at + text.size();
        return true;
      },
      seconds);
}

bool PseudoTerminal::waitUntil(const std::function<bool(const std::string&)>& done,
                               double seconds) {
  return readUntil(
      [&] {
        if (!done(output_.substr(mark_))) return false;
        mark_ = output_.size();
        return true;
      },
      seconds);
}

int PseudoTerminal::waitForExit(double seconds) {
  readUntil(
      [&] {
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_ >= 0;
      },
      seconds);
  return status_;
}

void PseudoTerminal::hangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

bool PseudoTerminal::settings(termios& now) const {
  return ::tcgetattr(master_, &now) == 0;
}

bool PseudoTerminal::readUntil(const std::function<bool()>& done, double seconds) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
    // EIO once the program has closed its side: only its exit is left to see.
    if (n <= 0 && errno != EINTR && errno != EAGAIN) {
      return pollUntil(done, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 limit - std::chrono::steady_clock::now())) ||
             done();
    }
  }
  return true;
}

}  // namespace support
