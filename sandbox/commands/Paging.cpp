#include "commands/Paging.h"

#include <limits>

#include "commands/CommandRegistry.h"

namespace sandbox {
std::optional<Page> pageOf(const sys::Value& secondDic, std::int64_t mostSize) {
  Page page;
  if (const sys::Value* number = sys::find(secondDic, "page")) {
    page.number = sys::integerValue(*number);
  }
  if (const sys::Value* size = sys::find(secondDic, "size")) page.size = sys::integerValue(*size);
  if (page.number < 1 || page.size < 1 || page.size > mostSize) return std::nullopt;
  // Rows before the page must be countable: a page past that is asked by no
  // client and would wrap the offset around.
  if (page.number > std::numeric_limits<std::int64_t>::max() / mostSize) return std::nullopt;
  return page;
}

sys::Value pagedAnswer(const std::vector<sys::Value>& rows, const Page& page) {
  sys::Value result = answer(0, sys::Value::object());
  const auto first = static_cast<std::size_t>(page.offset());
  for (std::size_t i = first; i < rows.size() && i < first + static_cast<std::size_t>(page.size);
       ++i) {
    result.push_back(rows[i]);
  }
  result[1]["number"] = result.size() - 2;
  result[1]["totalNumber"] = rows.size();
  return result;
}

}  // namespace sandbox
