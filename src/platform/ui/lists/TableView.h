#pragma once
// A table: sections of rows in a vertical scroll view, asked of a data
// source and a delegate (both held weakly; a table may be its own).
//
// Geometry. The table asks the number of sections and rows and the height of
// every row, header and footer when it (re)loads, and sets its content size
// from them: the table header view, then per section its header, its rows and
// its footer, then the table footer view. Cells are asked only for the rows
// the table's bounds show, at the next layout pass (or when a caller reads
// visibleCells(), cellForRowAtIndexPath() and the like); rows that scroll out
// give their cells back to the reuse pool of their identifier.
//
// Heights: a delegate answer wins; without one a row is rowHeight() high
// (44). A header is sectionHeaderHeight() high in a grouped table, and in a
// plain table only when its section has a title (else 0); footers likewise.
// In a grouped table an answer of exactly 0 counts as no answer (the
// platform's rule; give the smallest positive number for "no gap"). Defaults:
// plain 22, grouped 10 for titled and untitled alike. A header or footer
// view is shown in the space its height gives; headers scroll with their
// rows.
//
// Updates: insert, delete and reload of rows and sections, alone or batched
// between beginUpdates() and endUpdates(). The data source must already
// answer the new counts; a count that does not match the update throws
// std::logic_error, as the platform raises. Cells of rows that stay keep
// their cells; the update and its animation kind are recorded (updateLog()).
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
#include "platform/ui/lists/TableViewCell.h"

namespace ui {

class TableView;
class TableUpdatePlan;
class SwipeGestureRecognizer;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine, SingleLineEtched };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual long numberOfSections(TableView&) { return 1; }
  virtual long numberOfRowsInSection(TableView&, long section) = 0;
  // Must give a cell for every row (the platform raises otherwise).
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
  virtual std::optional<std::string> titleForHeaderInSection(TableView&, long) {
    return std::nullopt;
  }
  virtual std::optional<std::string> titleForFooterInSection(TableView&, long) {
    return std::nullopt;
  }
  // Swipe-to-delete is offered on the rows for which this answers true (a
  // data source that commits deletions answers true) and the delegate's
  // editing style is Delete.
  virtual bool canEditRowAtIndexPath(TableView&, const IndexPath&) { return false; }
  virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
  // The index down the right edge; empty: none.
  virtual std::vector<std::string> sectionIndexTitles(TableView&) { return {}; }
  // The section a tap on index entry `index` (titled `title`) scrolls to.
  virtual long sectionForSectionIndexTitle(TableView&, const std::string& /*title*/, long index) {
    return index;
  }
};

class TableViewDelegate : public virtual ScrollViewDelegate {
 public:
  // Heights: nullopt leaves the table's defaults.
  virtual std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<double> heightForHeaderInSection(TableView&, long) { return std::nullopt; }
  virtual std::optional<double> heightForFooterInSection(TableView&, long) { return std::nullopt; }
  virtual ViewPtr viewForHeaderInSection(TableView&, long) { return nullptr; }
  virtual ViewPtr viewForFooterInSection(TableView&, long) { return nullptr; }
  virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
  virtual void didEndDisplayingCell(TableView&, TableViewCell&, const IndexPath&) {}

  // Selection by a finger. willSelect may redirect the selection to another
  // row or cancel it (nullopt).
  virtual bool shouldHighlightRowAtIndexPath(TableView&, const IndexPath&) { return true; }
  virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& p) {
    return p;
  }
  virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView&, const IndexPath& p) {
    return p;
  }
  virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual void accessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath&) {}

  // Editing.
  virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) {
    return TableViewCellEditingStyle::Delete;
  }
  virtual std::string titleForDeleteConfirmationButton(TableView&, const IndexPath&) {
    return "Delete";
  }
  virtual void willBeginEditingRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual void didEndEditingRowAtIndexPath(TableView&, const IndexPath&) {}
};

// One recorded change of the rows.
struct TableUpdate {
  enum class Kind {
    ReloadData,
    InsertRows,
    DeleteRows,
    ReloadRows,
    MoveRow,
    InsertSections,
    DeleteSections,
    ReloadSections
  };
  Kind kind = Kind::ReloadData;
  std::vector<IndexPath> rows;  // rows kinds; MoveRow: from, to
  std::vector<long> sections;   // sections kinds
  TableViewRowAnimation animation = TableViewRowAnimation::None;
  bool batched = false;  // inside beginUpdates()/endUpdates()
};

class TableView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;
  using HeaderFooterFactory = std::function<std::shared_ptr<TableViewHeaderFooterView>()>;

  explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }

  Weak<TableViewDataSource> dataSource() const { return dataSource_; }
  void setDataSource(Weak<TableViewDataSource> ds);
  Weak<TableViewDelegate> delegate() const { return delegate_; }
  // Also the scroll view's delegate.
  void setDelegate(Weak<TableViewDelegate> d);

  // Looks and defaults.
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double h);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double h);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double h);
  double estimatedRowHeight() const { return estimatedRowHeight_; }  // kept only
  void setEstimatedRowHeight(double h) { estimatedRowHeight_ = h; }
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle s) { separatorStyle_ = s; }
  // The platform's grey: red 200, green 199, blue 204 of 255.
  const Color& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const Color& c) { separatorColor_ = c; }
  const EdgeInsets& separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& e) { separatorInset_ = e; }
  const ViewPtr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(ViewPtr v);
  const std::optional<Color>& sectionIndexColor() const { return sectionIndexColor_; }
  void setSectionIndexColor(std::optional<Color> c) {
    sectionIndexColor_ = std::move(c);
    indexLabelsValid_ = false;
  }
  const std::optional<Color>& sectionIndexBackgroundColor() const { return sectionIndexBg_; }
  void setSectionIndexBackgroundColor(std::optional<Color> c) {
    sectionIndexBg_ = std::move(c);
    indexLabelsValid_ = false;
  }

  // Views above the first and below the last section, table-wide, at their
  // own height.
  const ViewPtr& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(ViewPtr v);
  const ViewPtr& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(ViewPtr v);

  // Reuse. Registering makes dequeue build a new cell when the pool of the
  // identifier is empty; a cell made that way (or from the interface file)
  // gets the identifier if it has none.
  template <class C>
  void registerClass(const std::string& identifier) {
    registerCellFactory(identifier, [identifier] {
      return std::make_shared<C>(TableViewCellStyle::Default, identifier);
    });
  }
  void registerCellFactory(const std::string& identifier, CellFactory factory);
  // The first top-level view of the interface file `nibName` (ui::Nib).
  void registerNib(const std::string& nibName, const std::string& identifier);
  // A pooled cell, else a registered new one, else nullptr.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
  // Like the above, but an unregistered identifier with an empty pool throws
  // std::logic_error (the platform raises).
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier,
                                                     const IndexPath& indexPath);
  template <class V>
  void registerHeaderFooterClass(const std::string& identifier) {
    registerHeaderFooterFactory(identifier,
                                [identifier] { return std::make_shared<V>(identifier); });
  }
  void registerHeaderFooterFactory(const std::string& identifier, HeaderFooterFactory factory);
  std::shared_ptr<TableViewHeaderFooterView> dequeueReusableHeaderFooterView(
      const std::string& identifier);
  // Cells waiting in the pool of `identifier` (tests).
  std::size_t reusePoolSize(const std::string& identifier) const;

  // Data.
  void reloadData();
  void reloadRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
  void insertRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
  void deleteRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
  void moveRow(const IndexPath& from, const IndexPath& to);
  void insertSections(const std::vector<long>& sections, TableViewRowAnimation animation);
  void deleteSections(const std::vector<long>& sections, TableViewRowAnimation animation);
  void reloadSections(const std::vector<long>& sections, TableViewRowAnimation animation);
  void beginUpdates();
  void endUpdates();
  // beginUpdates(), the changes, endUpdates(). Changes that throw close this
  // batch and drop what they queued, and nothing more: a batch around it
  // still applies its own updates at its endUpdates().
  void performBatchUpdates(const std::function<void()>& updates);
  void reloadSectionIndexTitles();
  // The last 256 changes, oldest first.
  const std::vector<TableUpdate>& updateLog() const { return updateLog_; }
  void clearUpdateLog() { updateLog_.clear(); }

  // What the table last loaded.
  long numberOfSections();
  long numberOfRowsInSection(long section);
  Rect rectForSection(long section);
  Rect rectForRowAtIndexPath(const IndexPath& p);
  Rect rectForHeaderInSection(long section);
  Rect rectForFooterInSection(long section);
  std::optional<IndexPath> indexPathForRowAtPoint(Point p);
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
  std::vector<IndexPath> indexPathsForRowsInRect(const Rect& r);

  // On screen (after a layout pass, which these run when one is due).
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  // The cell of a row on screen; nullptr for a row off screen.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& p);
  ViewPtr headerViewForSection(long section);
  ViewPtr footerViewForSection(long section);
  // How many times the data source was asked for a cell (tests).
  long cellRequestCount() const { return cellRequests_; }

  // Scrolling. An index path outside the table throws std::out_of_range.
  void scrollToRowAtIndexPath(const IndexPath& p, TableViewScrollPosition position, bool animated);
  void scrollToNearestSelectedRow(TableViewScrollPosition position, bool animated);

  // Selection.
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool a);
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool a);
  bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool a) { allowsSelectionDuringEditing_ = a; }
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const;
  // By code: no delegate calls.
  void selectRowAtIndexPath(const std::optional<IndexPath>& p, bool animated,
                            TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& p, bool animated);

  // Editing mode (kept; rows show no editing controls of their own).
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated = false);

  // The index down the right edge, as last loaded.
  const std::vector<std::string>& sectionIndexTitles() const { return indexTitles_; }

  // A finger, as the driver plays it.
  // A tap on a row on screen: highlight, will-select, the previous row
  // deselected (did-deselect), the row selected, did-select. In a table with
  // multiple selection a tap on a selected row deselects it. Returns false
  // when the row is not on screen or selection is off. A tap while a delete
  // confirmation shows only hides the confirmation.
  bool tapRow(const IndexPath& p);
  // A left swipe on a row on screen: shows its delete confirmation button
  // (titled by the delegate) when the data source can edit the row and the
  // delegate's style is Delete. Returns whether it shows. The table also
  // carries a left-swipe recogniser that does this (enabled while a row on
  // screen is editable), so a plain swipe of the driver works too.
  bool swipeToDelete(const IndexPath& p);
  // The confirmation button's tap: commits the deletion of the row that
  // shows it (at its current index path). Returns false when none shows.
  bool confirmDelete();
  // Hides a showing confirmation (a tap elsewhere); no commit.
  void cancelDeleteConfirmation();
  // The row showing the confirmation.
  std::optional<IndexPath> indexPathShowingDeleteConfirmation();
  // A tap on entry `index` of the section index: scrolls to the top of the
  // section the data source names. Returns false without an index.
  bool tapSectionIndex(long index);
  // A tap on a row's accessory button.
  bool tapAccessoryButton(const IndexPath& p);

  void layoutSubviews() override;
  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void touchesCancelled(const std::vector<Touch>& touches) override;
  std::string dumpDetails() const override;

 protected:
  // Runs before the table sets a new content size from its rows, with the
  // size it has and the size it gets (a subclass may move the offset so
  // that rows on screen stay in place when rows are added above them).
  virtual void contentSizeWillChange(Size /*oldSize*/, Size /*newSize*/) {}
  // Runs each time the table has worked out the places of its rows from the
  // data source and set its content size from them: rectForRowAtIndexPath()
  // answers the new places (a subclass that keeps a row where it was on
  // screen, while rows above it come, go or change height, moves the offset
  // here).
  virtual void geometryDidChange() {}
  void scrollEvent(ScrollEvent event) override;
  void boundsSizeChanged(Size oldSize) override;

 private:
  struct RowSpan {
    double top = 0;
    double height = 0;
  };
  struct Section {
    double top = 0;  // y of the header
    double header = 0;
    double footer = 0;
    double height = 0;  // header to footer
    std::vector<RowSpan> rows;
    long rowCount() const { return static_cast<long>(rows.size()); }
    double bottom() const { return top + height; }
  };

  void ensureGeometry() { lazy_.ensureGeometry(); }
  void ensureLayout() { lazy_.ensureLayout(); }
  // Counts or sizes changed: worked out again at the next layout pass.
  void geometryChanged() {
    lazy_.invalidateGeometry();
    setNeedsLayout();
  }
  void computeGeometry();
  void layoutCells();
  void placeSupplementary(bool header, long section, const Rect& visible);
  void setCellSelectedState(TableViewCell& cell, const IndexPath& p);
  void enqueue(const std::shared_ptr<TableViewCell>& cell, const IndexPath& p);
  void recycleSupplementary(const ViewPtr& v);
  void dropSupplementaryViews();
  void dropCells();  // every cell and supplementary view
  // One insert, delete, reload or move: logged, then queued inside a batch
  // or applied at once.
  void update(TableUpdate::Kind kind, std::vector<IndexPath> rows, std::vector<long> sections,
              TableViewRowAnimation animation);
  void record(const TableUpdate& u);
  void applyUpdates(std::vector<TableUpdate> updates);
  // Throws std::logic_error after reloading what the data source answers.
  [[noreturn]] void rejectUpdate(const std::string& why);
  void moveCells(const TableUpdatePlan& plan);
  std::vector<long> rowCounts() const;
  void setIndexTitles(std::vector<std::string> titles);
  void checkIndexPath(const IndexPath& p, const char* what);
  void updateIndexView();
  void userSelect(const IndexPath& p);
  void userDeselect(const IndexPath& p);
  std::optional<IndexPath> rowAt(Point p) const;

  TableViewStyle style_;
  Weak<TableViewDataSource> dataSource_;
  Weak<TableViewDelegate> delegate_;
  double rowHeight_ = 44;
  double sectionHeaderHeight_;
  double sectionFooterHeight_;
  double estimatedRowHeight_ = 0;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_ = Color::rgb255(200, 199, 204);
  EdgeInsets separatorInset_{0, 15, 0, 0};
  ViewPtr backgroundView_;
  std::optional<Color> sectionIndexColor_, sectionIndexBg_;
  ViewPtr tableHeaderView_, tableFooterView_;

  detail::ReusePool<TableViewCell> cellPool_;
  detail::ReusePool<TableViewHeaderFooterView> headerPool_;

  std::vector<Section> sections_;
  double contentHeight_ = 0;
  detail::LazyLayout lazy_{
      {[this] { computeGeometry(); }, [this] { layoutCells(); }, [this] { dropCells(); }}};
  detail::VisibleCells<TableViewCell> visible_;
  std::map<long, ViewPtr> headers_, footers_;
  std::set<IndexPath> selected_;
  std::optional<IndexPath> highlighted_;
  std::weak_ptr<TableViewCell> confirming_;
  long cellRequests_ = 0;

  int updateDepth_ = 0;
  std::vector<TableUpdate> pending_;
  std::vector<TableUpdate> updateLog_;

  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool allowsSelectionDuringEditing_ = false;
  bool editing_ = false;
  std::vector<std::string> indexTitles_;
  std::shared_ptr<View> indexView_;
  bool indexLabelsValid_ = false;  // the index view's labels show indexTitles_
  std::shared_ptr<SwipeGestureRecognizer> swipeRecognizer_;
};

}  // namespace ui
