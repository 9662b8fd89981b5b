#pragma once
// Internal to the toolkit: what tables and collections share in handling
// their cells (reuse pools with their factories, the cells on screen by index
// path, the selected index paths). Not for screens.
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controllers/Storyboard.h"
#include "platform/ui/lists/IndexPath.h"

namespace ui::detail {

// Sets a flag for the length of a scope (also when an exception leaves it).
struct FlagScope {
  bool& flag;
  explicit FlagScope(bool& f) : flag(f) { flag = true; }
  ~FlagScope() { flag = false; }
};

// A factory giving the first top-level view of type V in the interface file
// `nibName` (nullptr when it has none).
template <class V>
std::function<std::shared_ptr<V>()> nibFactory(std::string nibName) {
  return [nibName = std::move(nibName)]() -> std::shared_ptr<V> {
    for (auto& v : Nib::load(nibName))
      if (auto found = std::dynamic_pointer_cast<V>(v)) return found;
    return nullptr;
  };
}

// Views waiting for reuse, and the factories that make new ones, by key (the
// reuse identifier, or whatever the owner builds from it).
template <class V>
class ReusePool {
 public:
  using Factory = std::function<std::shared_ptr<V>()>;

  void registerFactory(const std::string& key, Factory factory) {
    factories_[key] = std::move(factory);
  }

  // The last view pooled under `key`, prepared for reuse; else a new one of
  // the registered factory, given `identifier` when it has no reuse
  // identifier; else nullptr.
  std::shared_ptr<V> dequeue(const std::string& key, const std::string& identifier) {
    auto it = pools_.find(key);
    if (it != pools_.end() && !it->second.empty()) {
      auto v = it->second.back();
      it->second.pop_back();
      v->prepareForReuse();
      return v;
    }
    auto f = factories_.find(key);
    if (f == factories_.end() || !f->second) return nullptr;
    auto v = f->second();
    if (v && v->reuseIdentifier().empty()) v->setReuseIdentifier(identifier);
    return v;
  }

  // Keeps `v` for reuse under `key` while that pool holds fewer than `limit`.
  void recycle(const std::string& key, std::shared_ptr<V> v,
               std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    auto& pool = pools_[key];
    if (pool.size() < limit) pool.push_back(std::move(v));
  }

  std::size_t size(const std::string& key) const {
    auto it = pools_.find(key);
    return it == pools_.end() ? 0 : it->second.size();
  }

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<V>>> pools_;
};

// The cells on screen by index path.
template <class Cell>
class VisibleCells {
 public:
  using CellPtr = std::shared_ptr<Cell>;
  using Map = std::map<IndexPath, CellPtr>;

  Map& map() { return cells_; }
  const Map& map() const { return cells_; }

  // The cell of `p` on screen, or nullptr.
  CellPtr cell(const IndexPath& p) const {
    auto it = cells_.find(p);
    return it == cells_.end() ? nullptr : it->second;
  }
  std::optional<IndexPath> indexPathOf(const Cell& cell) const {
    for (auto& [p, c] : cells_)
      if (c.get() == &cell) return p;
    return std::nullopt;
  }
  std::vector<CellPtr> cells() const {
    std::vector<CellPtr> out;
    for (auto& [p, c] : cells_) out.push_back(c);
    return out;
  }
  std::vector<IndexPath> indexPaths() const {
    std::vector<IndexPath> out;
    for (auto& [p, c] : cells_) out.push_back(p);
    return out;
  }

  // Takes the cells of the paths not in `wanted` off the screen list one by
  // one, handing each to `enqueue(cell, path)` once it is off the list.
  template <class F>
  void dropExcept(const std::set<IndexPath>& wanted, F&& enqueue) {
    for (auto it = cells_.begin(); it != cells_.end();) {
      if (wanted.count(it->first)) {
        ++it;
        continue;
      }
      auto cell = it->second;
      IndexPath p = it->first;
      it = cells_.erase(it);
      enqueue(cell, p);
    }
  }
  // Takes the cell of `p` off the list and hands it to `enqueue`, if shown.
  template <class F>
  void drop(const IndexPath& p, F&& enqueue) {
    auto it = cells_.find(p);
    if (it == cells_.end()) return;
    auto cell = it->second;
    cells_.erase(it);
    enqueue(cell, p);
  }
  // Empties the list first, then hands every cell to `enqueue`.
  template <class F>
  void dropAll(F&& enqueue) {
    auto cells = std::move(cells_);
    cells_.clear();
    for (auto& [p, c] : cells) enqueue(c, p);
  }

 private:
  Map cells_;
};

// When a table or collection works out its geometry (counts and frames, asked
// of the data source and the delegate) and places the cells its bounds show:
// both lazily, at the next layout pass or when a caller reads what is on
// screen. The owner gives the three steps; the flags keep a data-source call
// that changes the view from inside a step from starting that step again
// inside itself.
class LazyLayout {
 public:
  struct Steps {
    std::function<void()> computeGeometry;
    std::function<void()> placeCells;  // the cells the bounds show
    std::function<void()> dropCells;   // every cell and supplementary view
  };
  explicit LazyLayout(Steps steps) : steps_(std::move(steps)) {}

  bool geometryValid() const { return geometryValid_; }
  bool inLayout() const { return inLayout_; }

  // Counts or sizes changed: both steps run again.
  void invalidateGeometry() {
    geometryValid_ = false;
    cellsValid_ = false;
  }
  // The bounds moved: the cells are placed again.
  void invalidateCells() { cellsValid_ = false; }
  // A reload: both steps run again and the cells placed so far go. Asked
  // from inside a data-source call while cells are being placed, the
  // placing pass drops them when it runs again instead (it is walking them).
  void reload() {
    invalidateGeometry();
    if (inLayout_)
      reloadPending_ = true;
    else
      steps_.dropCells();
  }

  // A reload whose geometry is worked out at once, unless a layout pass runs.
  void reloadNow() {
    reload();
    if (!inLayout_) ensureGeometry();
  }

  // Works the geometry out now, even when it is up to date.
  void computeGeometry() {
    FlagScope scope(inGeometry_);
    geometryValid_ = true;
    steps_.computeGeometry();
  }
  void ensureGeometry() {
    if (!geometryValid_ && !inGeometry_) computeGeometry();
  }

  // Brings geometry and cells up to date. A data source may reload the view
  // or scroll it from inside a step (a cell request that finds new data, a
  // willDisplay that scrolls to the row it shows); the pass then stops
  // early, and another runs so that a caller reading the cells on screen
  // reads the ones of the new data and bounds. A data source that does so on
  // every pass would never settle: after kMaxPasses the rest waits for the
  // next layout pass, which such a change has already asked for.
  void ensureLayout() {
    for (int pass = 0; pass < kMaxPasses && !inLayout_ && (!geometryValid_ || !cellsValid_);
         ++pass) {
      ensureGeometry();
      FlagScope scope(inLayout_);
      if (reloadPending_) {
        reloadPending_ = false;
        steps_.dropCells();
      }
      cellsValid_ = true;
      steps_.placeCells();
    }
  }

  static constexpr int kMaxPasses = 4;

 private:
  Steps steps_;
  bool geometryValid_ = false;
  bool cellsValid_ = false;
  bool inLayout_ = false;
  bool inGeometry_ = false;
  bool reloadPending_ = false;
};

// Calls `f` with each selected path other than `keep` (every one when there
// is none), walking a copy, since `f` usually deselects.
template <class F>
void forEachSelectedExcept(const std::set<IndexPath>& selected,
                           const std::optional<IndexPath>& keep, F&& f) {
  for (auto& q : std::set<IndexPath>(selected))
    if (!keep || q != *keep) f(q);
}

}  // namespace ui::detail
