/*
 * Lays out items in flow lines and shows them as reusable cells on a scroll view. computeGeometry
 * asks the data source and delegate for counts, insets, spacings and sizes, then stores every
 * frame in sections_ and sets the content size. layoutCells compares those frames with the bounds:
 * it gives unwanted cells back to the reuse pool through enqueue and asks the data source for new
 * ones. lazy_ decides when geometry and placement run, and every data change reloads all cells.
 * The selected_ set holds the selection and is applied to cells as they appear.
 */
#include "platform/ui/lists/CollectionView.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// A rect with no width or height never overlaps, so zero-sized headers and footers are never
// requested; strict comparisons mean shared edges do not count, so an item spanning y 0 to 50
// misses bounds that start at y 50.
bool overlaps(const Rect& a, const Rect& b) {
  return a.width() > 0 && a.height() > 0 && a.minX() < b.maxX() && a.maxX() > b.minX() &&
         a.minY() < b.maxY() && a.maxY() > b.minY();
}

}  // namespace

// --- cell ------------------------------------------------------------------

CollectionViewCell::CollectionViewCell() : CollectionViewCell(Rect{0, 0, 50, 50}) {}

// The content view fills the cell from its own origin and is the cell's first subview.
CollectionViewCell::CollectionViewCell(const Rect& frame)
    : CollectionReusableView(frame),
      contentView_(std::make_shared<View>(Rect{0, 0, frame.width(), frame.height()})) {
  addSubview(contentView_);
}

void CollectionViewCell::setBackgroundView(ViewPtr v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  // Index 0 keeps the background below the content view.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(ViewPtr v) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(v);
  updateBackgrounds();
}

void CollectionViewCell::setSelected(bool s) {
  selected_ = s;
  updateBackgrounds();
}

void CollectionViewCell::setHighlighted(bool h) {
  highlighted_ = h;
  updateBackgrounds();
}

void CollectionViewCell::updateBackgrounds() {
  if (!selectedBackgroundView_) return;
  if (selected_ || highlighted_) {
    selectedBackgroundView_->setFrame(bounds());
    // Index 1 puts the selected background above a plain background when one exists, and still
    // below the content view.
    insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
  } else {
    selectedBackgroundView_->removeFromSuperview();
  }
}

void CollectionViewCell::prepareForReuse() {
  // Clears the state a pooled cell carries; layoutCells sets selection again from selected_.
  if (selected_) setSelected(false);
  if (highlighted_) setHighlighted(false);
}

void CollectionViewCell::layoutSubviews() {
  Rect b{0, 0, bounds().width(), bounds().height()};
  contentView_->setFrame(b);
  if (backgroundView_) backgroundView_->setFrame(b);
  // The selected background gets a frame only while it is attached, that is while selected or
  // highlighted.
  if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this)
    selectedBackgroundView_->setFrame(b);
}

std::string CollectionViewCell::dumpDetails() const {
  std::string s;
  if (!reuseIdentifier().empty()) s += " reuse=" + reuseIdentifier();
  if (selected_) s += " selected";
  return s;
}

// --- collection --------------------------------------------------------------

CollectionView::CollectionView(const Rect& frame, CollectionViewFlowLayout layout)
    : ScrollView(frame), layout_(layout) {
  setBackgroundColor(Color::black());
}

CollectionView::~CollectionView() = default;

void CollectionView::setLayout(const CollectionViewFlowLayout& layout) {
  layout_ = layout;
  geometryChanged();
}

void CollectionView::setDataSource(Weak<CollectionViewDataSource> ds) {
  dataSource_ = std::move(ds);
  geometryChanged();
}

void CollectionView::setDelegate(Weak<CollectionViewDelegate> d) {
  delegate_ = d;
  // The same object also becomes the scroll-view delegate, so it hears scroll events as well.
  ScrollView::setDelegate(Weak<ScrollViewDelegate>(d));
  geometryChanged();
}

void CollectionView::reloadAll() {
  ++reloadCount_;
  // reloadNow drops the cells on screen and works out the geometry at once, unless a layout pass
  // runs; setNeedsLayout places the new cells at the next pass.
  lazy_.reloadNow();
  setNeedsLayout();
}

void CollectionView::registerCellFactory(const std::string& identifier, CellFactory factory) {
  cellPool_.registerFactory(identifier, std::move(factory));
}

void CollectionView::registerNib(const std::string& nibName, const std::string& identifier) {
  registerCellFactory(identifier, detail::nibFactory<CollectionViewCell>(nibName));
}

void CollectionView::registerSupplementaryFactory(const std::string& kind,
                                                  const std::string& identifier,
                                                  ViewFactory factory) {
  // Keys join kind and identifier, so "header/x" and "footer/x" stay in separate pools.
  viewPool_.registerFactory(kind + "/" + identifier, std::move(factory));
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& identifier, const IndexPath& indexPath) {
  // A pooled cell is prepared for reuse; a factory-made one takes the identifier if it has none;
  // when nothing is registered under the identifier, this throws.
  auto cell = cellPool_.dequeue(identifier, identifier);
  if (!cell)
    throw std::logic_error("unable to dequeue a cell with identifier " + identifier + " for item " +
                           toString(indexPath) + ": nothing is registered under it");
  return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& identifier, const IndexPath& indexPath) {
  auto v = viewPool_.dequeue(kind + "/" + identifier, identifier);
  if (!v)
    throw std::logic_error("unable to dequeue a " + kind + " view with identifier " + identifier +
                           " for " + toString(indexPath) + ": nothing is registered under it");
  return v;
}

std::size_t CollectionView::reusePoolSize(const std::string& identifier) const {
  return cellPool_.size(identifier);
}

void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell, const IndexPath& p) {
  if (!cell) return;
  // Removes the cell only if it is still this view's subview.
  if (cell->superview().get() == this) cell->removeFromSuperview();
  // The delegate hears the end of display before the cell enters the pool.
  if (auto* d = delegate_.get()) d->didEndDisplayingCell(*this, *cell, p);
  // At most 64 cells are kept per identifier; a cell without an identifier is not pooled.
  if (!cell->reuseIdentifier().empty()) cellPool_.recycle(cell->reuseIdentifier(), cell, 64);
}

void CollectionView::recycleSupplementary(const std::string& kind,
                                          const std::shared_ptr<CollectionReusableView>& v) {
  v->removeFromSuperview();
  if (!v->reuseIdentifier().empty()) viewPool_.recycle(kind + "/" + v->reuseIdentifier(), v);
}

void CollectionView::dropCells() {
  // dropAll empties the map before calling back, so enqueue and the delegate see no cells on
  // screen.
  visible_.dropAll([this](auto& cell, auto& p) { enqueue(cell, p); });
  for (auto& [key, v] : supplementary_)
    if (v) recycleSupplementary(key.first, v);
  supplementary_.clear();
}

// --- geometry ----------------------------------------------------------------

void CollectionView::computeGeometry() {
  // "Cross" runs across the scroll direction and "axis" runs along it; when vertical, cross is the
  // width and lines stack down the height.
  bool vertical = layout_.scrollDirection == CollectionViewScrollDirection::Vertical;
  double cross = vertical ? bounds().width() : bounds().height();
  // (cross position, axis position, cross length, axis length) -> rect
  auto rect = [vertical](double c, double a, double cl, double al) {
    return vertical ? Rect{c, a, cl, al} : Rect{a, c, al, cl};
  };
  auto crossLen = [vertical](Size s) { return vertical ? s.width : s.height; };
  auto axisLen = [vertical](Size s) { return vertical ? s.height : s.width; };

  auto* ds = dataSource_.get();
  // A negative count from the data source counts as zero.
  long n = ds ? std::max(0L, ds->numberOfSections(*this)) : 0;
  std::vector<Section> sections(static_cast<std::size_t>(n));
  double pos = 0;
  for (long s = 0; s < n; ++s) {
    Section& sec = sections[static_cast<std::size_t>(s)];
    // The weak handles are read again before each call, so an object released during an earlier
    // call is not used.
    ds = dataSource_.get();
    long count = ds ? std::max(0L, ds->numberOfItemsInSection(*this, s)) : 0;
    auto* d = delegate_.get();
    // Each per-section value falls back to the layout's default when there is no delegate or it
    // answers nullopt.
    EdgeInsets in =
        (d ? d->insetForSectionAtIndex(*this, s) : std::nullopt).value_or(layout_.sectionInset);
    d = delegate_.get();
    double lineSp = (d ? d->minimumLineSpacingForSectionAtIndex(*this, s) : std::nullopt)
                        .value_or(layout_.minimumLineSpacing);
    d = delegate_.get();
    double itemSp = (d ? d->minimumInteritemSpacingForSectionAtIndex(*this, s) : std::nullopt)
                        .value_or(layout_.minimumInteritemSpacing);
    d = delegate_.get();
    Size headerSize = (d ? d->referenceSizeForHeaderInSection(*this, s) : std::nullopt)
                          .value_or(layout_.headerReferenceSize);
    d = delegate_.get();
    Size footerSize = (d ? d->referenceSizeForFooterInSection(*this, s) : std::nullopt)
                          .value_or(layout_.footerReferenceSize);
    double start = pos;
    // The header spans the full cross length and comes before the section insets; the footer,
    // after the trailing inset, does the same.
    sec.header = rect(0, pos, cross, axisLen(headerSize));
    pos += axisLen(headerSize);
    double before = vertical ? in.top : in.left, after = vertical ? in.bottom : in.right;
    double lead = vertical ? in.left : in.top, trail = vertical ? in.right : in.bottom;
    pos += before;
    // The room for items is the cross length minus the leading and trailing insets, never below 0.
    double avail = std::max(0.0, cross - lead - trail);

    std::vector<Size> sizes(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
      d = delegate_.get();
      sizes[static_cast<std::size_t>(i)] =
          (d ? d->sizeForItemAtIndexPath(*this, {s, i}) : std::nullopt).value_or(layout_.itemSize);
    }
    sec.items.resize(static_cast<std::size_t>(count));
    std::optional<double> fullSpacing;
    std::size_t i = 0;
    bool firstLine = true;
    // Lines are filled greedily. A line always takes its first item, even one wider than the room,
    // and the 1e-9 tolerance lets an exact fit through.
    while (i < sizes.size()) {
      std::size_t j = i;
      double used = 0;
      while (j < sizes.size()) {
        double add = crossLen(sizes[j]) + (j > i ? itemSp : 0);
        if (j > i && used + add > avail + 1e-9) break;
        used += add;
        ++j;
      }
      std::size_t k = j - i;
      double sum = 0, lineExtent = 0;
      for (std::size_t t = i; t < j; ++t) {
        sum += crossLen(sizes[t]);
        lineExtent = std::max(lineExtent, axisLen(sizes[t]));
      }
      bool last = j == sizes.size();
      // A line with more than one item that is not the last spreads its slack evenly so it fills
      // the room. Example: room 330, three 100-wide items, spacing 10 gives a spread of (330 -
      // 300) / 2 = 15. A final line of two items then uses max(10, min(15, 130)) = 15 so it lines
      // up above; with no full line before it, the spacing stays 10.
      double spacing = itemSp;
      if (k > 1) {
        double spread = (avail - sum) / static_cast<double>(k - 1);
        if (!last) {
          spacing = spread;
          if (!fullSpacing) fullSpacing = spread;
        } else if (fullSpacing) {
          spacing = std::max(itemSp, std::min(*fullSpacing, spread));
        }
      }
      // Line spacing goes only between lines, not before the first.
      if (!firstLine) pos += lineSp;
      firstLine = false;
      double c = lead;
      for (std::size_t t = i; t < j; ++t) {
        double al = axisLen(sizes[t]);
        // Each item is centred on the line's extent: a 40-tall item on a 60-tall line is offset by
        // 10.
        sec.items[t] = rect(c, pos + (lineExtent - al) / 2, crossLen(sizes[t]), al);
        c += crossLen(sizes[t]) + spacing;
      }
      pos += lineExtent;
      i = j;
    }
    pos += after;
    sec.footer = rect(0, pos, cross, axisLen(footerSize));
    pos += axisLen(footerSize);
    // The section's whole rect, header to footer, lets layoutCells skip sections off screen.
    sec.all = rect(0, start, cross, pos - start);
  }
  sections_ = std::move(sections);
  Size size = vertical ? Size{cross, pos} : Size{pos, cross};
  content_ = size;
  // The content-size notice and setter run only when the size really changes.
  if (size != contentSize()) {
    contentSizeWillChange(contentSize(), size);
    setContentSize(size);
  }
}

long CollectionView::numberOfSections() {
  ensureGeometry();
  return static_cast<long>(sections_.size());
}

long CollectionView::numberOfItemsInSection(long section) {
  ensureGeometry();
  // An out-of-range section reports 0 items.
  if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
  return static_cast<long>(sections_[static_cast<std::size_t>(section)].items.size());
}

Rect CollectionView::frameForItemAtIndexPath(const IndexPath& p) {
  ensureGeometry();
  // An index path outside the collection yields an empty rect.
  if (p.section < 0 || p.section >= static_cast<long>(sections_.size())) return {};
  auto& items = sections_[static_cast<std::size_t>(p.section)].items;
  if (p.row < 0 || p.row >= static_cast<long>(items.size())) return {};
  return items[static_cast<std::size_t>(p.row)];
}

Rect CollectionView::frameForSupplementaryElement(const std::string& kind, long section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
  auto& s = sections_[static_cast<std::size_t>(section)];
  // Any kind other than the header gets the footer frame.
  return kind == kCollectionElementKindSectionHeader ? s.header : s.footer;
}

// Scans every item in section and row order and returns the first whose frame holds the point.
std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) {
  ensureGeometry();
  for (std::size_t s = 0; s < sections_.size(); ++s)
    for (std::size_t i = 0; i < sections_[s].items.size(); ++i)
      if (sections_[s].items[i].contains(p))
        return IndexPath{static_cast<long>(s), static_cast<long>(i)};
  return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) {
  // The visible map is filled only by placing cells, so placement is brought up to date first.
  ensureLayout();
  return visible_.indexPathOf(cell);
}

// --- on screen ---------------------------------------------------------------

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Every layout pass places cells again against the current bounds.
  lazy_.invalidateCells();
  ensureLayout();
}

void CollectionView::layoutCells() {
  Rect vis = bounds();
  std::vector<IndexPath> want;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    // Items are tested only in sections whose whole rect meets the bounds.
    if (!overlaps(sections_[s].all, vis)) continue;
    for (std::size_t i = 0; i < sections_[s].items.size(); ++i)
      if (overlaps(sections_[s].items[i], vis))
        want.push_back({static_cast<long>(s), static_cast<long>(i)});
  }
  // Unwanted cells go back to the pool before new ones are requested, so the data source can
  // dequeue them.
  visible_.dropExcept({want.begin(), want.end()},
                      [this](auto& cell, auto& p) { enqueue(cell, p); });
  std::size_t order = 0;
  for (const IndexPath& p : want) {
    // A data-source call may reload the view and invalidate the geometry; the pass then stops, and
    // lazy_ runs another against the new data.
    if (!lazy_.geometryValid()) break;
    Rect r = frameForItemAtIndexPath(p);
    if (auto shown = visible_.cell(p)) {
      shown->setFrame(r);
      // Inserting at a running index keeps cells in index-path order, beneath views added later
      // such as headers and footers.
      insertSubview(shown, order++);
      continue;
    }
    auto* ds = dataSource_.get();
    if (!ds) break;
    ++cellRequests_;
    auto cell = ds->cellForItemAtIndexPath(*this, p);
    if (!cell)
      throw std::logic_error("the collection's data source gave no cell for item " + toString(p));
    // If the request itself reloaded the view, the new cell is neither recorded nor shown.
    if (!lazy_.geometryValid()) break;
    visible_.map()[p] = cell;
    cell->setFrame(r);
    bool sel = selected_.count(p) > 0;
    // Selection comes from selected_, so cells from the pool match the current selection.
    if (cell->isSelected() != sel) cell->setSelected(sel);
    insertSubview(cell, order++);
    // willDisplay runs once the cell has its frame and its place among the subviews; its subviews
    // are then laid out at once.
    if (auto* d = delegate_.get()) d->willDisplayCell(*this, *cell, p);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
  }
  // Supplementary views are placed only while the geometry is still valid.
  for (long s = 0; lazy_.geometryValid() && s < static_cast<long>(sections_.size()); ++s) {
    placeSupplementary(kCollectionElementKindSectionHeader, s, vis);
    placeSupplementary(kCollectionElementKindSectionFooter, s, vis);
  }
}

void CollectionView::placeSupplementary(const std::string& kind, long section, const Rect& vis) {
  Rect r = frameForSupplementaryElement(kind, section);
  auto key = std::make_pair(kind, section);
  auto it = supplementary_.find(key);
  // A view that leaves the bounds goes back to its pool and its entry is erased, so it is asked
  // for again on its return.
  if (!overlaps(r, vis)) {
    if (it != supplementary_.end()) {
      if (auto v = it->second) recycleSupplementary(kind, v);
      supplementary_.erase(it);
    }
    return;
  }
  // An entry stays, even a null one, so the data source is not asked again while the element stays
  // on screen.
  if (it != supplementary_.end()) {
    if (it->second) it->second->setFrame(r);
    return;
  }
  std::shared_ptr<CollectionReusableView> v;
  if (auto* ds = dataSource_.get())
    v = ds->viewForSupplementaryElementOfKind(*this, kind, {section, 0});
  supplementary_[key] = v;
  if (!v) return;
  v->setFrame(r);
  addSubview(v);
  v->setNeedsLayout();
  v->layoutIfNeeded();
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  ensureLayout();
  return visible_.cells();
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  ensureLayout();
  return visible_.indexPaths();
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& p) {
  ensureLayout();
  return visible_.cell(p);
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind(
    const std::string& kind, long section) {
  ensureLayout();
  auto it = supplementary_.find({kind, section});
  // Returns null both for an element off screen and for one the data source gave no view for.
  return it == supplementary_.end() ? nullptr : it->second;
}

void CollectionView::scrollEvent(ScrollEvent event) {
  ScrollView::scrollEvent(event);
  // Only DidScroll marks the cells for placing again.
  if (event == ScrollEvent::DidScroll) {
    lazy_.invalidateCells();
    setNeedsLayout();
  }
}

void CollectionView::boundsSizeChanged(Size oldSize) {
  ScrollView::boundsSizeChanged(oldSize);
  bool vertical = layout_.scrollDirection == CollectionViewScrollDirection::Vertical;
  // A change across the scroll direction alters line breaking, so the geometry is worked out
  // again; e.g. a vertical collection going from 320 to 375 wide recomputes, while a height change
  // only places cells again.
  if (vertical ? oldSize.width != bounds().width() : oldSize.height != bounds().height())
    lazy_.invalidateGeometry();
  else
    lazy_.invalidateCells();
}

// --- data changes ---------------------------------------------------------------

void CollectionView::reloadData() {
  // A full reload forgets the selection; reloadItems below keeps it.
  selected_.clear();
  reloadAll();
}

void CollectionView::reloadItems(const std::vector<IndexPath>& items) {
  ++reloadCount_;
  // Only the listed cells on screen go back to the pool; the others stay and are framed again.
  for (auto& p : items) visible_.drop(p, [this](auto& cell, auto& q) { enqueue(cell, q); });
  geometryChanged();
  if (!lazy_.inLayout()) ensureGeometry();
}

void CollectionView::insertItems(const std::vector<IndexPath>&) {
  // Inside a batch the change is folded into the single reload at the batch's end; the index paths
  // are not used.
  if (batchDepth_ > 0) return;
  reloadAll();
}

void CollectionView::deleteItems(const std::vector<IndexPath>& items) {
  // Deleted paths leave the selection even inside a batch.
  for (auto& p : items) selected_.erase(p);
  if (batchDepth_ > 0) return;
  reloadAll();
}

void CollectionView::reloadSections(const std::vector<long>&) {
  if (batchDepth_ > 0) return;
  reloadAll();
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates,
                                         std::function<void(bool)> completion) {
  ++batchDepth_;
  try {
    if (updates) updates();
  } catch (...) {
    // On an exception the depth is restored and the error passes on, with no reload and no
    // completion call.
    --batchDepth_;
    throw;
  }
  --batchDepth_;
  // Each batch, nested ones included, ends with a full reload, and its completion always receives
  // true.
  reloadAll();
  if (completion) completion(true);
}

// --- scrolling and selection -----------------------------------------------------

void CollectionView::scrollToItemAtIndexPath(const IndexPath& p, unsigned position, bool animated) {
  ensureGeometry();
  // An index path outside the collection throws out_of_range.
  if (p.section < 0 || p.section >= static_cast<long>(sections_.size()) || p.row < 0 ||
      p.row >= static_cast<long>(sections_[static_cast<std::size_t>(p.section)].items.size()))
    throw std::out_of_range("scrollToItemAtIndexPath: item " + toString(p) +
                            " is not in the collection");
  namespace P = CollectionViewScrollPosition;
  Rect r = frameForItemAtIndexPath(p);
  Rect b = bounds();
  const EdgeInsets& in = contentInset();
  Point off = b.origin;
  // Vertical flags are tried as Top, then Bottom, then centred; the horizontal ones likewise.
  if (position & P::Top)
    off.y = r.y() - in.top;
  else if (position & P::Bottom)
    off.y = r.maxY() - b.height() + in.bottom;
  else if (position & P::CenteredVertically)
    off.y = r.midY() - b.height() / 2;
  if (position & P::Left)
    off.x = r.x() - in.left;
  else if (position & P::Right)
    off.x = r.maxX() - b.width() + in.right;
  else if (position & P::CenteredHorizontally)
    off.x = r.midX() - b.width() / 2;
  // With no position, it scrolls just enough to bring the item inside the inset bounds. Example:
  // bounds y 0 to 500 with no insets and an item at y 600 to 650 give off.y = 650 - 500 = 150.
  if (position == P::None) {
    if (r.y() < b.y() + in.top)
      off.y = r.y() - in.top;
    else if (r.maxY() > b.maxY() - in.bottom)
      off.y = r.maxY() - b.height() + in.bottom;
    if (r.x() < b.x() + in.left)
      off.x = r.x() - in.left;
    else if (r.maxX() > b.maxX() - in.right)
      off.x = r.maxX() - b.width() + in.right;
  }
  Point min = minimumContentOffset(), max = maximumContentOffset();
  // The offset is clamped to the scrollable range, so items near the edges may not reach the asked
  // position.
  off.x = std::clamp(off.x, min.x, max.x);
  off.y = std::clamp(off.y, min.y, max.y);
  setContentOffset(off, animated);
}

void CollectionView::selectItemAtIndexPath(const std::optional<IndexPath>& p, bool animated,
                                           unsigned scrollPosition) {
  // With single selection, or a null path, every other selected path is cleared first; no delegate
  // is told here, unlike tapItem.
  if (!p || !allowsMultipleSelection_)
    detail::forEachSelectedExcept(
        selected_, p, [&](const IndexPath& q) { deselectItemAtIndexPath(q, animated); });
  if (!p) return;
  selected_.insert(*p);
  // Only a cell on screen is marked at once; others are marked by layoutCells when they appear.
  if (auto cell = visible_.cell(*p)) cell->setSelected(true);
  if (scrollPosition != CollectionViewScrollPosition::None)
    scrollToItemAtIndexPath(*p, scrollPosition, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& p, bool) {
  selected_.erase(p);
  if (auto cell = visible_.cell(p)) cell->setSelected(false);
}

bool CollectionView::tapItem(const IndexPath& p) {
  // Keeps the view alive while delegate callbacks run.
  auto keep = weak_from_this().lock();
  ensureLayout();
  auto cell = visible_.cell(p);
  // Returns false only when the item is off screen or selection is off; a delegate veto still
  // returns true.
  if (!cell || !allowsSelection_) return false;
  bool highlight = true;
  if (auto* d = delegate_.get()) highlight = d->shouldHighlightItemAtIndexPath(*this, p);
  if (highlight) {
    // The highlight is shown and cleared at once, since a tap has no hold.
    cell->setHighlighted(true);
    cell->setHighlighted(false);
  }
  // With multiple selection, tapping a selected item deselects it.
  if (allowsMultipleSelection_ && selected_.count(p)) {
    bool ok = true;
    if (auto* d = delegate_.get()) ok = d->shouldDeselectItemAtIndexPath(*this, p);
    if (!ok) return true;
    deselectItemAtIndexPath(p, true);
    if (auto* d = delegate_.get()) d->didDeselectItemAtIndexPath(*this, p);
    return true;
  }
  bool ok = true;
  if (auto* d = delegate_.get()) ok = d->shouldSelectItemAtIndexPath(*this, p);
  if (!ok) return true;
  if (!allowsMultipleSelection_) {
    // With single selection, every other selected item is deselected, and the delegate told,
    // before the new one is selected.
    detail::forEachSelectedExcept(selected_, p, [&](const IndexPath& q) {
      deselectItemAtIndexPath(q, true);
      if (auto* d = delegate_.get()) d->didDeselectItemAtIndexPath(*this, q);
    });
  }
  selected_.insert(p);
  cell->setSelected(true);
  if (auto* d = delegate_.get()) d->didSelectItemAtIndexPath(*this, p);
  return true;
}

void CollectionView::touchesBegan(const std::vector<Touch>&) {}

void CollectionView::touchesEnded(const std::vector<Touch>& touches) {
  if (touches.empty()) return;
  ensureLayout();
  // Only the first touch counts, hit-tested against item frames in this view's coordinates.
  if (auto p = indexPathForItemAtPoint(touches.front().locationIn(this))) tapItem(*p);
}

std::string CollectionView::dumpDetails() const {
  std::string s = ScrollView::dumpDetails();
  // Per-section item counts, e.g. "items=[3,0,5]", appear only when the geometry is valid, since
  // this const method cannot work it out.
  if (lazy_.geometryValid()) {
    s += " items=[";
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (i) s += ",";
      s += std::to_string(sections_[i].items.size());
    }
    s += "]";
  }
  return s;
}

}  // namespace ui
