/*
 * Runs a loopback HTTP server that plays the far end of the command protocol, so tests can script
 * its answers and inspect what the client sent. Each command request is decoded, recorded and
 * matched to a scripted answer under `mutex_`, then answered outside the lock through `reply()`,
 * which may sleep or block in `wait()`. `releaseHeld()` and the destructor wake blocked handlers
 * through `wake_`. The server logger counts every answer written, and `waitUntilWritten()` blocks
 * on that count.
 */
#include "support/net/CommandServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include "platform/crypto/Aes.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/JsonText.h"

namespace support {

ScriptedAnswer ScriptedAnswer::enciphered(sys::Value answer, int status) {
  ScriptedAnswer a;
  a.kind = Kind::enciphered;
  a.value = std::move(answer);
  a.status = status;
  return a;
}

ScriptedAnswer ScriptedAnswer::raw(std::string body, int status, std::string contentType) {
  ScriptedAnswer a;
  a.kind = Kind::raw;
  a.body = std::move(body);
  a.status = status;
  a.contentType = std::move(contentType);
  return a;
}

ScriptedAnswer ScriptedAnswer::empty(int status) {
  return raw("", status);
}

ScriptedAnswer ScriptedAnswer::noAnswer() {
  ScriptedAnswer a;
  a.kind = Kind::noAnswer;
  return a;
}

// Returns a changed copy and leaves `*this` as it was, so one base answer can be reused and these
// calls chained, as in `raw(x).after(1).withContentType("text/plain")`.
ScriptedAnswer ScriptedAnswer::after(double seconds) const {
  ScriptedAnswer a = *this;
  a.delay = seconds;
  return a;
}

ScriptedAnswer ScriptedAnswer::untilReleased() const {
  ScriptedAnswer a = *this;
  // A negative delay is what `reply()` reads as held: it goes to `wait(-1, ...)`, which only a
  // release, a stop or the 120-second bound ends.
  a.delay = -1;
  return a;
}

ScriptedAnswer ScriptedAnswer::withContentType(std::string type) const {
  ScriptedAnswer a = *this;
  a.contentType = std::move(type);
  return a;
}

CommandServer::CommandServer()
    : CommandServer(sys::Settings::current().commandKey, sys::Settings::current().commandIV,
                    sys::Settings::current().clientMarker) {}

CommandServer::CommandServer(std::string key, std::string iv, std::string clientMarker)
    : key_(std::move(key)),
      iv_(std::move(iv)),
      marker_(std::move(clientMarker)),
      loopback_(std::make_unique<LoopbackServer>()) {
  httplib::Server& server = loopback_->server();
  // This handler takes a `ContentReader`, so httplib leaves the body unread and
  // `LoopbackServer::readBody` collects it.
  server.Post("/center/command", [this](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& reader) {
    ReceivedCommand command;
    command.body = LoopbackServer::readBody(reader);
    command.contentType = req.get_header_value("Content-Type");
    if (req.has_header("origin")) command.origin = req.get_header_value("origin");
    // Acceptance needs the header to be present and exactly equal to the marker, so a request with
    // no "origin" header is answered 403.
    command.originAccepted = command.origin && *command.origin == marker_;
    if (auto pair = decodeRequest(command.body)) {
      command.readable = true;
      command.firstDic = (*pair)[0];
      command.secondDic = (*pair)[1];
      if (auto name = sys::stringAt(command.firstDic, "command")) command.command = *name;
      if (const auto* alias = sys::find(command.firstDic, "alias")) {
        command.alias = sys::intValue(*alias);
      }
    }
    // These values are copied out because `command` is moved into `received_` below and must not
    // be read after the move.
    const bool readable = command.readable;
    const bool accepted = command.originAccepted;
    const int alias = command.alias;
    const std::string name = command.command;
    // The request is recorded and takes its script in one step, so that a
    // test which saw it arrive knows which answer it got.
    // A releaseHeld() after the test saw it arrive releases it.
    std::optional<ScriptedAnswer> answer;
    unsigned generation = 0;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(command));
      // A rejected or unreadable request consumes no one-shot script, so the queues stay aligned
      // with the requests that actually get scripted answers.
      if (accepted && readable) answer = nextAnswer(alias, name);
      generation = releaseGeneration_;
    }
    if (!accepted) {
      res.status = 403;
      return;
    }
    if (!readable) {
      res.status = 400;
      return;
    }
    // `answer` holds a value here because both early returns above cover every case in which
    // `nextAnswer` was skipped.
    const Reply r = reply(*answer, generation);
    res.status = r.status;
    // A script whose status is 0 gets no body set at all.
    if (r.status != 0) res.set_content(r.body, r.contentType.c_str());
  });

  server.Post("/center/uploadFile", [this](const httplib::Request& req, httplib::Response& res) {
    ReceivedUpload upload;
    if (req.has_header("origin")) upload.origin = req.get_header_value("origin");
    // Parts without a file name only add to `plainFields`. When several parts carry files, the
    // last one iterated overwrites the recorded name, type and data.
    for (const auto& [field, part] : req.files) {
      if (part.filename.empty()) {
        ++upload.plainFields;
        continue;
      }
      ++upload.fileParts;
      upload.fieldName = field;
      upload.fileName = part.filename;
      upload.contentType = part.content_type;
      upload.data = part.content;
    }
    std::optional<ScriptedAnswer> scripted;
    unsigned generation = 0;
    {
      std::lock_guard lock(mutex_);
      uploads_.push_back(upload);
      // The script is copied under the lock, so a `setUploadAnswer()` made while this reply sleeps
      // does not change it.
      scripted = uploadAnswer_;
      generation = releaseGeneration_;
    }
    if (!scripted) {
      sys::Value answer = sys::Value::array();
      answer.push_back({{"returnCode", 0}});
      answer.push_back({{"fileName", upload.fileName}});
      scripted = ScriptedAnswer::raw(*sys::JsonText::writeCompact(answer), 200, "text/html");
    }
    const Reply r = reply(*scripted, generation);
    res.status = r.status;
    res.set_content(r.body, r.contentType.c_str());
  });

  // Called once an answer is on the wire.
  server.set_logger([this](const httplib::Request&, const httplib::Response&) {
    {
      std::lock_guard lock(mutex_);
      ++written_;
    }
    wake_.notify_all();
  });

  loopback_->start();
}

CommandServer::~CommandServer() {
  {
    std::lock_guard lock(mutex_);
    // Setting `stopping_` under the lock before notifying makes every handler blocked in `wait()`
    // see it, give up and answer 503.
    stopping_ = true;
  }
  wake_.notify_all();
  loopback_->stop();
}

int CommandServer::port() const {
  return loopback_->port();
}
std::string CommandServer::baseURL() const {
  return loopback_->baseURL();
}
std::string CommandServer::commandURL() const {
  return baseURL() + "/center/command";
}
std::string CommandServer::uploadURL() const {
  return baseURL() + "/center/uploadFile";
}

void CommandServer::applyTo(sys::Settings& settings) const {
  settings.commandURL = commandURL();
  settings.uploadURL = uploadURL();
}

void CommandServer::script(int alias, ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  onceByAlias_[alias].push_back(std::move(answer));
}

void CommandServer::script(const std::string& command, ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  onceByName_[command].push_back(std::move(answer));
}

void CommandServer::setAnswer(int alias, ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  standingByAlias_[alias] = std::move(answer);
}

void CommandServer::setAnswer(const std::string& command, ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  standingByName_[command] = std::move(answer);
}

void CommandServer::setDefaultAnswer(ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  defaultAnswer_ = std::move(answer);
}

void CommandServer::setUploadAnswer(ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  uploadAnswer_ = std::move(answer);
}

std::vector<ReceivedCommand> CommandServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t CommandServer::receivedCount() const {
  std::lock_guard lock(mutex_);
  return received_.size();
}

std::size_t CommandServer::countOf(int alias) const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& command : received_) count += command.alias == alias ? 1 : 0;
  return count;
}

std::vector<ReceivedUpload> CommandServer::uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_;
}

std::size_t CommandServer::uploadCount() const {
  std::lock_guard lock(mutex_);
  return uploads_.size();
}

bool CommandServer::waitUntilWritten(std::size_t count, double seconds) {
  std::unique_lock lock(mutex_);
  // The predicate is checked before any sleep, so a count already reached (or a count of 0)
  // returns true at once.
  return wake_.wait_for(lock, std::chrono::duration<double>(seconds),
                        [&] { return written_ >= count; });
}

// `written_` and `releaseGeneration_` are kept, so `waitUntilWritten()` counts stay cumulative and
// requests already held still wait for the next release.
void CommandServer::reset() {
  std::lock_guard lock(mutex_);
  onceByAlias_.clear();
  onceByName_.clear();
  standingByAlias_.clear();
  standingByName_.clear();
  defaultAnswer_.reset();
  uploadAnswer_.reset();
  received_.clear();
  uploads_.clear();
}

void CommandServer::releaseHeld() {
  {
    std::lock_guard lock(mutex_);
    // A counter is used rather than a flag: each request compares it with the value seen on
    // arrival. A release therefore frees only requests that had already arrived, and a later one
    // waits for the next release.
    ++releaseGeneration_;
  }
  wake_.notify_all();
}

std::string CommandServer::encodeAnswer(const sys::Value& answer) const {
  const auto text = sys::JsonText::writeCompact(answer);
  // Each step falls back to an empty input when it yields no value, so this always returns a
  // string.
  const auto cipher = crypto::aes128CbcEncrypt(text.value_or(""), key_, iv_);
  return crypto::base64Encode(cipher.value_or(""));
}

std::optional<sys::Value> CommandServer::decodeRequest(std::string_view body) const {
  const auto bytes = crypto::base64Decode(body);
  if (!bytes) return std::nullopt;
  const auto plain = crypto::aes128CbcDecrypt(*bytes, key_, iv_);
  if (!plain) return std::nullopt;
  auto value = sys::JsonText::read(*plain);
  // The body must decode to a two-element array whose elements are both objects: `[{...}]` or
  // `[{...}, []]` gives nothing, and the handler answers 400.
  if (!value || !value->is_array() || value->size() != 2 || !(*value)[0].is_object() ||
      !(*value)[1].is_object()) {
    return std::nullopt;
  }
  return value;
}

// Precedence runs one-shot by alias, one-shot by name, standing by alias, standing by name, the
// default, then `[{"returnCode":0}]`. With `script(7, A)`, `script("login", B)` and `setAnswer(7,
// C)`, three requests with alias 7 named "login" get A, then B, then C.
ScriptedAnswer CommandServer::nextAnswer(int alias, const std::string& command) {
  if (auto it = onceByAlias_.find(alias); it != onceByAlias_.end() && !it->second.empty()) {
    ScriptedAnswer answer = std::move(it->second.front());
    it->second.pop_front();
    return answer;
  }
  if (auto it = onceByName_.find(command); it != onceByName_.end() && !it->second.empty()) {
    ScriptedAnswer answer = std::move(it->second.front());
    it->second.pop_front();
    return answer;
  }
  // Standing answers are returned as copies and never consumed.
  if (auto it = standingByAlias_.find(alias); it != standingByAlias_.end()) return it->second;
  if (auto it = standingByName_.find(command); it != standingByName_.end()) return it->second;
  if (defaultAnswer_) return *defaultAnswer_;
  return ScriptedAnswer::enciphered(sys::Value::array({sys::Value{{"returnCode", 0}}}));
}

// A timeout still returns true, so a positive delay that runs out answers normally. A release ends
// the delay early, and only a stop returns false.
bool CommandServer::wait(double seconds, unsigned generation) {
  std::unique_lock lock(mutex_);
  const auto until = [&] { return stopping_ || releaseGeneration_ != generation; };
  if (seconds < 0) {
    // Held: bounded so that a forgotten hold can't keep a worker forever.
    wake_.wait_for(lock, std::chrono::seconds(120), until);
  } else {
    wake_.wait_for(lock, std::chrono::duration<double>(seconds), until);
  }
  return !stopping_;
}

namespace {

// HALDREN_TEST_ANSWER_JITTER=S delays every answer by a random 0 to S seconds
// of real time: a test that reads the screen before the answer it depends on
// is applied then fails at once, as it would now and then on a busy machine.
double answerJitter() {
  // The variable is read once, in a thread-safe static initialization. A negative value is clamped
  // to 0, and text `atof` can't read gives 0, which means no jitter.
  static const double jitter = [] {
    const char* text = std::getenv("HALDREN_TEST_ANSWER_JITTER");
    return text ? std::max(0.0, std::atof(text)) : 0.0;
  }();
  return jitter;
}

}  // namespace

CommandServer::Reply CommandServer::reply(const ScriptedAnswer& answer, unsigned generation) {
  if (const double jitter = answerJitter(); jitter > 0) {
    // Each worker thread gets its own seeded generator, so drawing the jitter needs no lock.
    thread_local std::mt19937 random{std::random_device{}()};
    std::this_thread::sleep_for(
        std::chrono::duration<double>(std::uniform_real_distribution<double>(0, jitter)(random)));
  }
  // A stop during the delay turns any scripted answer into an empty 503.
  if (answer.delay != 0 && !wait(answer.delay, generation)) return {503, "", "text/plain"};
  switch (answer.kind) {
    case ScriptedAnswer::Kind::enciphered:
      return {answer.status, encodeAnswer(answer.value), answer.contentType};
    case ScriptedAnswer::Kind::raw:
      return {answer.status, answer.body, answer.contentType};
    case ScriptedAnswer::Kind::noAnswer:
      // After a release or the 120-second bound, the held request ends with an empty 200 carrying
      // the script's content type.
      if (!wait(-1, generation)) return {503, "", "text/plain"};
      return {200, "", answer.contentType};
  }
  // Reached only for a `Kind` value outside the three cases listed.
  return {500, "", "text/plain"};
}

}  // namespace support
