#pragma once
// What the circle's command files share about moments and pages: the page a
// list command asks for, and a moment's answer row (author, project, texts
// with their backslash-u escapes, time).
#include <cstdint>
#include <optional>
#include <string>

#include "SandboxStore.h"
#include "platform/foundation/Value.h"

namespace sandbox::circle {

struct Page {
  std::int64_t number = 1;
  std::int64_t size = 10;
};

// `page` (from 1) and `size` (1 to 100) of a list command; absent when out of range.
std::optional<Page> pageOf(const sys::Value& secondDic);

sys::Value momentRow(SandboxStore& store, std::int64_t momentId, std::int64_t userId,
                     const std::string& shareTime, const sys::Value& record);

}  // namespace sandbox::circle
