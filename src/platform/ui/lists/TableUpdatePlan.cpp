/*
 * Collects a batch's row and section updates into sorted, de-duplicated index lists, with rows
 * keyed by section. From these it answers three questions: whether the batch names rows and
 * sections the old table had, whether the data source's new counts equal the old ones with the
 * batch applied, and where each surviving old row now stands. All mapping goes through
 * planMapIndex, which removes deletions before adding insertions.
 */
#include "platform/ui/lists/TableUpdatePlan.h"

#include <algorithm>
#include <utility>

namespace ui {

namespace {

// Where old index `i` lands after deleting the old indices `deleted` and then
// inserting the new indices `inserted` (both sorted).
long planMapIndex(long i, const std::vector<long>& deleted, const std::vector<long>& inserted) {
  // Example: i 5, deleted {1, 3}, inserted {0, 4}. Removing the two deletions below it gives 3.
  // Insertion 0 is at or below 3, making 4; insertion 4 is at or below 4, making 5. The scan stops
  // at the first insertion above the position, which needs inserted to be sorted.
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

bool planContains(const std::vector<long>& v, long x) {
  return std::binary_search(v.begin(), v.end(), x);
}

void planSortUnique(std::vector<long>& v) {
  std::sort(v.begin(), v.end());
  // Duplicates collapse, so a row deleted twice counts once.
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

const std::vector<long>& planRowsOf(const std::map<long, std::vector<long>>& bySection,
                                    long section) {
  // A static empty list lets a missing section be returned by reference.
  static const std::vector<long> none;
  auto it = bySection.find(section);
  return it == bySection.end() ? none : it->second;
}

}  // namespace

TableUpdatePlan::TableUpdatePlan(const std::vector<TableUpdate>& updates, std::vector<long> oldRows)
    : oldRows_(std::move(oldRows)) {
  auto append = [](std::vector<long>& to, const std::vector<long>& from) {
    to.insert(to.end(), from.begin(), from.end());
  };
  for (const TableUpdate& u : updates) {
    switch (u.kind) {
      case TableUpdate::Kind::DeleteRows:
        for (auto& p : u.rows) deletedRows_[p.section].push_back(p.row);
        break;
      case TableUpdate::Kind::InsertRows:
        for (auto& p : u.rows) insertedRows_[p.section].push_back(p.row);
        break;
      case TableUpdate::Kind::ReloadRows:
        reloadedRows_.insert(u.rows.begin(), u.rows.end());
        break;
      case TableUpdate::Kind::MoveRow:
        // A move with anything but two paths is ignored.
        if (u.rows.size() == 2) {
          deletedRows_[u.rows[0].section].push_back(u.rows[0].row);
          insertedRows_[u.rows[1].section].push_back(u.rows[1].row);
        }
        break;
      case TableUpdate::Kind::DeleteSections:
        append(deletedSections_, u.sections);
        break;
      case TableUpdate::Kind::InsertSections:
        append(insertedSections_, u.sections);
        break;
      case TableUpdate::Kind::ReloadSections:
        append(reloadedSections_, u.sections);
        break;
      case TableUpdate::Kind::ReloadData:
        // Whole reloads add nothing to the plan.
        break;
    }
  }
  planSortUnique(deletedSections_);
  planSortUnique(insertedSections_);
  planSortUnique(reloadedSections_);
  for (auto* bySection : {&deletedRows_, &insertedRows_})
    for (auto& [s, rows] : *bySection) planSortUnique(rows);
}

// Old section count, less the deletions, plus the insertions; duplicates were already removed.
long TableUpdatePlan::expectedSections() const {
  return static_cast<long>(oldRows_.size()) - static_cast<long>(deletedSections_.size()) +
         static_cast<long>(insertedSections_.size());
}

std::string TableUpdatePlan::checkOldCounts() const {
  const long oldSections = static_cast<long>(oldRows_.size());
  auto has = [&](long s) { return s >= 0 && s < oldSections; };
  // Row ranges come from oldRows_, the counts before the batch.
  auto hasRow = [&](long s, long r) {
    return has(s) && r >= 0 && r < oldRows_[static_cast<std::size_t>(s)];
  };
  for (long s : deletedSections_)
    if (!has(s)) return "deleted section " + std::to_string(s) + " does not exist";
  for (long s : reloadedSections_)
    if (!has(s)) return "reloaded section " + std::to_string(s) + " does not exist";
  for (auto& [s, rows] : deletedRows_) {
    if (!has(s)) return "deleted row in section " + std::to_string(s) + " which does not exist";
    if (planContains(deletedSections_, s)) continue;  // the whole section goes anyway
    for (long r : rows)
      if (!hasRow(s, r)) return "deleted row " + toString(IndexPath{s, r}) + " does not exist";
  }
  for (auto& p : reloadedRows_)
    if (!hasRow(p.section, p.row)) return "reloaded row " + toString(p) + " does not exist";
  return {};
}

std::string TableUpdatePlan::checkNewCounts(const std::vector<long>& newRows) const {
  const long newSections = static_cast<long>(newRows.size());
  if (newSections != expectedSections())
    return "the number of sections is " + std::to_string(newSections) + ", expected " +
           std::to_string(expectedSections()) + " (" + std::to_string(oldRows_.size()) + " plus " +
           std::to_string(insertedSections_.size()) + " inserted minus " +
           std::to_string(deletedSections_.size()) + " deleted)";
  // Every old section that stays: its old rows, less those deleted, plus
  // those inserted into it at its new place.
  for (long s = 0; s < static_cast<long>(oldRows_.size()); ++s) {
    if (planContains(deletedSections_, s)) continue;
    long ns = planMapIndex(s, deletedSections_, insertedSections_);
    // Example: 10 old rows, 2 deleted and 3 inserted at the section's new index give 11.
    long rows = oldRows_[static_cast<std::size_t>(s)] -
                static_cast<long>(planRowsOf(deletedRows_, s).size()) +
                static_cast<long>(planRowsOf(insertedRows_, ns).size());
    long answered = newRows[static_cast<std::size_t>(ns)];
    if (answered != rows)
      return "the number of rows in section " + std::to_string(ns) + " is " +
             std::to_string(answered) + ", expected " + std::to_string(rows);
  }
  // Inserted rows are checked against the new counts, since they name new index paths.
  for (auto& [ns, rows] : insertedRows_) {
    if (ns < 0 || ns >= newSections) return "inserted row in a section that does not exist";
    for (long r : rows)
      if (r < 0 || r >= newRows[static_cast<std::size_t>(ns)])
        return "inserted row " + toString(IndexPath{ns, r}) + " does not exist";
  }
  return {};
}

std::optional<IndexPath> TableUpdatePlan::newPath(const IndexPath& p) const {
  // Rows in a deleted or reloaded section have no new path, whatever their own updates say.
  if (planContains(deletedSections_, p.section) || planContains(reloadedSections_, p.section))
    return std::nullopt;
  if (reloadedRows_.count(p)) return std::nullopt;
  const auto& deleted = planRowsOf(deletedRows_, p.section);
  if (planContains(deleted, p.row)) return std::nullopt;
  long ns = planMapIndex(p.section, deletedSections_, insertedSections_);
  // The row maps through its old section's deletions and its new section's insertions. Example:
  // row 4, with row 1 deleted and row 0 inserted, stays at 4.
  return IndexPath{ns, planMapIndex(p.row, deleted, planRowsOf(insertedRows_, ns))};
}

}  // namespace ui
