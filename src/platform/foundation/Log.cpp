#include "platform/foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <iostream>

namespace sys {
namespace {
constexpr std::size_t kKeptLines = 20000;

struct LogState {
  std::mutex mutex;
  std::deque<std::string> lines;
  bool echo = true;
  std::function<void(const std::string&)> sink;
};

LogState& state() {
  // Never destroyed: destructors running at process exit may still log.
  static auto* s = new LogState();
  return *s;
}

std::string lower(const std::string& s) {
  std::string out = s;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}
}  // namespace

void Log::write(const std::string& line) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.echo) {
    if (s.sink) {
      s.sink(line);
    } else {
      std::cerr << line << '\n';
    }
  }
  s.lines.push_back(line);
  if (s.lines.size() > kKeptLines) s.lines.pop_front();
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
  std::string k = lower(key);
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
