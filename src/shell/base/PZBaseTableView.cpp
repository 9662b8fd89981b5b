/*
 * Builds the base table's set-up, its default data-source answers and its paging hooks. The
 * refresh header calls pulled() and the load-more footer calls loadMore(), and each runs the block
 * the screen set. The last-page and end-of-refresh calls go to the footer and header only once
 * createRefreshView() has made them.
 */
#include "shell/base/PZBaseTableView.h"

#include <limits>

namespace haldren {

PZBaseTableView::PZBaseTableView(const ui::Rect& frame, ui::TableViewStyle style)
    : ui::TableView(frame, style) {
  baseSetUp();
}

PZBaseTableView::~PZBaseTableView() = default;

void PZBaseTableView::createViews() {
  baseSetUp();
}

void PZBaseTableView::baseSetUp() {
  // Both the constructor and createViews() come here, and the flag keeps the set-up to a single
  // run.
  if (baseSetUpDone_) return;
  baseSetUpDone_ = true;
  setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  setBackgroundColor(ui::Color::clear());
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
}

void PZBaseTableView::awakeFromNib() {
  ui::TableView::awakeFromNib();
  // Only tables built from an interface file get grey separators. Tables made in code keep the
  // platform's colour.
  setSeparatorColor(ui::Color::gray());
  createViews();
}

long PZBaseTableView::numberOfRowsInSection(ui::TableView&, long) {
  // Data that is not an array, including the null of unset data, gives no rows.
  return data_.is_array() ? static_cast<long>(data_.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> PZBaseTableView::cellForRowAtIndexPath(ui::TableView&,
                                                                          const ui::IndexPath&) {
  return nullptr;
}

std::optional<double> PZBaseTableView::heightForHeaderInSection(ui::TableView&, long section) {
  // A grouped table reads 0 as "no answer" and would show its default gap.
  if (section == 0) return std::numeric_limits<double>::min();
  return kSectionGap;
}

void PZBaseTableView::createRefreshView(ui::LoadMoreFooter::Trigger trigger) {
  refreshHeader_ = ui::RefreshHeader::attach(*this, this, &PZBaseTableView::pulled);
  loadMoreFooter_ = ui::LoadMoreFooter::attach(*this, this, &PZBaseTableView::loadMore, trigger);
}

void PZBaseTableView::pulled() {
  // With no block set, a pull does nothing here.
  if (pullBlock_) pullBlock_();
}

void PZBaseTableView::loadMore() {
  if (upBlock_) upBlock_();
}

void PZBaseTableView::setIsLastPage(bool isLastPage) {
  // Before createRefreshView() there is no footer, so this does nothing and isLastPage() reports
  // false.
  if (loadMoreFooter_) loadMoreFooter_->setLastPage(isLastPage);
}

bool PZBaseTableView::isLastPage() const {
  return loadMoreFooter_ && loadMoreFooter_->isLastPage();
}

void PZBaseTableView::doneLoadingTableViewData() {
  if (refreshHeader_) refreshHeader_->endRefreshing();
}

}  // namespace haldren
