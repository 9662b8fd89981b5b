#pragma once
// The reading of an IM call's text parameters, one rule for every call: a
// name, a group's texts and the secrets a session is proved with alike.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace sandbox {

// The text at `key` of at most `most` bytes; absent when it is not a text,
// is longer, or is absent or empty while `required` (an optional one that
// is absent reads as empty).
inline std::optional<std::string> boundedText(const sys::Value& parameters, const char* key,
                                              std::size_t most, bool required = true) {
  const sys::Value* found = sys::find(parameters, key);
  if (!found) return required ? std::nullopt : std::optional<std::string>(std::string());
  if (!found->is_string()) return std::nullopt;
  const auto& value = found->get_ref<const std::string&>();
  if (value.size() > most || (required && value.empty())) return std::nullopt;
  return value;
}

}  // namespace sandbox
