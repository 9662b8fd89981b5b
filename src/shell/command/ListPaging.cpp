/*
 * Tracks a generation, the last page applied and the rows deleted since that page. A request is
 * current only if it matches the generation and the page that more() would ask for now, so
 * isCurrent and apply both follow more().
 */
#include "shell/command/ListPaging.h"

#include <algorithm>

#include "shell/base/PZBaseTableView.h"

namespace haldren {

ListPaging::Request ListPaging::refresh() {
  ++generation_;
  page_ = 0;
  lastPage_ = false;
  removed_ = 0;
  return {1, generation_};
}

ListPaging::Request ListPaging::more() const {
  if (removed_ == 0) return {page_ + 1, generation_};
  // Where the rows shown end on the server now, as a count of rows before it.
  const long long shown = static_cast<long long>(page_) * pageSize_;
  // Example: page size 10, three pages applied and 4 rows removed give shown 30 and end 26, so
  // page 26 / 10 + 1 = 3 is asked again.
  const long long end = std::max(0LL, shown - static_cast<long long>(removed_));
  return {static_cast<int>(end / pageSize_) + 1, generation_};
}

void ListPaging::rowsRemoved(std::size_t count) {
  removed_ += count;
}

bool ListPaging::isCurrent(const Request& request) const {
  return request.generation == generation_ && request.page == more().page;
}

ListPaging::Outcome ListPaging::apply(const Request& request, std::size_t rowCount) {
  if (!isCurrent(request)) return Outcome::Stale;
  const bool shortPage = rowCount < static_cast<std::size_t>(pageSize_);
  // A short page 1 always ends the list; a later page ends it when short only if
  // shortLaterPageEnds_ is on, and otherwise only when it is empty.
  lastPage_ = request.page == 1 || shortLaterPageEnds_ ? shortPage : rowCount == 0;
  if (rowCount > 0 || request.page == 1) {
    page_ = request.page;
    // The rows shown now end where this page ends on the server.
    removed_ = 0;
  }
  return request.page == 1 ? Outcome::Replace : Outcome::Append;
}

std::size_t ListPaging::rowsEnd(const sys::Value& answer, std::size_t first) const {
  if (!answer.is_array() || answer.size() <= first) return first;
  return first + std::min(answer.size() - first, static_cast<std::size_t>(pageSize_));
}

void ListPaging::finish(PZBaseTableView& table) const {
  table.doneLoadingTableViewData();
  table.setIsLastPage(lastPage_);
}

}  // namespace haldren
