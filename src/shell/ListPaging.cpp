/*
 * Counts the pages of a list and stamps each request with a generation. An answer to an older
 * refresh, or to a page already applied, comes back Stale. The order is refresh() or more(), then
 * apply(), then finish().
 */
#include "shell/ListPaging.h"

#include "shell/PZBaseTableView.h"

namespace haldren {

ListPaging::Request ListPaging::refresh() {
  ++generation_;
  page_ = 0;
  lastPage_ = false;
  return {1, generation_};
}

ListPaging::Request ListPaging::more() const {
  return {page_ + 1, generation_};
}

bool ListPaging::isCurrent(const Request& request) const {
  return request.generation == generation_ && request.page == page_ + 1;
}

ListPaging::Outcome ListPaging::apply(const Request& request, std::size_t rowCount) {
  if (!isCurrent(request)) return Outcome::Stale;
  lastPage_ = rowCount < static_cast<std::size_t>(pageSize_);
  // An empty later page leaves page_ where it was, so the next more() asks for that page again.
  if (rowCount > 0 || request.page == 1) page_ = request.page;
  return request.page == 1 ? Outcome::Replace : Outcome::Append;
}

void ListPaging::finish(PZBaseTableView& table) const {
  table.doneLoadingTableViewData();
  table.setIsLastPage(lastPage_);
}

}  // namespace haldren
