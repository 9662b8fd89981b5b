#pragma once
// The base of the client's own tables (settings and account rows, the Mine
// tab, fund figures, profile lists, moment lists). The table is its own data
// source and delegate, clear and without scroll indicators; the first
// section has no header gap, every later one 5 points. `data` holds the rows
// of a table with one section of uniform rows; subclasses with sections of
// their own ignore it.
//
// Set-up in two steps. The constructor runs the base set-up (own data source
// and delegate, clear, no indicators); the subclass's own set-up is its
// override of createViews(), run once by whoever makes the table:
// - made in code: PZBaseTableView::create<MyTable>(frame, style, ...) builds
//   the table, then runs its createViews();
// - built from an interface file: awakeFromNib() makes the separators grey
//   and runs createViews().
// An override runs PZBaseTableView::createViews() first (it does nothing when
// the base set-up has run) and is never called from a constructor, so the
// subclass's set-up runs in the finished object and the base set-up once.
//
// Paging. createRefreshView() adds a pull-down refresh header and a load-more
// footer button ("上拉加载更多...", the table's width, 44 points high, with a
// small spinner); without it neither exists. A pull runs `pullBlock`; a tap on
// the footer, or a drag that ends more than 50 points past the end of the
// content while no load-more runs, switches the footer to "正在加载...."
// (disabled, spinner on) and runs `upBlock`. setIsLastPage(true) hides and
// disables the footer, false brings back "上拉加载更多..."; both end the
// running load-more. doneLoadingTableViewData() ends the header's refresh.
// The blocks are held by the table: capture the screen weakly.
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/foundation/Value.h"
#include "platform/ui/lists/LoadMoreFooter.h"
#include "platform/ui/lists/RefreshHeader.h"
#include "platform/ui/lists/TableView.h"

namespace haldren {

class PZBaseTableView : public ui::TableView,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate {
 public:
  using Block = std::function<void()>;
  static constexpr double kSectionGap = 5;

  // A table made in code, set up: T's constructor, then T's createViews().
  template <class T = PZBaseTableView, class... Args>
  static std::shared_ptr<T> create(Args&&... args) {
    static_assert(std::is_base_of_v<PZBaseTableView, T>, "create() makes tables of this base");
    auto table = std::make_shared<T>(std::forward<Args>(args)...);
    table->createViews();
    return table;
  }

  // Builds the table with the base set-up only (see create() and awakeFromNib()).
  PZBaseTableView(const ui::Rect& frame, ui::TableViewStyle style);
  ~PZBaseTableView() override;

  // The set-up. The base's: own data source and delegate, clear background,
  // no scroll indicators, once per table.
  virtual void createViews();
  void awakeFromNib() override;

  // The rows of a one-section table (an array; null when absent).
  const sys::Value& data() const { return data_; }
  void setData(sys::Value data) { data_ = std::move(data); }

  // The table's own counts stay reachable beside the data source's.
  using ui::TableView::numberOfRowsInSection;
  using ui::TableView::numberOfSections;

  // Defaults that subclasses override where they need.
  long numberOfSections(ui::TableView&) override { return 1; }
  long numberOfRowsInSection(ui::TableView& table, long section) override;
  // None: every subclass supplies its cells.
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  // The smallest positive height for the first section (no visible header),
  // 5 points for the others.
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;

  // Pull-down refresh and load-more. An automatic list (the friends'
  // moments) asks for its footer to load once the end comes into view.
  void createRefreshView(
      ui::LoadMoreFooter::Trigger trigger = ui::LoadMoreFooter::Trigger::DragPastEnd);
  const Block& pullBlock() const { return pullBlock_; }
  void setPullBlock(Block block) { pullBlock_ = std::move(block); }
  const Block& upBlock() const { return upBlock_; }
  void setUpBlock(Block block) { upBlock_ = std::move(block); }
  void setIsLastPage(bool isLastPage);
  bool isLastPage() const;
  void doneLoadingTableViewData();
  // The header and the footer (null until createRefreshView()).
  const std::shared_ptr<ui::RefreshHeader>& refreshHeader() const { return refreshHeader_; }
  const std::shared_ptr<ui::LoadMoreFooter>& loadMoreFooter() const { return loadMoreFooter_; }

 private:
  void pulled();
  void loadMore();

  void baseSetUp();

  bool baseSetUpDone_ = false;
  sys::Value data_;
  Block pullBlock_;
  Block upBlock_;
  std::shared_ptr<ui::RefreshHeader> refreshHeader_;
  std::shared_ptr<ui::LoadMoreFooter> loadMoreFooter_;
};

}  // namespace haldren
