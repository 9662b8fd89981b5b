#include "platform/foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <iostream>

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Contract.h"

namespace sys {
namespace {
constexpr std::size_t kKeptLines = 20000;
// The lines kept in memory hold at most this many bytes together, and one
// line at most kLongestLine: a stream of large values logged by mistake
// costs a bounded amount of memory and log file.
constexpr std::size_t kKeptBytes = 4 * 1024 * 1024;
constexpr std::size_t kLongestLine = 16 * 1024;

struct LogState {
  std::mutex mutex;
  std::deque<std::string> lines;
  std::size_t bytes = 0;  // of `lines`
  bool echo = true;
  std::function<void(const std::string&)> sink;
};

// Checked builds: the echo sink of this thread runs (with the log's lock
// held), so a line it logs would wait for that lock for ever.
[[maybe_unused]] thread_local bool tInEchoSink = false;

LogState& state() {
  // Never destroyed: destructors running at process exit may still log.
  static auto* s = new LogState();
  return *s;
}

// `line` cut to kLongestLine bytes (at a character boundary), saying how long
// it was.
std::string capped(const std::string& line) {
  if (line.size() <= kLongestLine) return line;
  std::size_t end = kLongestLine;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  return line.substr(0, end) + "... (" + std::to_string(line.size()) + " bytes)";
}

}  // namespace

void Log::write(const std::string& whole) {
  const std::string line = capped(whole);
  HALDREN_EXPECT(!tInEchoSink, "Log::write not from the echo sink, which runs with the lock held");
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.echo) {
    if (s.sink) {
      struct InSink {
        InSink() {
          if constexpr (kContractsChecked) tInEchoSink = true;
        }
        ~InSink() {
          if constexpr (kContractsChecked) tInEchoSink = false;
        }
      } inSink;
      s.sink(line);
    } else {
      std::cerr << line << '\n';
    }
  }
  s.bytes += line.size();
  s.lines.push_back(line);
  while (s.lines.size() > kKeptLines || (s.bytes > kKeptBytes && s.lines.size() > 1)) {
    s.bytes -= s.lines.front().size();
    s.lines.pop_front();
  }
}

std::vector<std::string> Log::lines() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return {s.lines.begin(), s.lines.end()};
}

bool Log::contains(const std::string& fragment) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return std::any_of(s.lines.begin(), s.lines.end(),
                     [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

void Log::clear() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.lines.clear();
  s.bytes = 0;
}

void Log::setEcho(bool echo) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

void Log::setEchoSink(std::function<void(const std::string&)> sink) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
}

bool isSecretKey(const std::string& key) {
  static const char* const exact[] = {"token",        "phoneverifycode", "code",
                                      "realnamecode", "idcard",          "realname",
                                      "bankaccount",  "contact",         "owner"};
  std::string k = sys::asciiLower(key);
  for (const char* e : exact) {
    if (k == e) return true;
  }
  return k.find("pwd") != std::string::npos || k.find("pswd") != std::string::npos ||
         k.find("password") != std::string::npos;
}

Value maskSecrets(const Value& value) {
  if (value.is_array()) {
    Value out = Value::array();
    for (const auto& v : value) out.push_back(maskSecrets(v));
    return out;
  }
  if (value.is_object()) {
    Value out = Value::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (isSecretKey(it.key()) && !it.value().is_null()) {
        out[it.key()] = "***";
      } else {
        out[it.key()] = maskSecrets(it.value());
      }
    }
    return out;
  }
  return value;
}

}  // namespace sys
