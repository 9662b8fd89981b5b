/*
 * A route from locked parses the body, then passes its work to atOwnPriority. That runs it on the
 * calling thread, or hands it to the one routing thread when the calling thread's nice value is
 * above the one startRouting recorded. underLock then takes the shared lock, finds the session and
 * runs the handler. Sessions found or opened are reported to the ImAskers. startRouting must run
 * before a lowered thread calls atOwnPriority, since only the routing thread takes jobs off the
 * queue.
 */
#include "im/ImCallParts.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <future>
#include <utility>

#include "Bounds.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/imwire/ImWire.h"

namespace sandbox {

using services::ImError;
using services::ImWire;
using Reply = ImCallParts::Reply;

ImCallParts::~ImCallParts() {
  // Joins the routing thread. Jobs already queued still run first, because runRoutingJobs returns
  // only on an empty queue.
  stopRouting();
}

std::optional<ImCallParts::Session> ImCallParts::session(const std::string& token) {
  auto found = sessions_.find(token);
  if (found) askers_.note(found->tokenHash, found->userName);
  return found;
}

void ImCallParts::opened(const std::string& token, const std::string& userName) {
  askers_.note(SandboxStore::tokenHash(token), userName);
}

ImCallParts::Route ImCallParts::locked(std::string name, bool needsSession, Handler handler) {
  return [this, name = std::move(name), needsSession, handler = std::move(handler)](
             const std::string& token, const std::string& body) {
    const auto parameters = sys::JsonText::read(body);
    // The body is parsed before the lock is taken. A parse failure arrives as nullopt.
    return atOwnPriority([&] { return underLock(name, token, needsSession, handler, parameters); });
  };
}

Reply ImCallParts::underLock(const std::string& name, const std::string& token, bool needsSession,
                             const Handler& handler, const std::optional<sys::Value>& parameters) {
  std::lock_guard guard(lock_);
  std::optional<Session> caller;
  if (needsSession) {
    caller = session(token);
    if (!caller) {
      imLog(name + " refused: no session");
      return noSessionReply();
    }
  }
  // Checked after the session, so a bad body from a caller without a session gets 401, not 898003.
  if (!parameters || !parameters->is_object()) return invalid("not a JSON object");
  // The session pointer lives only for this call of the handler.
  Reply reply = handler(caller ? &*caller : nullptr, *parameters);
  imLog(name + (caller ? " by " + caller->userName : std::string()) + " answered " +
        answeredCode(reply));
  return reply;
}

void ImCallParts::startRouting() {
  // getpriority may return -1 as a real value, so only errno tells failure. On failure the
  // server's nice is taken as 0.
  errno = 0;
  const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  ownNice_ = errno == 0 ? own : 0;
  routingThread_ = std::thread([this] { runRoutingJobs(); });
}

void ImCallParts::stopRouting() {
  {
    std::lock_guard guard(routingMutex_);
    routingStops_ = true;
  }
  routingReady_.notify_all();
  if (routingThread_.joinable()) routingThread_.join();
}

bool ImCallParts::runsLowered() const {
  errno = 0;
  const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  // A higher nice value is a lower priority: with ownNice_ 0, a thread at 10 is lowered. A failed
  // read counts as not lowered.
  return errno == 0 && own > ownNice_;
}

Reply ImCallParts::atOwnPriority(const std::function<Reply()>& work) {
  if (!runsLowered()) return work();
  std::promise<Reply> done;
  auto reply = done.get_future();
  {
    std::lock_guard guard(routingMutex_);
    // Captures `done` and `work` by reference. That holds because this frame waits in reply.get()
    // until the job has set a value or an exception. An exception from `work` is rethrown here in
    // the caller.
    routingJobs_.emplace_back([&] {
      try {
        done.set_value(work());
      } catch (...) {
        done.set_exception(std::current_exception());
      }
    });
  }
  routingReady_.notify_one();
  return reply.get();
}

void ImCallParts::runRoutingJobs() {
  std::unique_lock guard(routingMutex_);
  for (;;) {
    routingReady_.wait(guard, [&] { return routingStops_ || !routingJobs_.empty(); });
    // Woken with nothing queued means stopping. A stop with jobs pending drains them first.
    if (routingJobs_.empty()) return;
    auto job = std::move(routingJobs_.front());
    routingJobs_.pop_front();
    // Unlocked while a job runs, so lowered threads can keep queuing.
    guard.unlock();
    job();
    guard.lock();
  }
}

ImCallParts::DecodingTurn::~DecodingTurn() {
  if (!parts_) return;
  std::lock_guard guard(parts_->decodingMutex_);
  parts_->decoding_.erase(userName_);
}

std::optional<ImCallParts::DecodingTurn> ImCallParts::takeDecodingTurn(
    const std::string& userName) {
  std::lock_guard guard(decodingMutex_);
  // A second decode of the same member gets nothing until the first turn is destroyed and erases
  // the name.
  if (!decoding_.insert(userName).second) return std::nullopt;
  return std::optional<DecodingTurn>(std::in_place, this, userName);
}

std::int64_t ImCallParts::freeTextsKept() {
  auto kept = db_.query("SELECT bytes FROM imFreeTextBytes");
  // No row reads as 0 bytes.
  return kept.step() ? kept.integer(0) : 0;
}

void ImCallParts::imLog(const std::string& line) {
  sys::Log::write("sandbox: im " + line);
}

Reply ImCallParts::refused(int code, const std::string& description) {
  return refused(ImError{code, description});
}

Reply ImCallParts::refused(const ImError& error) {
  // Refusals go out with status 200 and an `error` object. Only noSessionReply uses 401.
  return {200, {{"error", ImWire::error(error)}}};
}

Reply ImCallParts::invalid(const std::string& what) {
  return refused(services::kImErrorInvalidParameter, "invalid parameter: " + what);
}

Reply ImCallParts::noSessionReply() {
  return {401, {{"error", ImWire::error(ImError{services::kImErrorNotLoggedIn, "not logged in"})}}};
}

std::string ImCallParts::answeredCode(const Reply& reply) {
  const sys::Value* error = sys::find(reply.body, "error");
  const sys::Value* code = error && error->is_object() ? sys::find(*error, "code") : nullptr;
  // For example, an `error` whose code is 898003 gives "898003", and a reply without `error` gives
  // "0".
  return code ? sys::describe(*code) : std::string("0");
}

const sys::Value* ImCallParts::given(const sys::Value& parameters, const char* key) {
  if (!parameters.is_object()) return nullptr;
  auto it = parameters.find(key);
  return it == parameters.end() ? nullptr : &*it;
}

std::optional<std::string> ImCallParts::boundedText(const sys::Value& parameters, const char* key,
                                                    std::size_t most, bool required) {
  const sys::Value* found = given(parameters, key);
  // An absent optional text reads as "", and an absent required one fails.
  if (!found) return required ? std::nullopt : std::optional<std::string>(std::string());
  if (!found->is_string()) return std::nullopt;
  std::string value = found->get<std::string>();
  // With `most` 64, a 65-byte text fails. A required "" also fails.
  if (value.size() > most || (required && value.empty())) return std::nullopt;
  return value;
}

std::optional<std::vector<std::string>> ImCallParts::nameList(const sys::Value& parameters,
                                                              const char* key) {
  const sys::Value* found = given(parameters, key);
  if (!found) return std::vector<std::string>();
  // The count is checked before any entry is read.
  if (!found->is_array() || found->size() > bounds::kMostImNamesInRequest) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& entry : *found) {
    if (!entry.is_string()) return std::nullopt;
    std::string name = entry.get<std::string>();
    if (name.empty() || name.size() > bounds::kMostImName) return std::nullopt;
    out.push_back(std::move(name));
  }
  return out;
}

}  // namespace sandbox
