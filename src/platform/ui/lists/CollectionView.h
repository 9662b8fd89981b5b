#pragma once
// A collection: sections of items placed by a flow layout in a scroll view,
// asked of a data source and a delegate (both held weakly).
//
// Flow layout (vertical scrolling; horizontal swaps the axes): per section
// the header (its reference height, full width), then the section inset's
// top, then lines of items: a line takes items while they fit the width
// between the insets with at least the minimum inter-item spacing; the
// spare width of a line is spread evenly between its items (a line of one
// item stands at the left inset); the last line of a section keeps the
// spacing of the section's full lines (or the minimum when it is the only
// line). Items of a line are centred on the line's height (the tallest
// item). Lines are the minimum line spacing apart; then the inset's bottom
// and the footer. Delegate answers override the layout's sizes per item or
// section.
//
// Cells are asked only for the items the bounds show, at the next layout
// pass (or when a caller reads visibleCells(), cellForItemAtIndexPath()),
// and go back to the reuse pool of their identifier when they scroll out.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/lists/CellReuse.h"
#include "platform/ui/lists/IndexPath.h"
#include "platform/ui/lists/ScrollView.h"

namespace ui {

class CollectionView;

inline const std::string kCollectionElementKindSectionHeader =
    "UICollectionElementKindSectionHeader";
inline const std::string kCollectionElementKindSectionFooter =
    "UICollectionElementKindSectionFooter";

// A header, footer or cell, reusable by identifier.
class CollectionReusableView : public View {
 public:
  CollectionReusableView() : View(Rect{0, 0, 50, 50}) {}
  explicit CollectionReusableView(const Rect& frame) : View(frame) {}
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
  virtual void prepareForReuse() {}

 private:
  std::string reuseIdentifier_;
};

class CollectionViewCell : public CollectionReusableView {
 public:
  CollectionViewCell();
  explicit CollectionViewCell(const Rect& frame);

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const ViewPtr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(ViewPtr v);
  const ViewPtr& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(ViewPtr v);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool s);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h);

  void prepareForReuse() override;
  void layoutSubviews() override;
  std::string dumpDetails() const override;

 private:
  void updateBackgrounds();
  std::shared_ptr<View> contentView_;
  ViewPtr backgroundView_, selectedBackgroundView_;
  bool selected_ = false, highlighted_ = false;
};

enum class CollectionViewScrollDirection { Vertical, Horizontal };
namespace CollectionViewScrollPosition {
constexpr unsigned None = 0, Top = 1, CenteredVertically = 2, Bottom = 4, Left = 8,
                   CenteredHorizontally = 16, Right = 32;
}

// The flow layout's settings (the platform's defaults: 50 by 50 items, 10
// points between lines and between items, no insets, no headers).
struct CollectionViewFlowLayout {
  Size itemSize{50, 50};
  double minimumLineSpacing = 10;
  double minimumInteritemSpacing = 10;
  EdgeInsets sectionInset;
  Size headerReferenceSize;
  Size footerReferenceSize;
  CollectionViewScrollDirection scrollDirection = CollectionViewScrollDirection::Vertical;
};

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual long numberOfSections(CollectionView&) { return 1; }
  virtual long numberOfItemsInSection(CollectionView&, long section) = 0;
  // Must give a cell for every item (the platform raises otherwise).
  virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&,
                                                                     const IndexPath&) = 0;
  // Headers and footers of sections whose reference size is not zero.
  virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
      CollectionView&, const std::string& /*kind*/, const IndexPath&) {
    return nullptr;
  }
};

class CollectionViewDelegate : public virtual ScrollViewDelegate {
 public:
  virtual bool shouldHighlightItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
  virtual bool shouldSelectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
  virtual void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
  virtual bool shouldDeselectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
  virtual void didDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
  virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
  virtual void didEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}

  // Flow-layout answers; nullopt keeps the layout's value.
  virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView&, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView&, long) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView&, long) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView&, long) {
    return std::nullopt;
  }
  virtual std::optional<Size> referenceSizeForHeaderInSection(CollectionView&, long) {
    return std::nullopt;
  }
  virtual std::optional<Size> referenceSizeForFooterInSection(CollectionView&, long) {
    return std::nullopt;
  }
};

class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
  using ViewFactory = std::function<std::shared_ptr<CollectionReusableView>()>;

  explicit CollectionView(const Rect& frame = {},
                          CollectionViewFlowLayout layout = CollectionViewFlowLayout{});
  ~CollectionView() override;

  // The layout's settings; change them through setLayout() (or change the
  // returned copy and set it back) so the collection lays out again.
  const CollectionViewFlowLayout& layout() const { return layout_; }
  void setLayout(const CollectionViewFlowLayout& layout);

  Weak<CollectionViewDataSource> dataSource() const { return dataSource_; }
  void setDataSource(Weak<CollectionViewDataSource> ds);
  Weak<CollectionViewDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<CollectionViewDelegate> d);  // also the scroll delegate

  // Reuse. Registered cells are built with their default constructor (or
  // by the factory); a cell gets the identifier if it has none.
  template <class C>
  void registerClass(const std::string& identifier) {
    registerCellFactory(identifier, [] { return std::make_shared<C>(); });
  }
  void registerCellFactory(const std::string& identifier, CellFactory factory);
  void registerNib(const std::string& nibName, const std::string& identifier);
  template <class V>
  void registerSupplementaryClass(const std::string& kind, const std::string& identifier) {
    registerSupplementaryFactory(kind, identifier, [] { return std::make_shared<V>(); });
  }
  void registerSupplementaryFactory(const std::string& kind, const std::string& identifier,
                                    ViewFactory factory);
  // A pooled or new registered cell; throws std::logic_error when nothing is
  // registered under `identifier` (the platform raises).
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier,
                                                          const IndexPath& indexPath);
  std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(
      const std::string& kind, const std::string& identifier, const IndexPath& indexPath);
  std::size_t reusePoolSize(const std::string& identifier) const;

  // Data. Changes reload the counts and lay the items out again; the cells
  // of items that stay are asked for again.
  void reloadData();
  void reloadItems(const std::vector<IndexPath>& items);
  void insertItems(const std::vector<IndexPath>& items);
  void deleteItems(const std::vector<IndexPath>& items);
  void reloadSections(const std::vector<long>& sections);
  void performBatchUpdates(const std::function<void()>& updates,
                           std::function<void(bool)> completion = {});
  long reloadCount() const { return reloadCount_; }  // reloads and updates (tests)

  long numberOfSections();
  long numberOfItemsInSection(long section);
  // The item's frame in content coordinates; empty for an item not there.
  Rect frameForItemAtIndexPath(const IndexPath& p);
  Rect frameForSupplementaryElement(const std::string& kind, long section);
  std::optional<IndexPath> indexPathForItemAtPoint(Point p);
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell);

  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleItems();
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& p);
  std::shared_ptr<CollectionReusableView> supplementaryViewForElementKind(const std::string& kind,
                                                                          long section);
  long cellRequestCount() const { return cellRequests_; }

  // An index path outside the collection throws std::out_of_range.
  void scrollToItemAtIndexPath(const IndexPath& p, unsigned position, bool animated);

  // Selection.
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool a) { allowsSelection_ = a; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool a) { allowsMultipleSelection_ = a; }
  std::vector<IndexPath> indexPathsForSelectedItems() const {
    return {selected_.begin(), selected_.end()};
  }
  void selectItemAtIndexPath(const std::optional<IndexPath>& p, bool animated,
                             unsigned scrollPosition);
  void deselectItemAtIndexPath(const IndexPath& p, bool animated);

  // A finger tap on an item on screen, as the driver plays it: should-select,
  // the previous item deselected, the item selected, did-select. Returns
  // false when the item is not on screen or selection is off.
  bool tapItem(const IndexPath& p);

  void layoutSubviews() override;
  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  std::string dumpDetails() const override;

 protected:
  // Runs before the collection sets a new content size from its items.
  virtual void contentSizeWillChange(Size /*oldSize*/, Size /*newSize*/) {}
  void scrollEvent(ScrollEvent event) override;
  void boundsSizeChanged(Size oldSize) override;

 private:
  struct Section {
    Rect header, footer;
    std::vector<Rect> items;
    Rect all;  // header to footer
  };
  void ensureGeometry() { lazy_.ensureGeometry(); }
  void ensureLayout() { lazy_.ensureLayout(); }
  void computeGeometry();
  void layoutCells();
  // Counts or sizes changed: worked out again at the next layout pass.
  void geometryChanged() {
    lazy_.invalidateGeometry();
    setNeedsLayout();
  }
  // A reload or an update: the cells go and the geometry is worked out now.
  void reloadAll();
  void enqueue(const std::shared_ptr<CollectionViewCell>& cell, const IndexPath& p);
  void recycleSupplementary(const std::string& kind,
                            const std::shared_ptr<CollectionReusableView>& v);
  void dropCells();  // every cell and supplementary view
  void placeSupplementary(const std::string& kind, long section, const Rect& vis);

  CollectionViewFlowLayout layout_;
  Weak<CollectionViewDataSource> dataSource_;
  Weak<CollectionViewDelegate> delegate_;
  detail::ReusePool<CollectionViewCell> cellPool_;
  detail::ReusePool<CollectionReusableView> viewPool_;  // kind + "/" + identifier
  std::vector<Section> sections_;
  Size content_;
  detail::LazyLayout lazy_{
      {[this] { computeGeometry(); }, [this] { layoutCells(); }, [this] { dropCells(); }}};
  detail::VisibleCells<CollectionViewCell> visible_;
  std::map<std::pair<std::string, long>, std::shared_ptr<CollectionReusableView>> supplementary_;
  std::set<IndexPath> selected_;
  bool allowsSelection_ = true, allowsMultipleSelection_ = false;
  long cellRequests_ = 0;
  long reloadCount_ = 0;
  int batchDepth_ = 0;
};

}  // namespace ui
