/*
 * Implements a table on top of ScrollView. computeGeometry() asks the data source and delegate for
 * sections, rows and heights and stores their positions in sections_. layoutCells() places cells
 * only for rows inside the bounds, recycling cells that leave through a reuse pool keyed by
 * identifier. Scrolling, resizing and updates only invalidate state through lazy_ and ask for
 * layout; queries call ensureGeometry() or ensureLayout() before they read. Row and section
 * updates are applied at once or queued between beginUpdates() and endUpdates(), checked by
 * TableUpdatePlan and used to carry cells and selection to their new paths.
 */
#include "platform/ui/lists/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/lists/TableUpdatePlan.h"

namespace ui {

namespace {

// The section index down the right edge.
class TableIndexView : public View {
 public:
  // Lists each index label's text, separated by commas, after a leading space.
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

// Grouped tables default to 10-point section headers and footers, plain ones to 22.
TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Grouped ? 10 : 22),
      sectionFooterHeight_(style == TableViewStyle::Grouped ? 10 : 22) {
  setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb255(239, 239, 244)
                                                      : Color::whiteColor());
  // Always bounces vertically, so a table with few rows can still be dragged down past its top.
  setAlwaysBounceVertical(true);
  // A left swipe on an editable row shows its delete confirmation. Enabled
  // only while a row on screen is editable, so a swipe elsewhere still
  // reaches what lies under the table (a paging container).
  swipeRecognizer_ = std::make_shared<SwipeGestureRecognizer>();
  swipeRecognizer_->setDirection(SwipeDirection::Left);
  swipeRecognizer_->setEnabled(false);
  Weak<TableView> weak(this);
  // Holds the table weakly, since the table owns the recognizer. A swipe that does not land on a
  // row does nothing.
  swipeRecognizer_->addAction([weak](GestureRecognizer& g) {
    TableView* t = weak.get();
    if (!t) return;
    if (auto p = t->indexPathForRowAtPoint(g.locationInView(t))) t->swipeToDelete(*p);
  });
  addGestureRecognizer(swipeRecognizer_);
}

TableView::~TableView() = default;

void TableView::setDataSource(Weak<TableViewDataSource> ds) {
  dataSource_ = std::move(ds);
  geometryChanged();
}

void TableView::setDelegate(Weak<TableViewDelegate> d) {
  delegate_ = d;
  // The same object is set as the scroll delegate, so it also hears scroll events.
  ScrollView::setDelegate(Weak<ScrollViewDelegate>(d));
  geometryChanged();
}

void TableView::setRowHeight(double h) {
  rowHeight_ = h;
  geometryChanged();
}

void TableView::setSectionHeaderHeight(double h) {
  sectionHeaderHeight_ = h;
  geometryChanged();
}

void TableView::setSectionFooterHeight(double h) {
  sectionFooterHeight_ = h;
  geometryChanged();
}

void TableView::setBackgroundView(ViewPtr v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
    // Kept at subview index 0, behind the cells; layoutCells() counts it when it orders cells.
    insertSubview(backgroundView_, 0);
  }
}

void TableView::setTableHeaderView(ViewPtr v) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(v);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  geometryChanged();
}

void TableView::setTableFooterView(ViewPtr v) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(v);
  if (tableFooterView_) addSubview(tableFooterView_);
  geometryChanged();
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

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier,
                                                              const IndexPath& indexPath) {
  auto cell = dequeueReusableCell(identifier);
  // A null cell means nothing is registered under the identifier; this overload turns that into an
  // error naming the row.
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

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell, const IndexPath& p) {
  if (!cell) return;
  // A cell showing the delete confirmation stops being tracked, so a later tap does not cancel a
  // confirmation on a reused cell.
  if (confirming_.lock() == cell) confirming_.reset();
  cell->hideDeleteConfirmation();
  // Removed only if this table is still its superview.
  if (cell->superview().get() == this) cell->removeFromSuperview();
  if (auto* d = delegate_.get()) d->didEndDisplayingCell(*this, *cell, p);
  // Cells without a reuse identifier are only removed, never pooled.
  if (!cell->reuseIdentifier().empty()) cellPool_.recycle(cell->reuseIdentifier(), cell, 64);
}

void TableView::dropCells() {
  visible_.dropAll([this](auto& cell, auto& p) { enqueue(cell, p); });
  highlighted_.reset();
  dropSupplementaryViews();
}

void TableView::recycleSupplementary(const ViewPtr& v) {
  v->removeFromSuperview();
  // Only header and footer views with a reuse identifier go back to the pool; other views are just
  // removed.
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

void TableView::computeGeometry() {
  auto* ds = dataSource_.get();
  // A missing data source or a negative count gives no sections; row counts below are treated the
  // same way.
  long n = ds ? std::max(0L, ds->numberOfSections(*this)) : 0;
  bool grouped = style_ == TableViewStyle::Grouped;
  double width = bounds().width();
  // Sections start below the table header view.
  double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;

  auto given = [grouped](std::optional<double> h) -> std::optional<double> {
    // In a grouped table a height of 0 from the delegate means the default height; negative
    // heights become 0.
    if (!h || (grouped && *h == 0)) return std::nullopt;
    return std::max(0.0, *h);
  };

  std::vector<Section> sections(static_cast<std::size_t>(n));
  for (long s = 0; s < n; ++s) {
    Section& sec = sections[static_cast<std::size_t>(s)];
    // The data source and delegate are read again through their weak references before each call,
    // so one that goes away during the loop is not used.
    ds = dataSource_.get();
    long rows = ds ? std::max(0L, ds->numberOfRowsInSection(*this, s)) : 0;
    auto* dg = delegate_.get();
    if (auto h = given(dg ? dg->heightForHeaderInSection(*this, s) : std::nullopt)) {
      sec.header = *h;
    } else if (grouped) {
      sec.header = sectionHeaderHeight_;
    } else {
      auto title = ds ? ds->titleForHeaderInSection(*this, s) : std::nullopt;
      // A plain table shows a header only for a non-empty title.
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
    // Example: header view 44 high, and a plain section with a title and two rows of 44. That
    // gives top 44, header 22, rows at 66 and 110, height 110, and the next section at 154.
    sec.top = y;
    double ry = y + sec.header;
    sec.rows.resize(static_cast<std::size_t>(rows));
    for (long r = 0; r < rows; ++r) {
      dg = delegate_.get();
      auto h = dg ? dg->heightForRowAtIndexPath(*this, {s, r}) : std::nullopt;
      double rh = h ? std::max(0.0, *h) : rowHeight_;
      sec.rows[static_cast<std::size_t>(r)] = {ry, rh};
      ry += rh;
    }
    sec.height = ry + sec.footer - y;
    y = ry + sec.footer;
  }
  sections_ = std::move(sections);
  if (tableHeaderView_) {
    Rect f = tableHeaderView_->frame();
    tableHeaderView_->setFrame({0, 0, width, f.height()});
  }
  if (tableFooterView_) {
    Rect f = tableFooterView_->frame();
    // The footer view goes after the last section, and its height ends the content.
    tableFooterView_->setFrame({0, y, width, f.height()});
    y += f.height();
  }
  contentHeight_ = y;
  ds = dataSource_.get();
  // Section index titles are refreshed on every geometry pass; setIndexTitles() ignores an
  // unchanged list.
  setIndexTitles(ds ? ds->sectionIndexTitles(*this) : std::vector<std::string>{});
  Size size{width, contentHeight_};
  // contentSizeWillChange() is called only for a real change, before the size is set.
  if (size != contentSize()) {
    contentSizeWillChange(contentSize(), size);
    setContentSize(size);
  }
  geometryDidChange();
}

long TableView::numberOfSections() {
  ensureGeometry();
  return static_cast<long>(sections_.size());
}

long TableView::numberOfRowsInSection(long section) {
  ensureGeometry();
  // An out-of-range section counts as having no rows rather than throwing.
  if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
  return sections_[static_cast<std::size_t>(section)].rowCount();
}

// Unlike the rect queries, which return an empty rect, this throws std::out_of_range with the
// caller's name.
void TableView::checkIndexPath(const IndexPath& p, const char* what) {
  ensureGeometry();
  if (p.section < 0 || p.section >= static_cast<long>(sections_.size()) || p.row < 0 ||
      p.row >= sections_[static_cast<std::size_t>(p.section)].rowCount())
    throw std::out_of_range(std::string(what) + ": row " + toString(p) + " is not in the table");
}

Rect TableView::rectForSection(long section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return {0, s.top, bounds().width(), s.height};
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& p) {
  ensureGeometry();
  if (p.section < 0 || p.section >= static_cast<long>(sections_.size())) return {};
  const Section& s = sections_[static_cast<std::size_t>(p.section)];
  if (p.row < 0 || p.row >= s.rowCount()) return {};
  const RowSpan& row = s.rows[static_cast<std::size_t>(p.row)];
  return {0, row.top, bounds().width(), row.height};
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
  // The footer fills the bottom of the section's rect.
  return {0, s.top + s.height - s.footer, bounds().width(), s.footer};
}

std::optional<IndexPath> TableView::rowAt(Point p) const {
  for (std::size_t si = 0; si < sections_.size(); ++si) {
    const Section& s = sections_[si];
    if (p.y < s.top || p.y >= s.bottom()) continue;
    // upper_bound on row tops finds the first row starting below the point, so the row before it
    // is the only one that can contain it. Example: rows at 66 (44 high) and 110. y 100 gives row
    // 0; y 50 falls in the header and gives nullopt, as does a point in the footer.
    auto it = std::ranges::upper_bound(s.rows, p.y, {}, &RowSpan::top);
    if (it == s.rows.begin()) return std::nullopt;
    auto r = static_cast<std::size_t>(it - s.rows.begin() - 1);
    if (p.y < s.rows[r].top + s.rows[r].height)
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

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
  ensureLayout();
  return visible_.indexPathOf(cell);
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& r) {
  ensureGeometry();
  std::vector<IndexPath> out;
  double top = r.minY(), bottom = r.maxY();
  for (std::size_t si = 0; si < sections_.size(); ++si) {
    const Section& s = sections_[si];
    if (s.bottom() <= top || s.top >= bottom) continue;
    auto it = std::ranges::upper_bound(s.rows, top, {}, &RowSpan::top);
    // Starts from the row containing the top and takes every row with height that overlaps [top,
    // bottom). A row ending exactly at the top is left out, as are zero-height rows.
    std::size_t r = it == s.rows.begin() ? 0 : static_cast<std::size_t>(it - s.rows.begin() - 1);
    for (; r < s.rows.size() && s.rows[r].top < bottom; ++r)
      if (s.rows[r].height > 0 && s.rows[r].top + s.rows[r].height > top)
        out.push_back({static_cast<long>(si), static_cast<long>(r)});
  }
  return out;
}

// --- cells on screen --------------------------------------------------------

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Cells are invalidated on every layout pass, so ensureLayout() places them again for the
  // current bounds.
  lazy_.invalidateCells();
  ensureLayout();
}

void TableView::setCellSelectedState(TableViewCell& cell, const IndexPath& p) {
  bool sel = selected_.count(p) > 0;
  // Only a changed state is set, unanimated, so a reused or newly shown cell takes its row's
  // selection.
  if (cell.isSelected() != sel) cell.setSelected(sel, false);
}

void TableView::layoutCells() {
  Rect vis = bounds();
  double width = vis.width();
  if (backgroundView_) backgroundView_->setFrame(vis);

  std::vector<IndexPath> want =
      vis.height() > 0 ? indexPathsForRowsInRect(vis) : std::vector<IndexPath>{};
  // Rows that left the bounds are enqueued first, so their cells can be dequeued for the rows this
  // pass adds.
  visible_.dropExcept({want.begin(), want.end()},
                      [this](auto& cell, auto& p) { enqueue(cell, p); });

  // Cells are inserted in row order just above the background view, so headers, footers and the
  // index added afterwards lie on top of them.
  std::size_t base = backgroundView_ ? 1 : 0;
  std::size_t order = 0;
  for (const IndexPath& p : want) {
    if (!lazy_.geometryValid()) break;  // reloaded from inside a data-source call
    Rect r = rectForRowAtIndexPath(p);
    if (auto shown = visible_.cell(p)) {
      shown->setFrame({0, r.y(), width, r.height()});
      insertSubview(shown, base + order++);
      continue;
    }
    auto* ds = dataSource_.get();
    if (!ds) break;
    // Counts each cell asked of the data source.
    ++cellRequests_;
    auto cell = ds->cellForRowAtIndexPath(*this, p);
    if (!cell)
      throw std::logic_error("the table's data source gave no cell for row " + toString(p));
    // Checked again, as the call itself may have reloaded; the cell is then dropped unused.
    if (!lazy_.geometryValid()) break;
    visible_.map()[p] = cell;
    cell->setFrame({0, r.y(), width, r.height()});
    setCellSelectedState(*cell, p);
    insertSubview(cell, base + order++);
    if (auto* d = delegate_.get()) d->willDisplayCell(*this, *cell, p);
    // The cell is laid out before it is shown, after willDisplayCell has run.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
  }

  for (long s = 0; lazy_.geometryValid() && s < static_cast<long>(sections_.size()); ++s) {
    placeSupplementary(true, s, vis);
    placeSupplementary(false, s, vis);
  }
  for (auto* map : {&headers_, &footers_})
    for (auto it = map->begin(); it != map->end();) {
      // Views for sections that no longer exist are removed from the table here, without going
      // back to the pool.
      if (it->first >= static_cast<long>(sections_.size())) {
        if (it->second) it->second->removeFromSuperview();
        it = map->erase(it);
      } else {
        ++it;
      }
    }
  updateIndexView();
  // Recomputed on every layout, from the visible rows only.
  bool editable = false;
  if (auto* ds = dataSource_.get())
    for (auto& [p, cell] : visible_.map())
      if (ds->canEditRowAtIndexPath(*this, p)) {
        editable = true;
        break;
      }
  swipeRecognizer_->setEnabled(editable);
}

void TableView::placeSupplementary(bool header, long section, const Rect& vis) {
  auto& map = header ? headers_ : footers_;
  Rect r = header ? rectForHeaderInSection(section) : rectForFooterInSection(section);
  // Wanted when it has height and overlaps the visible rect; one scrolled out is recycled and
  // forgotten.
  bool want = r.height() > 0 && r.maxY() > vis.minY() && r.minY() < vis.maxY();
  auto it = map.find(section);
  if (!want) {
    if (it != map.end()) {
      if (auto v = it->second) recycleSupplementary(v);
      map.erase(it);
    }
    return;
  }
  // An existing entry, even a null one, is only moved, so the delegate is not asked again for that
  // section until it leaves the view.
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
    // Without a delegate view, a non-empty title gives a built-in header or footer view, with its
    // own background colour in plain tables.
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
  // A null view is stored too, marking the section as asked.
  map[section] = v;
  if (!v) return;
  v->setFrame(r);
  addSubview(v);
}

void TableView::setIndexTitles(std::vector<std::string> titles) {
  // An unchanged list keeps the labels already built.
  if (titles == indexTitles_) return;
  indexTitles_ = std::move(titles);
  indexLabelsValid_ = false;
}

void TableView::updateIndexView() {
  if (indexTitles_.empty()) {
    if (indexView_) indexView_->removeFromSuperview();
    indexView_.reset();
    return;
  }
  if (!indexView_) indexView_ = std::make_shared<TableIndexView>();
  // The index stays on the right edge of what shows; its labels are built
  // again only when the titles, their colours or the table's height change,
  // not on every scroll.
  Rect b = bounds();
  // A height change rebuilds the labels, since they are centred on it.
  if (indexView_->frame().height() != b.height()) indexLabelsValid_ = false;
  // The index is 15 points wide at the right edge of the bounds. Since the bounds origin is the
  // offset, it stays in view while the content scrolls.
  indexView_->setFrame({b.x() + b.width() - 15, b.y(), 15, b.height()});
  if (!indexLabelsValid_) {
    indexLabelsValid_ = true;
    if (sectionIndexBg_) indexView_->setBackgroundColor(sectionIndexBg_);
    auto subs = indexView_->subviews();
    for (auto& s : subs) s->removeFromSuperview();
    // Labels are 14 high and centred as a block: 5 titles in a 480-high table start at (480 - 70)
    // / 2 = 205.
    double h = 14, top = (b.height() - h * static_cast<double>(indexTitles_.size())) / 2;
    for (std::size_t i = 0; i < indexTitles_.size(); ++i) {
      auto label = std::make_shared<Label>(Rect{0, top + h * static_cast<double>(i), 15, h});
      label->setText(indexTitles_[i]);
      label->setFont(Font::boldSystem(11));
      label->setTextAlignment(TextAlignment::Center);
      label->setTextColor(sectionIndexColor_.value_or(Color::rgb255(0, 122, 255)));
      indexView_->addSubview(label);
    }
  }
  addSubview(indexView_);
}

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
  if (event == ScrollEvent::DidScroll) {
    // Scrolling only marks cells stale and asks for layout; cells change when layout runs, not
    // inside the scroll event.
    lazy_.invalidateCells();
    setNeedsLayout();
  }
}

void TableView::boundsSizeChanged(Size oldSize) {
  ScrollView::boundsSizeChanged(oldSize);
  lazy_.invalidateCells();
  // A width change with valid geometry stretches the header and footer views and the content
  // width; rows are not measured again.
  if (lazy_.geometryValid() && oldSize.width != bounds().width()) {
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

void TableView::record(const TableUpdate& u) {
  // The log keeps the latest 256 updates, dropping the oldest.
  if (updateLog_.size() >= 256) updateLog_.erase(updateLog_.begin());
  updateLog_.push_back(u);
}

void TableView::reloadData() {
  TableUpdate u;
  // batched marks an update made between beginUpdates() and endUpdates().
  u.batched = updateDepth_ > 0;
  record(u);
  // A reload clears selection, since old paths may no longer name the same rows.
  selected_.clear();
  // Asked from inside a data-source call during layout, the layout pass
  // drops what it placed and starts again.
  lazy_.reloadNow();
  setNeedsLayout();
}

void TableView::reloadSectionIndexTitles() {
  auto* ds = dataSource_.get();
  setIndexTitles(ds ? ds->sectionIndexTitles(*this) : std::vector<std::string>{});
  updateIndexView();
}

void TableView::update(TableUpdate::Kind kind, std::vector<IndexPath> rows,
                       std::vector<long> sections, TableViewRowAnimation animation) {
  TableUpdate u;
  u.kind = kind;
  u.rows = std::move(rows);
  u.sections = std::move(sections);
  u.animation = animation;
  u.batched = updateDepth_ > 0;
  record(u);
  // Inside a batch the update waits for the outermost endUpdates(); on its own it is applied at
  // once as a batch of one.
  if (u.batched)
    pending_.push_back(std::move(u));
  else
    applyUpdates({std::move(u)});
}

void TableView::reloadRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation) {
  update(TableUpdate::Kind::ReloadRows, rows, {}, animation);
}

void TableView::insertRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation) {
  update(TableUpdate::Kind::InsertRows, rows, {}, animation);
}

void TableView::deleteRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation) {
  update(TableUpdate::Kind::DeleteRows, rows, {}, animation);
}

void TableView::moveRow(const IndexPath& from, const IndexPath& to) {
  update(TableUpdate::Kind::MoveRow, {from, to}, {}, TableViewRowAnimation::None);
}

void TableView::insertSections(const std::vector<long>& sections, TableViewRowAnimation animation) {
  update(TableUpdate::Kind::InsertSections, {}, sections, animation);
}

void TableView::deleteSections(const std::vector<long>& sections, TableViewRowAnimation animation) {
  update(TableUpdate::Kind::DeleteSections, {}, sections, animation);
}

void TableView::reloadSections(const std::vector<long>& sections, TableViewRowAnimation animation) {
  update(TableUpdate::Kind::ReloadSections, {}, sections, animation);
}

void TableView::beginUpdates() {
  ++updateDepth_;
}

void TableView::endUpdates() {
  // An unmatched call does nothing, and only the outermost call applies the queue.
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0) return;
  auto updates = std::move(pending_);
  // Cleared after the move, since a moved-from vector's contents are unspecified.
  pending_.clear();
  applyUpdates(std::move(updates));
}

void TableView::performBatchUpdates(const std::function<void()>& updates) {
  // A batch that throws takes back its own level and what it queued, and
  // nothing more: a batch around it keeps its queue for its endUpdates().
  const int depth = updateDepth_;
  // Example: at depth 1 with 2 queued, an inner batch that queues 3 and then throws leaves depth 1
  // with the first 2.
  const std::size_t queued = pending_.size();
  beginUpdates();
  try {
    if (updates) updates();
  } catch (...) {
    updateDepth_ = depth;
    if (pending_.size() > queued)
      pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(queued), pending_.end());
    throw;
  }
  endUpdates();
}

std::vector<long> TableView::rowCounts() const {
  std::vector<long> counts;
  counts.reserve(sections_.size());
  for (const Section& s : sections_) counts.push_back(s.rowCount());
  return counts;
}

void TableView::applyUpdates(std::vector<TableUpdate> updates) {
  if (updates.empty()) return;
  if (!lazy_.geometryValid() || lazy_.inLayout()) {
    // Never loaded (or a reload is due): the table loads what the data
    // source answers now, as the platform does.
    lazy_.reload();
    ensureGeometry();
    setNeedsLayout();
    return;
  }
  // The plan is built from the counts before the batch, and computeGeometry() then asks the data
  // source for the new ones. The old counts must therefore be checked before that call and the new
  // ones after it.
  TableUpdatePlan plan(updates, rowCounts());
  if (auto why = plan.checkOldCounts(); !why.empty()) rejectUpdate(why);
  lazy_.computeGeometry();
  if (auto why = plan.checkNewCounts(rowCounts()); !why.empty()) rejectUpdate(why);
  moveCells(plan);
}

void TableView::rejectUpdate(const std::string& why) {
  // The table shows what the data source answers now, from scratch.
  lazy_.reload();
  selected_.clear();
  ensureGeometry();
  setNeedsLayout();
  throw std::logic_error("invalid table update: " + why);
}

void TableView::moveCells(const TableUpdatePlan& plan) {
  // Rows that stay keep their cells and their selection, at new places.
  auto old = std::move(visible_.map());
  visible_.map().clear();
  std::vector<std::pair<IndexPath, std::shared_ptr<TableViewCell>>> gone;
  for (auto& [p, cell] : old) {
    if (auto np = plan.newPath(p))
      visible_.map()[*np] = cell;
    else
      gone.emplace_back(p, cell);
  }
  // Cells of deleted or reloaded rows go back to the pool; the next layout asks the data source
  // afresh for reloaded rows.
  for (auto& [p, cell] : gone) enqueue(cell, p);
  std::set<IndexPath> sel;
  // Selected rows follow their rows; deleted or reloaded ones lose their selection.
  for (auto& p : selected_)
    if (auto np = plan.newPath(p)) sel.insert(*np);
  selected_ = std::move(sel);
  highlighted_.reset();
  // Headers and footers are all dropped, as section indices may have shifted; layout builds them
  // again.
  dropSupplementaryViews();
  lazy_.invalidateCells();
  setNeedsLayout();
}

// --- scrolling -------------------------------------------------------------

void TableView::scrollToRowAtIndexPath(const IndexPath& p, TableViewScrollPosition position,
                                       bool animated) {
  checkIndexPath(p, "scrollToRowAtIndexPath");
  Rect r = rectForRowAtIndexPath(p);
  Rect b = bounds();
  const EdgeInsets& in = contentInset();
  double y = b.y();
  double visibleTop = b.y() + in.top, visibleBottom = b.maxY() - in.bottom;
  switch (position) {
    case TableViewScrollPosition::Top:
      // Example: a row at y 200 with a top inset of 64 puts the offset at 136, the row just under
      // the inset.
      y = r.y() - in.top;
      break;
    case TableViewScrollPosition::Bottom:
      y = r.maxY() - b.height() + in.bottom;
      break;
    case TableViewScrollPosition::Middle:
      // Centres the row in the area between the insets.
      y = r.midY() - (b.height() - in.top - in.bottom) / 2 - in.top;
      break;
    case TableViewScrollPosition::None:
      // Moves only when the row lies outside the band between the insets, and then by the least
      // amount.
      if (r.y() < visibleTop)
        y = r.y() - in.top;
      else if (r.maxY() > visibleBottom)
        y = r.maxY() - b.height() + in.bottom;
      break;
  }
  Point min = minimumContentOffset(), max = maximumContentOffset();
  // Clamped without rubber-banding, so the last rows cannot be scrolled above the bottom.
  y = std::clamp(y, min.y, max.y);
  setContentOffset({b.x(), y}, animated);
}

void TableView::scrollToNearestSelectedRow(TableViewScrollPosition position, bool animated) {
  // Uses the first selected row in the set's order, which is the smallest path.
  if (auto p = indexPathForSelectedRow()) scrollToRowAtIndexPath(*p, position, animated);
}

// --- selection -------------------------------------------------------------

void TableView::setAllowsSelection(bool a) {
  allowsSelection_ = a;
  // Turning selection off deselects every row, unanimated.
  if (!a)
    detail::forEachSelectedExcept(selected_, std::nullopt,
                                  [this](const IndexPath& p) { deselectRowAtIndexPath(p, false); });
}

void TableView::setAllowsMultipleSelection(bool a) {
  allowsMultipleSelection_ = a;
  // Multiple selection turns selection on; turning it off leaves selection as it was.
  if (a) allowsSelection_ = true;
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
  return {selected_.begin(), selected_.end()};
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& p, bool animated,
                                     TableViewScrollPosition position) {
  // An invalid path throws before any selection changes; a null one clears the selection.
  if (p) checkIndexPath(*p, "selectRowAtIndexPath");
  if (!p || !allowsMultipleSelection_)
    detail::forEachSelectedExcept(selected_, p,
                                  [&](const IndexPath& q) { deselectRowAtIndexPath(q, animated); });
  if (!p) return;
  // Programmatic selection tells the delegate nothing; only userSelect() and userDeselect() do.
  selected_.insert(*p);
  if (auto cell = visible_.cell(*p)) cell->setSelected(true, animated);
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*p, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& p, bool animated) {
  selected_.erase(p);
  if (auto cell = visible_.cell(p)) cell->setSelected(false, animated);
}

void TableView::setEditing(bool editing, bool /*animated*/) {
  editing_ = editing;
  // Leaving editing hides any open delete confirmation.
  if (!editing) cancelDeleteConfirmation();
}

void TableView::userDeselect(const IndexPath& p) {
  std::optional<IndexPath> q = p;
  // The delegate may redirect the deselection to another row or veto it with nullopt; didDeselect
  // hears the path actually deselected.
  if (auto* d = delegate_.get()) q = d->willDeselectRowAtIndexPath(*this, p);
  if (!q) return;
  deselectRowAtIndexPath(*q, true);
  if (auto* d = delegate_.get()) d->didDeselectRowAtIndexPath(*this, *q);
}

void TableView::userSelect(const IndexPath& p) {
  std::optional<IndexPath> target = p;
  if (auto* d = delegate_.get()) target = d->willSelectRowAtIndexPath(*this, p);
  if (!target) return;
  // Other rows are deselected through userDeselect(), so the delegate hears of each one and may
  // keep it.
  if (!allowsMultipleSelection_)
    detail::forEachSelectedExcept(selected_, target,
                                  [this](const IndexPath& q) { userDeselect(q); });
  selected_.insert(*target);
  if (auto cell = visible_.cell(*target)) cell->setSelected(true, true);
  if (auto* d = delegate_.get()) d->didSelectRowAtIndexPath(*this, *target);
}

bool TableView::tapRow(const IndexPath& p) {
  auto keep = weak_from_this().lock();
  ensureLayout();
  // While a delete confirmation is open, a tap only closes it and selects nothing.
  if (confirming_.lock()) {
    cancelDeleteConfirmation();
    return false;
  }
  auto cell = visible_.cell(p);
  if (!cell) return false;
  // Returns false when selection is off, or during editing when selection is not allowed then.
  if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return false;
  bool highlight = true;
  if (auto* d = delegate_.get()) highlight = d->shouldHighlightRowAtIndexPath(*this, p);
  if (highlight) {
    highlighted_ = p;
    // The highlight is switched on and off at once, since the tap is played synchronously.
    cell->setHighlighted(true, false);
    cell->setHighlighted(false, false);
    highlighted_.reset();
  }
  // With multiple selection a tap on a selected row deselects it; otherwise the tap selects.
  if (allowsMultipleSelection_ && selected_.count(p)) {
    userDeselect(p);
    return true;
  }
  userSelect(p);
  return true;
}

void TableView::touchesBegan(const std::vector<Touch>&) {}

void TableView::touchesCancelled(const std::vector<Touch>&) {}

void TableView::touchesEnded(const std::vector<Touch>& touches) {
  if (touches.empty()) return;
  ensureLayout();
  // Only the first touch counts, and a touch outside any row does nothing.
  Point pt = touches.front().locationIn(this);
  if (confirming_.lock()) {
    cancelDeleteConfirmation();
    return;
  }
  if (auto p = indexPathForRowAtPoint(pt)) tapRow(*p);
}

// --- editing ---------------------------------------------------------------

bool TableView::swipeToDelete(const IndexPath& p) {
  auto keep = weak_from_this().lock();
  ensureLayout();
  auto cell = visible_.cell(p);
  if (!cell) return false;
  auto* ds = dataSource_.get();
  // Rows the data source cannot edit, or whose editing style is not Delete, get no confirmation.
  if (!ds || !ds->canEditRowAtIndexPath(*this, p)) return false;
  auto style = TableViewCellEditingStyle::Delete;
  if (auto* d = delegate_.get()) style = d->editingStyleForRowAtIndexPath(*this, p);
  if (style != TableViewCellEditingStyle::Delete) return false;
  // An earlier confirmation is closed first, so its didEndEditing comes before this row's
  // willBeginEditing.
  cancelDeleteConfirmation();
  std::string title = "Delete";
  if (auto* d = delegate_.get()) {
    title = d->titleForDeleteConfirmationButton(*this, p);
    d->willBeginEditingRowAtIndexPath(*this, p);
  }
  Weak<TableView> weak(this);
  // The button's action holds the table weakly.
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

bool TableView::confirmDelete() {
  auto keep = weak_from_this().lock();
  auto cell = confirming_.lock();
  if (!cell) return false;
  // The path is read while the cell is still tracked. The confirmation is cleared before the data
  // source commits, so deleting the row there finds nothing to cancel.
  auto p = indexPathForCell(*cell);
  cell->hideDeleteConfirmation();
  confirming_.reset();
  if (!p) return false;
  if (auto* ds = dataSource_.get())
    ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, *p);
  if (auto* d = delegate_.get()) d->didEndEditingRowAtIndexPath(*this, *p);
  return true;
}

void TableView::cancelDeleteConfirmation() {
  auto cell = confirming_.lock();
  if (!cell) return;
  auto p = indexPathForCell(*cell);
  cell->hideDeleteConfirmation();
  confirming_.reset();
  if (p)
    if (auto* d = delegate_.get()) d->didEndEditingRowAtIndexPath(*this, *p);
}

bool TableView::tapSectionIndex(long index) {
  ensureGeometry();
  if (index < 0 || index >= static_cast<long>(indexTitles_.size())) return false;
  long section = index;
  // The data source may map a title to another section; by default the index position is the
  // section.
  if (auto* ds = dataSource_.get())
    section = ds->sectionForSectionIndexTitle(*this, indexTitles_[static_cast<std::size_t>(index)],
                                              index);
  // A tap on a title whose section does not exist counts as handled but scrolls nowhere.
  if (section < 0 || section >= static_cast<long>(sections_.size())) return true;
  Rect r = rectForSection(section);
  Point min = minimumContentOffset(), max = maximumContentOffset();
  // Brings the section's top just under the top inset, clamped within the content.
  setContentOffset({contentOffset().x, std::clamp(r.y() - contentInset().top, min.y, max.y)});
  return true;
}

bool TableView::tapAccessoryButton(const IndexPath& p) {
  auto cell = cellForRowAtIndexPath(p);
  if (!cell) return false;
  auto a = cell->accessoryType();
  // Only detail button accessories respond; other accessories return false.
  if (a != TableViewCellAccessory::DetailButton &&
      a != TableViewCellAccessory::DetailDisclosureButton)
    return false;
  if (auto* d = delegate_.get()) d->accessoryButtonTappedForRowWithIndexPath(*this, p);
  return true;
}

std::string TableView::dumpDetails() const {
  std::string s = ScrollView::dumpDetails();
  if (style_ == TableViewStyle::Grouped) s += " grouped";
  // Row counts are shown only while geometry is valid, so the dump makes no data-source call.
  if (lazy_.geometryValid()) {
    s += " rows=[";
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (i) s += ",";
      s += std::to_string(sections_[i].rowCount());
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
