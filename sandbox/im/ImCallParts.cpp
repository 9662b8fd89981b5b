#include "im/ImCallParts.h"

#include <utility>

#include "platform/foundation/Log.h"
#include "shared/im/ImWire.h"

namespace sandbox::imcalls {

using services::ImError;
using services::ImWire;

void imLog(const std::string& line) {
  sys::Log::write("sandbox: im " + line);
}

Reply refused(int code, const std::string& description) {
  return refused(ImError{code, description});
}

Reply refused(const ImError& error) {
  return {200, {{"error", ImWire::error(error)}}};
}

Reply invalid(const std::string& what) {
  return refused(services::kImErrorInvalidParameter, "invalid parameter: " + what);
}

Reply noSessionReply() {
  return {401, {{"error", ImWire::error(ImError{services::kImErrorNotLoggedIn, "not logged in"})}}};
}

std::string answeredCode(const Reply& reply) {
  const sys::Value* error = sys::find(reply.body, "error");
  const sys::Value* code = error && error->is_object() ? sys::find(*error, "code") : nullptr;
  return code ? sys::describe(*code) : std::string("0");
}

const sys::Value* given(const sys::Value& parameters, const char* key) {
  if (!parameters.is_object()) return nullptr;
  auto it = parameters.find(key);
  return it == parameters.end() ? nullptr : &*it;
}

std::optional<std::string> boundedText(const sys::Value& parameters, const char* key,
                                       std::size_t most, bool required) {
  const sys::Value* found = given(parameters, key);
  if (!found) return required ? std::nullopt : std::optional<std::string>(std::string());
  if (!found->is_string()) return std::nullopt;
  std::string value = found->get<std::string>();
  if (value.size() > most || (required && value.empty())) return std::nullopt;
  return value;
}

std::optional<std::vector<std::string>> nameList(const sys::Value& parameters, const char* key) {
  const sys::Value* found = given(parameters, key);
  if (!found) return std::vector<std::string>();
  if (!found->is_array() || found->size() > kMostNamesInRequest) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& entry : *found) {
    if (!entry.is_string()) return std::nullopt;
    std::string name = entry.get<std::string>();
    if (name.empty() || name.size() > kMostName) return std::nullopt;
    out.push_back(std::move(name));
  }
  return out;
}

}  // namespace sandbox::imcalls
