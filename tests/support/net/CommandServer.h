#pragma once
// A scripted command server on 127.0.0.1 (a free port) for tests and
// benchmarks. It speaks the command protocol: each POST to "/center/command"
// is Base64 of the enciphered JSON array [firstDic, secondDic]; the server
// deciphers it with its key and IV, checks the "origin" header against the
// client marker, records it, and answers from a script kept per command:
// an enciphered JSON value, raw bytes, an empty body, any HTTP status, after a
// delay, or no answer at all until the client gives up. It also takes picture
// uploads on "/center/uploadFile" (one multipart file part).
//
// A request whose "origin" is wrong is recorded and answered 403 with an empty
// body; one that can't be read is recorded (readable false) and answered 400.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "support/net/LoopbackServer.h"

namespace support {

struct ScriptedAnswer {
  enum class Kind { enciphered, raw, noAnswer };
  Kind kind = Kind::enciphered;
  int status = 200;
  sys::Value value;  // enciphered: the answer, written as compact JSON
  std::string body;  // raw: the bytes as they are
  std::string contentType = "text/html;charset=UTF-8";
  double delay = 0;  // seconds of real time before answering; < 0: until released

  static ScriptedAnswer enciphered(sys::Value answer, int status = 200);
  static ScriptedAnswer raw(std::string body, int status = 200,
                            std::string contentType = "text/html;charset=UTF-8");
  static ScriptedAnswer empty(int status = 200);
  // Holds the request until the client has given up (or the server stops).
  static ScriptedAnswer noAnswer();
  // The same answer, sent `seconds` later.
  ScriptedAnswer after(double seconds) const;
  // The same answer, held until releaseHeld() (or the server stops): a late
  // answer whose lateness does not hang on the machine's speed.
  ScriptedAnswer untilReleased() const;
  ScriptedAnswer withContentType(std::string type) const;
};

struct ReceivedCommand {
  bool readable = false;  // the body was Base64 of [firstDic, secondDic] under the key
  bool originAccepted = false;
  std::optional<std::string> origin;  // the header, when present
  std::string body;                   // as it arrived
  std::string contentType;            // the request's content type
  sys::Value firstDic;                // null when not readable
  sys::Value secondDic;
  std::string command;  // firstDic's `command`, "" when not readable
  int alias = 0;        // firstDic's `alias`, 0 when not readable
  // [firstDic, secondDic] as received.
  sys::Value pair() const { return sys::Value::array({firstDic, secondDic}); }
};

struct ReceivedUpload {
  std::optional<std::string> origin;
  std::string fieldName;
  std::string fileName;
  std::string contentType;
  std::string data;
  std::size_t fileParts = 0;
  std::size_t plainFields = 0;
};

class CommandServer {
 public:
  // Uses the command key, IV and client marker of sys::Settings::current().
  CommandServer();
  CommandServer(std::string key, std::string iv, std::string clientMarker);
  ~CommandServer();
  CommandServer(const CommandServer&) = delete;
  CommandServer& operator=(const CommandServer&) = delete;

  int port() const;
  std::string baseURL() const;     // "http://127.0.0.1:<port>"
  std::string commandURL() const;  // baseURL + "/center/command"
  std::string uploadURL() const;   // baseURL + "/center/uploadFile"
  // Points `settings` at this server (command and upload addresses).
  void applyTo(sys::Settings& settings) const;

  // One-shot answers, used in the order given, for the command with this
  // number or (second form) every command with this name.
  void script(int alias, ScriptedAnswer answer);
  void script(const std::string& command, ScriptedAnswer answer);
  // The standing answer once the one-shot answers are used up.
  void setAnswer(int alias, ScriptedAnswer answer);
  void setAnswer(const std::string& command, ScriptedAnswer answer);
  // For commands with no script: enciphered [{"returnCode": 0}] unless set.
  void setDefaultAnswer(ScriptedAnswer answer);
  // For uploads. Unless set: [{"returnCode":0},{"fileName":<received name>}]
  // as "text/html".
  void setUploadAnswer(ScriptedAnswer answer);

  std::vector<ReceivedCommand> received() const;
  std::size_t receivedCount() const;
  std::size_t countOf(int alias) const;
  std::vector<ReceivedUpload> uploads() const;
  std::size_t uploadCount() const;
  // Waits up to `seconds` of real time, without running any loop, until
  // `count` answers (commands and uploads, since the server started, reset()
  // or not) have been written whole to their connections; false when fewer
  // were by then.
  bool waitUntilWritten(std::size_t count, double seconds);
  // Forgets what was received and every script.
  void reset();

  // Lets every held request end now: noAnswer with an empty 200 answer,
  // untilReleased (and a delay still running) with its answer.
  void releaseHeld();

  // What the server would send for `answer`: Base64 of the enciphered compact
  // JSON text.
  std::string encodeAnswer(const sys::Value& answer) const;
  // [firstDic, secondDic] of a request body, or absent when it can't be read.
  std::optional<sys::Value> decodeRequest(std::string_view body) const;

 private:
  struct Reply {
    int status;
    std::string body;
    std::string contentType;
  };
  // With mutex_ held.
  ScriptedAnswer nextAnswer(int alias, const std::string& command);
  // `generation`: releaseGeneration_ when the request arrived; a release
  // since then ends the wait.
  Reply reply(const ScriptedAnswer& answer, unsigned generation);
  bool wait(double seconds, unsigned generation);  // false when the server stops meanwhile

  std::string key_;
  std::string iv_;
  std::string marker_;
  std::unique_ptr<LoopbackServer> loopback_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  unsigned releaseGeneration_ = 0;
  std::map<int, std::deque<ScriptedAnswer>> onceByAlias_;
  std::map<std::string, std::deque<ScriptedAnswer>> onceByName_;
  std::map<int, ScriptedAnswer> standingByAlias_;
  std::map<std::string, ScriptedAnswer> standingByName_;
  std::optional<ScriptedAnswer> defaultAnswer_;
  std::optional<ScriptedAnswer> uploadAnswer_;
  std::vector<ReceivedCommand> received_;
  std::vector<ReceivedUpload> uploads_;
  std::size_t written_ = 0;  // answers written whole
};

}  // namespace support
