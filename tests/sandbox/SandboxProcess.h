#pragma once
// haldren-sandbox as a child process on a free loopback port, with its own
// store, settings and upload folder in a temporary folder, and a client that
// speaks the command protocol to it.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"

namespace sandboxtest {

struct Exchange {
  int status = 0;  // HTTP status; 0 when there was no connection
  std::string contentType;
  std::string body;
  std::optional<sys::Value> answer;  // decoded as the client decodes it
};

class SandboxProcess {
 public:
  // A fresh folder with a settings file (test key, IV and marker).
  SandboxProcess();
  ~SandboxProcess();

  // Starts the binary with the store in this folder; extra flags appended.
  // Flags that name a store (--db) name the uploads folder too: its own
  // default, files/ beside the store. Returns whether it printed its port.
  bool start(const std::vector<std::string>& extraFlags = {});
  void stop();
  // Stops the sandbox and keeps its port for the start that brings it back
  // on that port ("--port" with it), as a server restarted at its address:
  // a socket stays bound to the port, not listening, so a client finds the
  // server away (refused) while no server asking for a free port is given
  // it. The next start binds beside that socket, which goes once the start
  // is over. False when the sandbox did not run or the port was taken.
  bool stopKeepingPort();

  // The next start leaves the store at its default place, under `temporary`
  // (the sandbox's TMPDIR), rather than in this folder.
  void setDefaultStoreUnder(std::filesystem::path temporary) {
    defaultStoreUnder_ = std::move(temporary);
  }
  // The secret of the phones' inbox (GET /phone/sms) that the next start
  // hands the sandbox: one of this process's own unless set; none: the
  // sandbox has no inbox.
  void setPhoneSecret(std::optional<std::string> secret) { phoneSecret_ = std::move(secret); }
  // The run's secret: it also opens the IM server's backstage, so a test can
  // speak for members who have no platform session in it.
  const std::optional<std::string>& phoneSecret() const { return phoneSecret_; }
  // The inbox of `number` as its phone shows it ({"number", "messages"},
  // oldest first), read with the secret; null when it was not answered.
  sys::Value inbox(const std::string& number);
  // The code of the newest text that came to `number`: what the member reads
  // on his phone. Empty when none came.
  std::string textedCode(const std::string& number);
  // The sandbox's clock, as its SMS codes see it, `seconds` on: their
  // lifetimes and the windows of their bounds pass without a wait.
  void passCodeTime(long long seconds);

  // The next start runs the sandbox on a calendar clock `seconds` off this
  // program's (a preloaded shift, tests/support/clock/ShiftedClock.c, added
  // to the one this program may run under); none: this program's own.
  void setClockShift(std::optional<double> seconds) { clockShift_ = seconds; }
  // Starts the sandbox with a fresh store made from the seed in the last
  // moment of its day by its clock, half a second before midnight, while it
  // is already the next day by this program's: the sandbox dates its sample
  // history from the day before the one the test lives in. A start that
  // takes longer than that to make the store is tried again with more time
  // before midnight. False when it never started so, or when its store was
  // not made in the last moments of a day.
  bool startSeededBeforeMidnight(const std::vector<std::string>& extraFlags = {});
  // The moment the store was made from the seed, by the sandbox's clock
  // (seconds since 1970): the day its sample history counts from.
  long long seededAt() const;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const sys::Settings& settings() const { return settings_; }
  const std::filesystem::path& folder() const { return folder_; }

  // The requests below come from `from`, a loopback address of this
  // machine's (all of 127.0.0.0/8 is), which their socket is bound to: the
  // sandbox sees it as the asker's address. Empty: the system's choice,
  // 127.0.0.1.
  //
  // POST /center/command with [firstDic, secondDic] enciphered under the
  // settings; `origin` absent sends no header.
  Exchange command(const sys::Value& firstDic, const sys::Value& secondDic,
                   const std::optional<std::string>& origin, const std::string& from = {});
  Exchange command(const std::string& name, int alias, const sys::Value& secondDic,
                   const std::string& from = {});
  // `login` (6001) of a member as the client sends it; the token and the
  // member's id, or absent when refused.
  std::optional<std::pair<std::string, long long>> login(const std::string& mobile,
                                                         const std::string& password,
                                                         const std::string& from = {});
  Exchange postRaw(const std::string& path, const std::string& body,
                   const std::optional<std::string>& origin,
                   const std::string& contentType = "text/plain", const std::string& from = {});
  // The body of a command request (Base64 of the cipher of [firstDic, secondDic]).
  std::string commandBody(const sys::Value& firstDic, const sys::Value& secondDic) const;
  // What the process wrote on its standard error so far.
  std::string errors() const;
  Exchange get(const std::string& path);
  // Over every member in the store: balances, frozen funds and the principal
  // of holdings, in cents. Money moved between members leaves it as it was.
  long long moneyHeldCents() const;
  Exchange upload(const std::string& bytes, const std::string& fileName);

 private:
  std::filesystem::path folder_;
  std::filesystem::path configFile_;
  sys::Settings settings_;
  std::optional<std::string> phoneSecret_;
  std::optional<std::filesystem::path> defaultStoreUnder_;
  std::optional<double> clockShift_;
  pid_t pid_ = -1;
  int port_ = 0;
  int heldPort_ = -1;  // the socket that keeps a stopped sandbox's port
};

std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

// Helpers of the sandbox suites: the upper-case MD5 hex of a text, the return
// code of an exchange (negative when there is no readable answer), and the
// parameters of `login` with a password digest as the login screen sends them.
std::string upperMd5(const std::string& text);
int codeOf(const Exchange& exchange);
sys::Value loginParameters(const std::string& mobile, const std::string& digest);

}  // namespace sandboxtest
