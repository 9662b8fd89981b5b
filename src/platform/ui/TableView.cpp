/*
 * Shows sections and rows from a weakly held data source and delegate inside a scroll view.
 * computeGeometry caches per-section tops, row tops and heights. layoutCells then asks only for
 * cells of rows within the visible bounds, recycles the rest through reuse pools, and places
 * headers, footers and the section index. geometryValid_ and cellsValid_ mark which cache is
 * stale. Setters, scrolling and resizing clear one or both, and the next layout or query rebuilds,
 * while inGeometry_, inLayout_ and reloadPending_ keep reloads made from data-source calls from
 * re-entering a pass. Row and section updates are checked against the new counts, and surviving
 * cells and selection move to their new index paths.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GestureRecognizer.h"

namespace ui {

namespace {

using detail::FlagScope;

// Where old index `i` lands after deleting the old indices `deleted` and then
// inserting the new indices `inserted` (both sorted).
long mapIndex(long i, const std::vector<long>& deleted, const std::vector<long>& inserted) {
  // Counts the deleted indices below i and subtracts them, then walks the sorted insertions; each
  // one at or before the running position pushes it one further. Example: deleted {1,3}, inserted
  // {0,2}, i=4 gives 4-2=2, then 0 makes 3 and 2 makes 4. Callers drop deleted indices before
  // calling.
  long r =
      i - static_cast<long>(std::lower_bound(deleted.begin(), deleted.end(), i) - deleted.begin());
  for (long ins : inserted) {
    if (ins <= r)
      ++r;
    else
      break;
  }
  return r;
}

// v must be sorted, as sortUnique leaves it.
bool contains(const std::vector<long>& v, long x) {
  return std::binary_search(v.begin(), v.end(), x);
}

void sortUnique(std::vector<long>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The section index down the right edge.
class TableIndexView : public View {
 public:
  // Lists the titles of the index labels in subview order for view dumps.
  std::string dumpDetails() const override {
    std::string s = " index=";
    for (std::size_t i = 0; i < subviews().size(); ++i) {
      if (i) s += ",";
      s += subviews()[i]->displayText();
    }
    return s;
  }
};

}  // namespace

// Default header and footer heights are 10 in grouped style and 22 in plain.
TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Grouped ? 10 : 22),
      sectionFooterHeight_(style == TableViewStyle::Grouped ? 10 : 22) {
  setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb255(239, 239, 244)
                                                      : Color::whiteColor());
  setAlwaysBounceVertical(true);
  // A left swipe on an editable row shows its delete confirmation. Enabled
  // only while a row on screen is editable, so a swipe elsewhere still
  // reaches what lies under the table (a paging container).
  swipeRecognizer_ = std::make_shared<SwipeGestureRecognizer>();
  swipeRecognizer_->setDirection(SwipeDirection::Left);
  swipeRecognizer_->setEnabled(false);
  // The action holds the table weakly, so a recognizer outliving the table does nothing. The
  // swipe's location picks the row.
  Weak<TableView> weak(this);
  swipeRecognizer_->addAction([weak](GestureRecognizer& g) {
    TableView* t = weak.get();
    if (!t) return;
    if (auto p = t->indexPathForRowAtPoint(g.locationInView(t))) t->swipeToDelete(*p);
  });
  addGestureRecognizer(swipeRecognizer_);
}

TableView::~TableView() = default;

// Changing the data source, the delegate or any height below clears both caches, so the next
// layout asks again for everything.
void TableView::setDataSource(Weak<TableViewDataSource> ds) {
  dataSource_ = std::move(ds);
  geometryValid_ = false;
  cellsValid_ = false;
  setNeedsLayout();
}

void TableView::setDelegate(Weak<TableViewDelegate> d) {
  delegate_ = d;
  // The same object also receives scroll-view callbacks through ScrollView's own delegate.
  ScrollView::setDelegate(Weak<ScrollViewDelegate>(d));
  geometryValid_ = false;
  cellsValid_ = false;
  setNeedsLayout();
}

void TableView::setRowHeight(double h) {
  rowHeight_ = h;
  geometryValid_ = false;
  cellsValid_ = false;
  setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double h) {
  sectionHeaderHeight_ = h;
  geometryValid_ = false;
  cellsValid_ = false;
  setNeedsLayout();
}

void TableView::setSectionFooterHeight(double h) {
  sectionFooterHeight_ = h;
  geometryValid_ = false;
  cellsValid_ = false;
  setNeedsLayout();
}

void TableView::setBackgroundView(ViewPtr v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
    // The background view goes in at index 0, behind cells and headers; while it is present,
    // layoutCells starts inserting cells at index 1.
    insertSubview(backgroundView_, 0);
  }
}

void TableView::setTableHeaderView(ViewPtr v) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(v);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  geometryValid_ = false;
  cellsValid_ = false;
  setNeedsLayout();
}

void TableView::setTableFooterView(ViewPtr v) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(v);
  if (tableFooterView_) addSubview(tableFooterView_);
  geometryValid_ = false;
  cellsValid_ = false;
  setNeedsLayout();
}

// --- reuse -----------------------------------------------------------------

void TableView::registerCellFactory(const std::string& identifier, CellFactory factory) {
  cellPool_.registerFactory(identifier, std::move(factory));
}

void TableView::registerNib(const std::string& nibName, const std::string& identifier) {
  registerCellFactory(identifier, detail::nibFactory<TableViewCell>(nibName));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
  return cellPool_.dequeue(identifier, identifier);
}

// Unlike the one-argument form, this never returns null: it throws std::logic_error when the pool
// yields no cell for identifier.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier,
                                                              const IndexPath& indexPath) {
  auto cell = dequeueReusableCell(identifier);
  if (!cell)
    throw std::logic_error("unable to dequeue a cell with identifier " + identifier + " for row " +
                           toString(indexPath) + ": nothing is registered under it");
  return cell;
}

void TableView::registerHeaderFooterFactory(const std::string& identifier,
                                            HeaderFooterFactory factory) {
  headerPool_.registerFactory(identifier, std::move(factory));
}

std::shared_ptr<TableViewHeaderFooterView> TableView::dequeueReusableHeaderFooterView(
    const std::string& identifier) {
  return headerPool_.dequeue(identifier, identifier);
}

std::size_t TableView::reusePoolSize(const std::string& identifier) const {
  return cellPool_.size(identifier);
}

// Takes a cell off screen in a fixed order: drop its delete confirmation, detach it, tell the
// delegate it stopped displaying at p, then pool it. Cells with an empty reuse identifier are not
// pooled.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell, const IndexPath& p) {
  if (!cell) return;
  if (confirming_.lock() == cell) confirming_.reset();
  cell->hideDeleteConfirmation();
  if (cell->superview().get() == this) cell->removeFromSuperview();
  if (auto* d = delegate_.get()) d->didEndDisplayingCell(*this, *cell, p);
  if (!cell->reuseIdentifier().empty()) cellPool_.recycle(cell->reuseIdentifier(), cell, 64);
}

void TableView::dropAllCells() {
  // highlighted_ is cleared too, since it may name a row whose cell just left.
  visible_.dropAll([this](auto& cell, auto& p) { enqueue(cell, p); });
  highlighted_.reset();
}

// Only reusable header/footer views with an identifier return to headerPool_; other views are just
// detached.
void TableView::recycleSupplementary(const ViewPtr& v) {
  v->removeFromSuperview();
  if (auto hf = std::dynamic_pointer_cast<TableViewHeaderFooterView>(v))
    if (!hf->reuseIdentifier().empty()) headerPool_.recycle(hf->reuseIdentifier(), hf);
}

void TableView::dropSupplementaryViews() {
  for (auto* map : {&headers_, &footers_}) {
    for (auto& [s, v] : *map)
      if (v) recycleSupplementary(v);
    map->clear();
  }
}

// --- geometry --------------------------------------------------------------

void TableView::ensureGeometry() {
  // inGeometry_ stops a data-source callback that queries the table from restarting
  // computeGeometry mid-pass; such a query sees the sections of the previous pass.
  if (!geometryValid_ && !inGeometry_) computeGeometry();
}

void TableView::computeGeometry() {
  FlagScope scope(inGeometry_);
  // The flag is set valid before the data source is asked. A reloadData made from inside one of
  // these calls then clears it again, and layoutCells can notice.
  geometryValid_ = true;
  auto* ds = dataSource_.get();
  // Negative counts from the data source are treated as 0.
  long n = ds ? std::max(0L, ds->numberOfSections(*this)) : 0;
  bool grouped = style_ == TableViewStyle::Grouped;
  double width = bounds().width();
  double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;

  // A delegate height wins when given, clamped at 0. In grouped style a height of 0 counts as no
  // answer, so the style's default is used.
  auto given = [grouped](std::optional<double> h) -> std::optional<double> {
    if (!h || (grouped && *h == 0)) return std::nullopt;
    return std::max(0.0, *h);
  };

  std::vector<Section> sections(static_cast<std::size_t>(n));
  for (long s = 0; s < n; ++s) {
    Section& sec = sections[static_cast<std::size_t>(s)];
    // The weak references are re-read before each call because a callback may release the data
    // source or delegate.
    ds = dataSource_.get();
    sec.rows = ds ? std::max(0L, ds->numberOfRowsInSection(*this, s)) : 0;
    auto* dg = delegate_.get();
    if (auto h = given(dg ? dg->heightForHeaderInSection(*this, s) : std::nullopt)) {
      sec.header = *h;
    } else if (grouped) {
      sec.header = sectionHeaderHeight_;
    } else {
      // Plain style gives a header space only when there is a non-empty title.
      auto title = ds ? ds->titleForHeaderInSection(*this, s) : std::nullopt;
      sec.header = title && !title->empty() ? sectionHeaderHeight_ : 0;
    }
    dg = delegate_.get();
    if (auto h = given(dg ? dg->heightForFooterInSection(*this, s) : std::nullopt)) {
      sec.footer = *h;
    } else if (grouped) {
      sec.footer = sectionFooterHeight_;
    } else {
      auto title = ds ? ds->titleForFooterInSection(*this, s) : std::nullopt;
      sec.footer = title && !title->empty() ? sectionFooterHeight_ : 0;
    }
    // Example: a 44-high table header and a section with a 22 header, two 44 rows and no footer
    // give top 44, row tops 66 and 110, height 110, and the next section starts at 154.
    sec.top = y;
    double ry = y + sec.header;
    sec.rowTops.resize(static_cast<std::size_t>(sec.rows));
    sec.heights.resize(static_cast<std::size_t>(sec.rows));
    for (long r = 0; r < sec.rows; ++r) {
      dg = delegate_.get();
      auto h = dg ? dg->heightForRowAtIndexPath(*this, {s, r}) : std::nullopt;
      double rh = h ? std::max(0.0, *h) : rowHeight_;
      sec.rowTops[static_cast<std::size_t>(r)] = ry;
      sec.heights[static_cast<std::size_t>(r)] = rh;
      ry += rh;
    }
    sec.height = ry + sec.footer - y;
    y = ry + sec.footer;
  }
  sections_ = std::move(sections);
  // The table header sits at y 0 above the first section; the footer follows the last section and
  // adds to the content height.
  if (tableHeaderView_) {
    Rect f = tableHeaderView_->frame();
    tableHeaderView_->setFrame({0, 0, width, f.height()});
  }
  if (tableFooterView_) {
    Rect f = tableFooterView_->frame();
    tableFooterView_->setFrame({0, y, width, f.height()});
    y += f.height();
  }
  contentHeight_ = y;
  ds = dataSource_.get();
  indexTitles_ = ds ? ds->sectionIndexTitles(*this) : std::vector<std::string>{};
  Size size{width, contentHeight_};
  // Content size is set only when it differs, with the will-change notice sent first.
  if (size != contentSize()) {
    contentSizeWillChange(contentSize(), size);
    setContentSize(size);
  }
}

long TableView::numberOfSections() {
  ensureGeometry();
  return static_cast<long>(sections_.size());
}

long TableView::numberOfRowsInSection(long section) {
  ensureGeometry();
  // Out-of-range sections report 0 rows.
  if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
  return sections_[static_cast<std::size_t>(section)].rows;
}

// Throws std::out_of_range naming the caller when p lies outside the current counts.
void TableView::checkIndexPath(const IndexPath& p, const char* what) {
  ensureGeometry();
  if (p.section < 0 || p.section >= static_cast<long>(sections_.size()) || p.row < 0 ||
      p.row >= sections_[static_cast<std::size_t>(p.section)].rows)
    throw std::out_of_range(std::string(what) + ": row " + toString(p) + " is not in the table");
}

Rect TableView::rectForSection(long section) {
  ensureGeometry();
  // Out-of-range sections or rows in these rect queries give an empty rect.
  if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return {0, s.top, bounds().width(), s.height};
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& p) {
  ensureGeometry();
  if (p.section < 0 || p.section >= static_cast<long>(sections_.size())) return {};
  const Section& s = sections_[static_cast<std::size_t>(p.section)];
  if (p.row < 0 || p.row >= s.rows) return {};
  auto r = static_cast<std::size_t>(p.row);
  return {0, s.rowTops[r], bounds().width(), s.heights[r]};
}

Rect TableView::rectForHeaderInSection(long section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return {0, s.top, bounds().width(), s.header};
}

Rect TableView::rectForFooterInSection(long section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
  const Section& s = sections_[static_cast<std::size_t>(section)];
  // The footer occupies the last footer-height points of the section's span.
  return {0, s.top + s.height - s.footer, bounds().width(), s.footer};
}

// Sections run top to bottom, so the first section spanning p.y decides. upper_bound finds the
// first row starting below p.y, and the row before it is the candidate. A point in a header, a
// footer or a zero-height row gives nullopt.
std::optional<IndexPath> TableView::rowAt(Point p) const {
  for (std::size_t si = 0; si < sections_.size(); ++si) {
    const Section& s = sections_[si];
    if (p.y < s.top || p.y >= s.bottom()) continue;
    auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), p.y);
    if (it == s.rowTops.begin()) return std::nullopt;
    auto r = static_cast<std::size_t>(it - s.rowTops.begin() - 1);
    if (p.y < s.rowTops[r] + s.heights[r])
      return IndexPath{static_cast<long>(si), static_cast<long>(r)};
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
  ensureGeometry();
  // Points left or right of the table's width hit no row.
  if (p.x < 0 || p.x >= bounds().width()) return std::nullopt;
  return rowAt(p);
}

// Only rows with a cell on screen have an answer; layout is brought up to date first.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
  ensureLayout();
  return visible_.indexPathOf(cell);
}

// Returns rows overlapping the half-open span [minY, maxY) in top-to-bottom order, never
// zero-height rows. The search starts at the last row starting at or above minY, so a row that
// began earlier but reaches into the rect is kept.
std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& r) {
  ensureGeometry();
  std::vector<IndexPath> out;
  double top = r.minY(), bottom = r.maxY();
  for (std::size_t si = 0; si < sections_.size(); ++si) {
    const Section& s = sections_[si];
    if (s.bottom() <= top || s.top >= bottom) continue;
    auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), top);
    std::size_t r =
        it == s.rowTops.begin() ? 0 : static_cast<std::size_t>(it - s.rowTops.begin() - 1);
    for (; r < s.rowTops.size() && s.rowTops[r] < bottom; ++r)
      if (s.heights[r] > 0 && s.rowTops[r] + s.heights[r] > top)
        out.push_back({static_cast<long>(si), static_cast<long>(r)});
  }
  return out;
}

// --- cells on screen --------------------------------------------------------

void TableView::ensureLayout() {
  // Runs up to four rounds, because a data source that reloads during layout invalidates geometry
  // again and each round rebuilds it. The cap bounds a source that reloads on every call. Nothing
  // runs while a layout pass is already under way.
  for (int i = 0; i < 4 && !inLayout_ && (!geometryValid_ || !cellsValid_); ++i) {
    ensureGeometry();
    layoutCells();
  }
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Every layout request places the cells again, even if nothing was marked stale.
  cellsValid_ = false;
  ensureLayout();
}

void TableView::setCellSelectedState(TableViewCell& cell, const IndexPath& p) {
  bool sel = selected_.count(p) > 0;
  // Only cells whose state differs are touched, without animation, so reused cells show this row's
  // selection.
  if (cell.isSelected() != sel) cell.setSelected(sel, false);
}

void TableView::layoutCells() {
  FlagScope scope(inLayout_);
  // A reload asked for during an earlier pass is carried out here, before any cell is placed.
  if (reloadPending_) {
    reloadPending_ = false;
    dropAllCells();
    dropSupplementaryViews();
  }
  cellsValid_ = true;
  Rect vis = bounds();
  double width = vis.width();
  if (backgroundView_) backgroundView_->setFrame(vis);

  std::vector<IndexPath> want =
      vis.height() > 0 ? indexPathsForRowsInRect(vis) : std::vector<IndexPath>{};
  // Cells of rows no longer wanted are enqueued before new ones are requested, so they can be
  // reused in this same pass.
  visible_.dropExcept({want.begin(), want.end()},
                      [this](auto& cell, auto& p) { enqueue(cell, p); });

  // Cells go in row order just above the background view, beneath headers, footers and the index,
  // which are added on top.
  std::size_t base = backgroundView_ ? 1 : 0;
  std::size_t order = 0;
  for (const IndexPath& p : want) {
    if (!geometryValid_) break;  // reloaded from inside a data-source call
    Rect r = rectForRowAtIndexPath(p);
    if (auto shown = visible_.cell(p)) {
      shown->setFrame({0, r.y(), width, r.height()});
      insertSubview(shown, base + order++);
      continue;
    }
    auto* ds = dataSource_.get();
    if (!ds) break;
    // cellRequests_ counts every cell asked of the data source.
    ++cellRequests_;
    auto cell = ds->cellForRowAtIndexPath(*this, p);
    // The data source must return a cell for every row it reports.
    if (!cell)
      throw std::logic_error("the table's data source gave no cell for row " + toString(p));
    // If the data source reloaded while building the cell, the cell is not used and ensureLayout
    // runs another round.
    if (!geometryValid_) break;
    visible_.map()[p] = cell;
    cell->setFrame({0, r.y(), width, r.height()});
    setCellSelectedState(*cell, p);
    insertSubview(cell, base + order++);
    // willDisplayCell comes after the cell has its frame, its selection state and its place in the
    // hierarchy, and before its own layout.
    if (auto* d = delegate_.get()) d->willDisplayCell(*this, *cell, p);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
  }

  for (long s = 0; geometryValid_ && s < static_cast<long>(sections_.size()); ++s) {
    placeSupplementary(true, s, vis);
    placeSupplementary(false, s, vis);
  }
  // Headers and footers kept for sections that no longer exist are detached.
  for (auto* map : {&headers_, &footers_})
    for (auto it = map->begin(); it != map->end();) {
      if (it->first >= static_cast<long>(sections_.size())) {
        if (it->second) it->second->removeFromSuperview();
        it = map->erase(it);
      } else {
        ++it;
      }
    }
  updateIndexView();
  // The swipe recognizer is enabled only while some visible row is editable.
  bool editable = false;
  if (auto* ds = dataSource_.get())
    for (auto& [p, cell] : visible_.map())
      if (ds->canEditRowAtIndexPath(*this, p)) {
        editable = true;
        break;
      }
  swipeRecognizer_->setEnabled(editable);
}

// A header or footer is wanted only when its rect has height and overlaps vis; one that leaves is
// recycled, and an existing entry is just re-framed. A new one comes from the delegate, or else
// from a non-empty data-source title as a label view (light grey in plain style). A null result is
// still stored, so the section is not asked again until its entry is dropped.
void TableView::placeSupplementary(bool header, long section, const Rect& vis) {
  auto& map = header ? headers_ : footers_;
  Rect r = header ? rectForHeaderInSection(section) : rectForFooterInSection(section);
  bool want = r.height() > 0 && r.maxY() > vis.minY() && r.minY() < vis.maxY();
  auto it = map.find(section);
  if (!want) {
    if (it != map.end()) {
      if (auto v = it->second) recycleSupplementary(v);
      map.erase(it);
    }
    return;
  }
  if (it != map.end()) {
    if (it->second) it->second->setFrame(r);
    return;
  }
  ViewPtr v;
  if (auto* d = delegate_.get())
    v = header ? d->viewForHeaderInSection(*this, section)
               : d->viewForFooterInSection(*this, section);
  if (!v) {
    auto* ds = dataSource_.get();
    auto title = !ds      ? std::nullopt
                 : header ? ds->titleForHeaderInSection(*this, section)
                          : ds->titleForFooterInSection(*this, section);
    if (title && !title->empty()) {
      auto hf = std::make_shared<TableViewHeaderFooterView>();
      hf->textLabel()->setText(*title);
      if (style_ == TableViewStyle::Plain) hf->setBackgroundColor(Color::rgb255(247, 247, 247));
      v = hf;
    }
  }
  map[section] = v;
  if (!v) return;
  v->setFrame(r);
  addSubview(v);
}

void TableView::updateIndexView() {
  // With no titles the index strip is removed.
  if (indexTitles_.empty()) {
    if (indexView_) indexView_->removeFromSuperview();
    indexView_.reset();
    return;
  }
  if (!indexView_) indexView_ = std::make_shared<TableIndexView>();
  Rect b = bounds();
  // The strip is 15 points wide on the right edge of the visible bounds. Labels are 14 high and
  // centred as a block: bounds 400 high with 10 titles start at (400-140)/2 = 130.
  indexView_->setFrame({b.x() + b.width() - 15, b.y(), 15, b.height()});
  if (sectionIndexBg_) indexView_->setBackgroundColor(sectionIndexBg_);
  // Labels are rebuilt on every call. The subview list is copied into subs first because removing
  // views changes it.
  auto subs = indexView_->subviews();
  for (auto& s : subs) s->removeFromSuperview();
  double h = 14, top = (b.height() - h * static_cast<double>(indexTitles_.size())) / 2;
  for (std::size_t i = 0; i < indexTitles_.size(); ++i) {
    auto label = std::make_shared<Label>(Rect{0, top + h * static_cast<double>(i), 15, h});
    label->setText(indexTitles_[i]);
    label->setFont(Font::boldSystem(11));
    label->setTextAlignment(TextAlignment::Center);
    label->setTextColor(sectionIndexColor_.value_or(Color::rgb255(0, 122, 255)));
    indexView_->addSubview(label);
  }
  addSubview(indexView_);
}

// These queries about on-screen content bring layout up to date first.
std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  ensureLayout();
  return visible_.cells();
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  ensureLayout();
  return visible_.indexPaths();
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& p) {
  ensureLayout();
  return visible_.cell(p);
}

ViewPtr TableView::headerViewForSection(long section) {
  ensureLayout();
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

ViewPtr TableView::footerViewForSection(long section) {
  ensureLayout();
  auto it = footers_.find(section);
  return it == footers_.end() ? nullptr : it->second;
}

void TableView::scrollEvent(ScrollEvent event) {
  ScrollView::scrollEvent(event);
  // Scrolling only changes which rows are visible, so only the cell cache is cleared.
  if (event == ScrollEvent::DidScroll) {
    cellsValid_ = false;
    setNeedsLayout();
  }
}

void TableView::boundsSizeChanged(Size oldSize) {
  ScrollView::boundsSizeChanged(oldSize);
  cellsValid_ = false;
  // A width change keeps the row heights; only header and footer widths and the content width
  // follow the new bounds.
  if (geometryValid_ && oldSize.width != bounds().width()) {
    if (tableHeaderView_) {
      Rect f = tableHeaderView_->frame();
      tableHeaderView_->setFrame({f.x(), f.y(), bounds().width(), f.height()});
    }
    if (tableFooterView_) {
      Rect f = tableFooterView_->frame();
      tableFooterView_->setFrame({f.x(), f.y(), bounds().width(), f.height()});
    }
    Size size{bounds().width(), contentHeight_};
    contentSizeWillChange(contentSize(), size);
    setContentSize(size);
  }
}

// --- data changes --------------------------------------------------------------

void TableView::record(TableUpdate::Kind kind, std::vector<IndexPath> rows,
                       std::vector<long> sections, TableViewRowAnimation animation) {
  TableUpdate u;
  u.kind = kind;
  u.rows = std::move(rows);
  u.sections = std::move(sections);
  u.animation = animation;
  // batched marks updates recorded inside beginUpdates/endUpdates. The log keeps the latest 256
  // and drops the oldest.
  u.batched = updateDepth_ > 0;
  if (updateLog_.size() >= 256) updateLog_.erase(updateLog_.begin());
  updateLog_.push_back(std::move(u));
}

// Clears the selection. Outside layout it drops all cells and recomputes geometry at once; inside
// a layout pass it only sets reloadPending_.
void TableView::reloadData() {
  record(TableUpdate::Kind::ReloadData, {}, {}, TableViewRowAnimation::None);
  geometryValid_ = false;
  cellsValid_ = false;
  selected_.clear();
  if (!inLayout_) {
    dropAllCells();
    dropSupplementaryViews();
    ensureGeometry();
  } else {
    // Asked from inside a data-source call during layout: the layout pass
    // drops what it placed and starts again.
    reloadPending_ = true;
  }
  setNeedsLayout();
}

// Refreshes only the index titles and strip, without touching rows.
void TableView::reloadSectionIndexTitles() {
  auto* ds = dataSource_.get();
  indexTitles_ = ds ? ds->sectionIndexTitles(*this) : std::vector<std::string>{};
  updateIndexView();
}

// Each row or section change below is logged, then queued while a batch is open, or else applied
// at once as a batch of one.
void TableView::reloadRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation) {
  record(TableUpdate::Kind::ReloadRows, rows, {}, animation);
  Pending p{TableUpdate::Kind::ReloadRows, rows, {}, animation};
  if (updateDepth_ > 0) return pending_.push_back(std::move(p));
  applyUpdates({std::move(p)});
}

void TableView::insertRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation) {
  record(TableUpdate::Kind::InsertRows, rows, {}, animation);
  Pending p{TableUpdate::Kind::InsertRows, rows, {}, animation};
  if (updateDepth_ > 0) return pending_.push_back(std::move(p));
  applyUpdates({std::move(p)});
}

void TableView::deleteRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation) {
  record(TableUpdate::Kind::DeleteRows, rows, {}, animation);
  Pending p{TableUpdate::Kind::DeleteRows, rows, {}, animation};
  if (updateDepth_ > 0) return pending_.push_back(std::move(p));
  applyUpdates({std::move(p)});
}

void TableView::moveRow(const IndexPath& from, const IndexPath& to) {
  record(TableUpdate::Kind::MoveRow, {from, to}, {}, TableViewRowAnimation::None);
  Pending p{TableUpdate::Kind::MoveRow, {from, to}, {}, TableViewRowAnimation::None};
  if (updateDepth_ > 0) return pending_.push_back(std::move(p));
  applyUpdates({std::move(p)});
}

void TableView::insertSections(const std::vector<long>& sections, TableViewRowAnimation animation) {
  record(TableUpdate::Kind::InsertSections, {}, sections, animation);
  Pending p{TableUpdate::Kind::InsertSections, {}, sections, animation};
  if (updateDepth_ > 0) return pending_.push_back(std::move(p));
  applyUpdates({std::move(p)});
}

void TableView::deleteSections(const std::vector<long>& sections, TableViewRowAnimation animation) {
  record(TableUpdate::Kind::DeleteSections, {}, sections, animation);
  Pending p{TableUpdate::Kind::DeleteSections, {}, sections, animation};
  if (updateDepth_ > 0) return pending_.push_back(std::move(p));
  applyUpdates({std::move(p)});
}

void TableView::reloadSections(const std::vector<long>& sections, TableViewRowAnimation animation) {
  record(TableUpdate::Kind::ReloadSections, {}, sections, animation);
  Pending p{TableUpdate::Kind::ReloadSections, {}, sections, animation};
  if (updateDepth_ > 0) return pending_.push_back(std::move(p));
  applyUpdates({std::move(p)});
}

void TableView::beginUpdates() {
  ++updateDepth_;
}

// Unmatched calls are ignored. Only the outermost endUpdates applies the queued changes, all as
// one batch.
void TableView::endUpdates() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0) return;
  auto updates = std::move(pending_);
  pending_.clear();
  applyUpdates(std::move(updates));
}

void TableView::performBatchUpdates(const std::function<void()>& updates) {
  beginUpdates();
  try {
    if (updates) updates();
  } catch (...) {
    // An exception abandons every open batch, not only this one, and the queued changes are
    // discarded before it propagates.
    updateDepth_ = 0;
    pending_.clear();
    throw;
  }
  endUpdates();
}

// Checks a batch against the data source's new counts, then moves existing cells and selection to
// their new paths. The data source must already answer with the new counts, since geometry is
// recomputed here.
void TableView::applyUpdates(std::vector<Pending> updates) {
  if (updates.empty()) return;
  if (!geometryValid_ || inLayout_) {
    // Never loaded (or a reload is due): the table loads what the data
    // source answers now, as the platform does.
    if (inLayout_) {
      reloadPending_ = true;
    } else {
      dropAllCells();
      dropSupplementaryViews();
    }
    geometryValid_ = false;
    cellsValid_ = false;
    ensureGeometry();
    setNeedsLayout();
    return;
  }

  // Old counts, and what the update says about them.
  std::vector<long> oldRows;
  // Old row counts per section come from the cached geometry before it is recomputed.
  for (auto& s : sections_) oldRows.push_back(s.rows);
  long oldSections = static_cast<long>(oldRows.size());
  std::vector<long> delSections, insSections, reloadSections;
  std::map<long, std::vector<long>> delRows, insRows;  // by old / new section
  std::set<IndexPath> reloadRowsSet;
  for (auto& u : updates) {
    switch (u.kind) {
      case TableUpdate::Kind::DeleteRows:
        for (auto& p : u.rows) delRows[p.section].push_back(p.row);
        break;
      case TableUpdate::Kind::InsertRows:
        for (auto& p : u.rows) insRows[p.section].push_back(p.row);
        break;
      case TableUpdate::Kind::ReloadRows:
        for (auto& p : u.rows) reloadRowsSet.insert(p);
        break;
      case TableUpdate::Kind::MoveRow:
        // A move counts as a delete at its old path plus an insert at its new one, so the moved
        // row's cell is not carried over.
        if (u.rows.size() == 2) {
          delRows[u.rows[0].section].push_back(u.rows[0].row);
          insRows[u.rows[1].section].push_back(u.rows[1].row);
        }
        break;
      case TableUpdate::Kind::DeleteSections:
        delSections.insert(delSections.end(), u.sections.begin(), u.sections.end());
        break;
      case TableUpdate::Kind::InsertSections:
        insSections.insert(insSections.end(), u.sections.begin(), u.sections.end());
        break;
      case TableUpdate::Kind::ReloadSections:
        reloadSections.insert(reloadSections.end(), u.sections.begin(), u.sections.end());
        break;
      case TableUpdate::Kind::ReloadData:
        break;
    }
  }
  // Duplicates collapse, so deleting the same row twice counts once.
  sortUnique(delSections);
  sortUnique(insSections);
  sortUnique(reloadSections);
  for (auto* m : {&delRows, &insRows})
    for (auto& [s, v] : *m) sortUnique(v);

  // On an invalid batch the table drops its cells, selection and headers and reloads from the data
  // source before throwing, so it still matches the data source.
  auto fail = [this](const std::string& why) {
    dropAllCells();
    dropSupplementaryViews();
    selected_.clear();
    geometryValid_ = false;
    cellsValid_ = false;
    ensureGeometry();
    setNeedsLayout();
    throw std::logic_error("invalid table update: " + why);
  };

  for (long s : delSections)
    if (s < 0 || s >= oldSections) fail("deleted section " + std::to_string(s) + " does not exist");
  for (long s : reloadSections)
    if (s < 0 || s >= oldSections)
      fail("reloaded section " + std::to_string(s) + " does not exist");
  for (auto& [s, rows] : delRows) {
    if (s < 0 || s >= oldSections)
      fail("deleted row in section " + std::to_string(s) + " which does not exist");
    if (contains(delSections, s)) continue;  // the whole section goes anyway
    for (long r : rows)
      if (r < 0 || r >= oldRows[static_cast<std::size_t>(s)])
        fail("deleted row " + toString(IndexPath{s, r}) + " does not exist");
  }
  for (auto& p : reloadRowsSet)
    if (p.section < 0 || p.section >= oldSections || p.row < 0 ||
        p.row >= oldRows[static_cast<std::size_t>(p.section)])
      fail("reloaded row " + toString(p) + " does not exist");

  // Expected new counts.
  long expectedSections =
      oldSections - static_cast<long>(delSections.size()) + static_cast<long>(insSections.size());
  // Each surviving old section gets its new index from mapIndex, and its old rows minus its
  // deletions plus the insertions at its new index. Example: rows [2,5,1], section 0 deleted, one
  // row inserted in new section 0: 2 sections expected, with 6 and 1 rows. Inserted sections get
  // no expected count.
  std::map<long, long> expectedRows;  // new section -> rows
  for (long s = 0; s < oldSections; ++s) {
    if (contains(delSections, s)) continue;
    long ns = mapIndex(s, delSections, insSections);
    long rows = oldRows[static_cast<std::size_t>(s)];
    if (auto it = delRows.find(s); it != delRows.end())
      rows -= static_cast<long>(it->second.size());
    if (auto it = insRows.find(ns); it != insRows.end())
      rows += static_cast<long>(it->second.size());
    expectedRows[ns] = rows;
  }

  // Geometry is recomputed from the data source now, and the checks below compare its answers with
  // the expected counts.
  geometryValid_ = false;
  computeGeometry();
  long newSections = static_cast<long>(sections_.size());
  if (newSections != expectedSections)
    fail("the number of sections is " + std::to_string(newSections) + ", expected " +
         std::to_string(expectedSections) + " (" + std::to_string(oldSections) + " plus " +
         std::to_string(insSections.size()) + " inserted minus " +
         std::to_string(delSections.size()) + " deleted)");
  for (auto& [ns, rows] : expectedRows)
    if (sections_[static_cast<std::size_t>(ns)].rows != rows)
      fail("the number of rows in section " + std::to_string(ns) + " is " +
           std::to_string(sections_[static_cast<std::size_t>(ns)].rows) + ", expected " +
           std::to_string(rows));
  // Inserted rows are checked against the new counts, since they index the table after the change.
  for (auto& [ns, rows] : insRows) {
    if (ns < 0 || ns >= newSections) fail("inserted row in a section that does not exist");
    for (long r : rows)
      if (r < 0 || r >= sections_[static_cast<std::size_t>(ns)].rows)
        fail("inserted row " + toString(IndexPath{ns, r}) + " does not exist");
  }

  // Rows that stay keep their cells and their selection, at new places.
  auto mapPath = [&](const IndexPath& p) -> std::optional<IndexPath> {
    // Rows in deleted or reloaded sections, reloaded rows and deleted rows lose their cell and
    // selection. Other rows shift by the deletions and insertions of sections and rows before
    // them.
    if (contains(delSections, p.section) || contains(reloadSections, p.section))
      return std::nullopt;
    if (reloadRowsSet.count(p)) return std::nullopt;
    auto d = delRows.find(p.section);
    if (d != delRows.end() && contains(d->second, p.row)) return std::nullopt;
    long ns = mapIndex(p.section, delSections, insSections);
    static const std::vector<long> none;
    auto i = insRows.find(ns);
    // Row deletions are looked up by old section and insertions by new section, matching how they
    // were keyed.
    long nr = mapIndex(p.row, d == delRows.end() ? none : d->second,
                       i == insRows.end() ? none : i->second);
    return IndexPath{ns, nr};
  };
  // Cells are re-keyed first and the leftovers enqueued afterwards, so didEndDisplayingCell
  // receives their old paths.
  auto old = std::move(visible_.map());
  visible_.map().clear();
  std::vector<std::pair<IndexPath, std::shared_ptr<TableViewCell>>> gone;
  for (auto& [p, cell] : old) {
    if (auto np = mapPath(p))
      visible_.map()[*np] = cell;
    else
      gone.emplace_back(p, cell);
  }
  for (auto& [p, cell] : gone) enqueue(cell, p);
  std::set<IndexPath> sel;
  for (auto& p : selected_)
    if (auto np = mapPath(p)) sel.insert(*np);
  selected_ = std::move(sel);
  highlighted_.reset();
  // All headers and footers are dropped and rebuilt by the next layout, since section indices may
  // have shifted.
  dropSupplementaryViews();
  cellsValid_ = false;
  setNeedsLayout();
}

// --- scrolling -------------------------------------------------------------

void TableView::scrollToRowAtIndexPath(const IndexPath& p, TableViewScrollPosition position,
                                       bool animated) {
  // Throws std::out_of_range for a path not in the table.
  checkIndexPath(p, "scrollToRowAtIndexPath");
  Rect r = rectForRowAtIndexPath(p);
  Rect b = bounds();
  const EdgeInsets& in = contentInset();
  double y = b.y();
  double visibleTop = b.y() + in.top, visibleBottom = b.maxY() - in.bottom;
  // Offsets keep the content inset clear. Middle example: a row at 500, 44 high, with bounds 400
  // high and top inset 64 gives y = 522 - 168 - 64 = 290, whose visible area 354..690 centres the
  // row at 522. None scrolls only when the row sticks out, aligning the edge it crosses.
  switch (position) {
    case TableViewScrollPosition::Top:
      y = r.y() - in.top;
      break;
    case TableViewScrollPosition::Bottom:
      y = r.maxY() - b.height() + in.bottom;
      break;
    case TableViewScrollPosition::Middle:
      y = r.midY() - (b.height() - in.top - in.bottom) / 2 - in.top;
      break;
    case TableViewScrollPosition::None:
      if (r.y() < visibleTop)
        y = r.y() - in.top;
      else if (r.maxY() > visibleBottom)
        y = r.maxY() - b.height() + in.bottom;
      break;
  }
  Point min = minimumContentOffset(), max = maximumContentOffset();
  // Clamping to the scrollable range stops rows near either end from scrolling the content past
  // it.
  y = std::clamp(y, min.y, max.y);
  setContentOffset({b.x(), y}, animated);
}

void TableView::scrollToNearestSelectedRow(TableViewScrollPosition position, bool animated) {
  // Uses the first path in the selection set's order.
  if (auto p = indexPathForSelectedRow()) scrollToRowAtIndexPath(*p, position, animated);
}

// --- selection -------------------------------------------------------------

void TableView::setAllowsSelection(bool a) {
  allowsSelection_ = a;
  // Turning selection off deselects every row without animation and without delegate calls.
  if (!a)
    detail::forEachSelectedExcept(selected_, std::nullopt,
                                  [this](const IndexPath& p) { deselectRowAtIndexPath(p, false); });
}

void TableView::setAllowsMultipleSelection(bool a) {
  allowsMultipleSelection_ = a;
  // Allowing multiple selection also turns selection on; turning it off leaves the current
  // selections in place.
  if (a) allowsSelection_ = true;
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
  return {selected_.begin(), selected_.end()};
}

// Programmatic selection makes no delegate calls. Without multiple selection, every other selected
// row is deselected first, and nullopt just clears the selection. The row's visible cell shows the
// change, and a position other than None scrolls to the row.
void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& p, bool animated,
                                     TableViewScrollPosition position) {
  if (p) checkIndexPath(*p, "selectRowAtIndexPath");
  if (!p || !allowsMultipleSelection_)
    detail::forEachSelectedExcept(selected_, p,
                                  [&](const IndexPath& q) { deselectRowAtIndexPath(q, animated); });
  if (!p) return;
  selected_.insert(*p);
  if (auto cell = visible_.cell(*p)) cell->setSelected(true, animated);
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*p, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& p, bool animated) {
  selected_.erase(p);
  if (auto cell = visible_.cell(p)) cell->setSelected(false, animated);
}

// The animated flag is ignored; leaving editing mode closes any delete confirmation.
void TableView::setEditing(bool editing, bool /*animated*/) {
  editing_ = editing;
  if (!editing) cancelDeleteConfirmation();
}

// The delegate may redirect the deselection to another path, or return nullopt to cancel it.
void TableView::userDeselect(const IndexPath& p) {
  std::optional<IndexPath> q = p;
  if (auto* d = delegate_.get()) q = d->willDeselectRowAtIndexPath(*this, p);
  if (!q) return;
  deselectRowAtIndexPath(*q, true);
  if (auto* d = delegate_.get()) d->didDeselectRowAtIndexPath(*this, *q);
}

// The delegate may redirect or cancel the selection. In single-selection mode the others are
// deselected through userDeselect, so the delegate hears about each one before the new row is
// selected and didSelect is sent.
void TableView::userSelect(const IndexPath& p) {
  std::optional<IndexPath> target = p;
  if (auto* d = delegate_.get()) target = d->willSelectRowAtIndexPath(*this, p);
  if (!target) return;
  if (!allowsMultipleSelection_)
    detail::forEachSelectedExcept(selected_, target,
                                  [this](const IndexPath& q) { userDeselect(q); });
  selected_.insert(*target);
  if (auto cell = visible_.cell(*target)) cell->setSelected(true, true);
  if (auto* d = delegate_.get()) d->didSelectRowAtIndexPath(*this, *target);
}

// keep holds a strong reference for the whole call, since delegate callbacks may release the
// table. A tap while a delete confirmation is open only closes it. Returns whether the tap reached
// selection.
bool TableView::tapRow(const IndexPath& p) {
  auto keep = weak_from_this().lock();
  ensureLayout();
  if (confirming_.lock()) {
    cancelDeleteConfirmation();
    return false;
  }
  auto cell = visible_.cell(p);
  if (!cell) return false;
  if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return false;
  bool highlight = true;
  if (auto* d = delegate_.get()) highlight = d->shouldHighlightRowAtIndexPath(*this, p);
  // The highlight is switched on and straight off, so the cell passes through its highlighted
  // state without staying in it.
  if (highlight) {
    highlighted_ = p;
    cell->setHighlighted(true, false);
    cell->setHighlighted(false, false);
    highlighted_.reset();
  }
  // In multiple-selection mode a tap on a selected row deselects it.
  if (allowsMultipleSelection_ && selected_.count(p)) {
    userDeselect(p);
    return true;
  }
  userSelect(p);
  return true;
}

void TableView::touchesBegan(const std::vector<Touch>&) {}

void TableView::touchesCancelled(const std::vector<Touch>&) {}

// Only the first touch counts.
void TableView::touchesEnded(const std::vector<Touch>& touches) {
  if (touches.empty()) return;
  ensureLayout();
  Point pt = touches.front().locationIn(this);
  if (confirming_.lock()) {
    cancelDeleteConfirmation();
    return;
  }
  if (auto p = indexPathForRowAtPoint(pt)) tapRow(*p);
}

// --- editing ---------------------------------------------------------------

bool TableView::swipeToDelete(const IndexPath& p) {
  // Shows a delete button on a visible, editable row whose editing style is Delete, closing any
  // other confirmation first. The title is Delete unless a delegate supplies one. Pressing the
  // button calls confirmDelete while the table lives.
  auto keep = weak_from_this().lock();
  ensureLayout();
  auto cell = visible_.cell(p);
  if (!cell) return false;
  auto* ds = dataSource_.get();
  if (!ds || !ds->canEditRowAtIndexPath(*this, p)) return false;
  auto style = TableViewCellEditingStyle::Delete;
  if (auto* d = delegate_.get()) style = d->editingStyleForRowAtIndexPath(*this, p);
  if (style != TableViewCellEditingStyle::Delete) return false;
  cancelDeleteConfirmation();
  std::string title = "Delete";
  if (auto* d = delegate_.get()) {
    title = d->titleForDeleteConfirmationButton(*this, p);
    d->willBeginEditingRowAtIndexPath(*this, p);
  }
  Weak<TableView> weak(this);
  cell->showDeleteConfirmation(title, [weak] {
    if (TableView* t = weak.get()) t->confirmDelete();
  });
  confirming_ = cell;
  return true;
}

std::optional<IndexPath> TableView::indexPathShowingDeleteConfirmation() {
  auto cell = confirming_.lock();
  if (!cell) return std::nullopt;
  return indexPathForCell(*cell);
}

// The confirmation is cleared before commitEditingStyle, so a data source that deletes the row and
// updates the table finds none open. A cell no longer on screen gives false without committing.
bool TableView::confirmDelete() {
  auto keep = weak_from_this().lock();
  auto cell = confirming_.lock();
  if (!cell) return false;
  auto p = indexPathForCell(*cell);
  cell->hideDeleteConfirmation();
  confirming_.reset();
  if (!p) return false;
  if (auto* ds = dataSource_.get())
    ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, *p);
  if (auto* d = delegate_.get()) d->didEndEditingRowAtIndexPath(*this, *p);
  return true;
}

// Closing a confirmation notifies the delegate only if the cell still maps to a row.
void TableView::cancelDeleteConfirmation() {
  auto cell = confirming_.lock();
  if (!cell) return;
  auto p = indexPathForCell(*cell);
  cell->hideDeleteConfirmation();
  confirming_.reset();
  if (p)
    if (auto* d = delegate_.get()) d->didEndEditingRowAtIndexPath(*this, *p);
}

// The data source may map a title to a different section; without one, the index position is the
// section. An out-of-range section consumes the tap without scrolling. Otherwise the section's top
// is placed just below the top inset, clamped to the scrollable range.
bool TableView::tapSectionIndex(long index) {
  ensureGeometry();
  if (index < 0 || index >= static_cast<long>(indexTitles_.size())) return false;
  long section = index;
  if (auto* ds = dataSource_.get())
    section = ds->sectionForSectionIndexTitle(*this, indexTitles_[static_cast<std::size_t>(index)],
                                              index);
  if (section < 0 || section >= static_cast<long>(sections_.size())) return true;
  Rect r = rectForSection(section);
  Point min = minimumContentOffset(), max = maximumContentOffset();
  setContentOffset({contentOffset().x, std::clamp(r.y() - contentInset().top, min.y, max.y)});
  return true;
}

// Only visible cells with a detail accessory report the tap to the delegate.
bool TableView::tapAccessoryButton(const IndexPath& p) {
  auto cell = cellForRowAtIndexPath(p);
  if (!cell) return false;
  auto a = cell->accessoryType();
  if (a != TableViewCellAccessory::DetailButton &&
      a != TableViewCellAccessory::DetailDisclosureButton)
    return false;
  if (auto* d = delegate_.get()) d->accessoryButtonTappedForRowWithIndexPath(*this, p);
  return true;
}

// Row counts are shown only while the geometry cache is valid.
std::string TableView::dumpDetails() const {
  std::string s = ScrollView::dumpDetails();
  if (style_ == TableViewStyle::Grouped) s += " grouped";
  if (geometryValid_) {
    s += " rows=[";
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (i) s += ",";
      s += std::to_string(sections_[i].rows);
    }
    s += "]";
  }
  if (!selected_.empty()) {
    s += " selected=";
    bool first = true;
    for (auto& p : selected_) {
      if (!first) s += ",";
      first = false;
      s += toString(p);
    }
  }
  return s;
}

}  // namespace ui
