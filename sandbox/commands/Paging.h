#pragma once
// The one paging rule of the sandbox's list commands: which page a request
// asks for, and the answer of a page cut from a list of rows.
#include <cstdint>
#include <optional>
#include <vector>

#include "Bounds.h"
#include "platform/foundation/Value.h"

namespace sandbox {

struct Page {
  std::int64_t number = 1;
  std::int64_t size = 10;

  // Rows before the page's first.
  std::int64_t offset() const { return (number - 1) * size; }
};

// `page` (from 1) and `size` (1 to `mostSize`, 100 unless a command serves
// larger pages) of a list command; absent ones take 1 and 10; absent when
// out of range.
std::optional<Page> pageOf(const sys::Value& secondDic,
                           std::int64_t mostSize = bounds::kMostPageSize);

// [header, {"number": rows in this page, "totalNumber": rows of the query},
// rows of the page...]: the rows start at element 2.
sys::Value pagedAnswer(const std::vector<sys::Value>& rows, const Page& page);

}  // namespace sandbox
