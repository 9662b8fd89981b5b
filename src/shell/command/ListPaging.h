#pragma once
// The one paging rule of every list that pages through a command (projects,
// holdings, repayment plan, fund flow, moments, follows and fans):
//
//   - refresh() starts a new generation (a pull-down, a filter change, the
//     first load) and asks for page 1; more() asks for the page after the
//     last one applied, in the same generation.
//   - Each request carries its generation and page. An answer is applied only
//     when it belongs to the current generation and asks for the page that
//     comes next; anything else is stale and dropped (a late load-more after a
//     refresh, an answer for the previous filter).
//   - The page advances only when its rows are applied, so a failed load-more
//     is asked again, never skipped.
//   - A page with fewer rows than the page size is the last one (a list may
//     let only an empty later page end it: setShortLaterPageEnds). A page 1
//     with no rows empties the list (the caller shows its empty state); a
//     later page with no rows ends the list and keeps the rows.
//   - finish() ends the table's refresh header and load-more footer: call it
//     on every completion, success, refusal or failure alike.
//
//   auto request = paging_.refresh();           // or paging_.more()
//   send(..., page = request.page, [=](answer) {
//     if (!paging_.isCurrent(request)) return;  // stale: drop it
//     if (failed) { paging_.finish(*table); return; }
//     switch (paging_.apply(request, rows.size())) { Replace / Append ... }
//     paging_.finish(*table);
//   });
#include <cstddef>
#include <cstdint>

#include "platform/foundation/Value.h"

namespace haldren {

class PZBaseTableView;

class ListPaging {
 public:
  struct Request {
    int page = 1;
    std::uint64_t generation = 0;
  };
  enum class Outcome {
    Stale,    // not for the current list: change nothing
    Replace,  // page 1: the rows replace the list (none: the list is empty)
    Append,   // a later page: the rows go after the list (none: the list ends)
  };

  explicit ListPaging(int pageSize = 10) : pageSize_(pageSize) {}

  // Off: a short page after the first does not end the list; only a later
  // page without rows does (a list whose server may fill a page later, such
  // as the friends' projects). A short first page ends it either way.
  void setShortLaterPageEnds(bool ends) { shortLaterPageEnds_ = ends; }

  Request refresh();
  Request more() const;
  bool isCurrent(const Request& request) const;
  // Applies an answer of `rowCount` rows for `request`: advances the page
  // and decides the last page. Stale requests change nothing.
  Outcome apply(const Request& request, std::size_t rowCount);
  // Where the rows a page takes from `answer` end, its rows starting at
  // element `first`: at most a page of them. Rows past it were not asked for
  // (the next page brings them), and reading an oversized answer whole would
  // cost the screen every one of them.
  std::size_t rowsEnd(const sys::Value& answer, std::size_t first) const;

  // `count` rows of the pages applied were deleted on the server (the member
  // removed them from the list): the server's later pages moved up by as
  // many, so the next page is asked from where the rows shown end, in the
  // page that holds that point. Its answer may repeat rows already shown,
  // which the caller drops.
  void rowsRemoved(std::size_t count);

  // The last page applied in this generation (0 before the first).
  int page() const { return page_; }
  int pageSize() const { return pageSize_; }
  bool isLastPage() const { return lastPage_; }
  std::uint64_t generation() const { return generation_; }

  // Ends the header's refresh and the footer's load-more, and shows the
  // footer only while more pages may come.
  void finish(PZBaseTableView& table) const;

 private:
  int pageSize_;
  int page_ = 0;
  bool lastPage_ = false;
  bool shortLaterPageEnds_ = true;
  std::size_t removed_ = 0;  // rows deleted since the last page applied
  std::uint64_t generation_ = 0;
};

}  // namespace haldren
