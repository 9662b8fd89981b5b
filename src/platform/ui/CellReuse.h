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

#include "platform/ui/IndexPath.h"
#include "platform/ui/Storyboard.h"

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

// Calls `f` with each selected path other than `keep` (every one when there
// is none), walking a copy, since `f` usually deselects.
template <class F>
void forEachSelectedExcept(const std::set<IndexPath>& selected,
                           const std::optional<IndexPath>& keep, F&& f) {
  for (auto& q : std::set<IndexPath>(selected))
    if (!keep || q != *keep) f(q);
}

}  // namespace ui::detail
