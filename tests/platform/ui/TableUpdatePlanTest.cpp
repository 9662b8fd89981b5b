// The table's update plan: a batch read against the rows the table showed
// before it, checked against the rows the data source answers after it, and
// where each old row lands.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/lists/TableUpdatePlan.h"

namespace ui {
namespace {

// Builds an update that carries only row paths. For MoveRow the cases pass two paths, the source
// first and the target second: moving {0,0} to {0,2} in three rows leaves old {0,0} with no new
// path, and old {0,1} lands at {0,0}.
TableUpdate rowChange(TableUpdate::Kind kind, std::vector<IndexPath> rows) {
  TableUpdate u;
  u.kind = kind;
  u.rows = std::move(rows);
  return u;
}

// Builds an update that carries only section indexes. Its rows stay empty, so section kinds read
// nothing from rows.
TableUpdate sectionChange(TableUpdate::Kind kind, std::vector<long> sections) {
  TableUpdate u;
  u.kind = kind;
  u.sections = std::move(sections);
  return u;
}

using K = TableUpdate::Kind;
using Landing = std::pair<IndexPath, std::optional<IndexPath>>;  // old path, new path

// One batch to check. oldRows and newRows hold one row count per section, so {2, 3, 1} is three
// sections. An empty fault string means no fault. Each landing pairs an old path with the new path
// its cell should take, or with no path when the cell does not survive.
struct PlanCase {
  const char* what;
  std::vector<long> oldRows;
  std::vector<TableUpdate> updates;
  std::vector<long> newRows;
  std::string oldFault;  // checkOldCounts()
  std::string newFault;  // checkNewCounts(newRows), when the old counts pass
  std::vector<Landing> landings;
};

// Worked example from the second case. There are four old rows, old row 1 is deleted, and new rows
// 0 and 1 are inserted. Old row 2 first drops to 1 after the deletion, then the two insertions at
// or above it push it to 3. Old row 0 stays ahead of the deletion and is pushed to 2. The third
// case lists the same calls in the other order and expects the same landings.
TEST(TableUpdatePlan, ReadsABatchAsThePlatformDoes) {
  // An empty path marks an old row whose cell does not carry over: deleted, reloaded, the source
  // of a move, or inside a reloaded section.
  const std::optional<IndexPath> gone;
  // The cases fall into three groups. First come batches that pass, with their landings. Then come
  // faults the plan finds against the old counts alone. Last come faults found only once the data
  // source's new counts are given. A row inside a deleted section is not range-checked, so {0,5}
  // passes when section 0 goes. Rows inserted into an inserted section are not counted either, so
  // its new count of 5 is accepted.
  const PlanCase cases[] = {
      {"an insertion at the top moves every row down",
       {3},
       {rowChange(K::InsertRows, {{0, 0}})},
       {4},
       "",
       "",
       {{{0, 0}, IndexPath{0, 1}}, {{0, 2}, IndexPath{0, 3}}}},
      {"deletions name old rows and insertions new rows",
       {4},
       {rowChange(K::DeleteRows, {{0, 1}}), rowChange(K::InsertRows, {{0, 0}, {0, 1}})},
       {5},
       "",
       "",
       {{{0, 0}, IndexPath{0, 2}},
        {{0, 1}, gone},
        {{0, 2}, IndexPath{0, 3}},
        {{0, 3}, IndexPath{0, 4}}}},
      {"whatever order the calls came in",
       {4},
       {rowChange(K::InsertRows, {{0, 1}, {0, 0}}), rowChange(K::DeleteRows, {{0, 1}})},
       {5},
       "",
       "",
       {{{0, 0}, IndexPath{0, 2}}, {{0, 1}, gone}, {{0, 3}, IndexPath{0, 4}}}},
      {"a row named twice counts once",
       {3},
       {rowChange(K::DeleteRows, {{0, 1}, {0, 1}})},
       {2},
       "",
       "",
       {{{0, 2}, IndexPath{0, 1}}}},
      {"a reloaded row keeps its place but not its cell",
       {3},
       {rowChange(K::ReloadRows, {{0, 1}})},
       {3},
       "",
       "",
       {{{0, 1}, gone}, {{0, 2}, IndexPath{0, 2}}}},
      {"a move deletes its source and inserts its target",
       {3},
       {rowChange(K::MoveRow, {{0, 0}, {0, 2}})},
       {3},
       "",
       "",
       {{{0, 0}, gone}, {{0, 1}, IndexPath{0, 0}}, {{0, 2}, IndexPath{0, 1}}}},
      {"a move between sections",
       {2, 1},
       {rowChange(K::MoveRow, {{0, 1}, {1, 0}})},
       {1, 2},
       "",
       "",
       {{{0, 0}, IndexPath{0, 0}}, {{0, 1}, gone}, {{1, 0}, IndexPath{1, 1}}}},
      {"a deleted section takes its rows; later sections move up",
       {2, 3, 1},
       {sectionChange(K::DeleteSections, {1})},
       {2, 1},
       "",
       "",
       {{{0, 1}, IndexPath{0, 1}}, {{1, 2}, gone}, {{2, 0}, IndexPath{1, 0}}}},
      {"rows deleted inside a deleted section are not checked",
       {2, 1},
       {sectionChange(K::DeleteSections, {0}), rowChange(K::DeleteRows, {{0, 5}})},
       {1},
       "",
       "",
       {{{1, 0}, IndexPath{0, 0}}}},
      {"an inserted section moves later sections down, its rows unchecked",
       {2, 1},
       {sectionChange(K::InsertSections, {0})},
       {5, 2, 1},
       "",
       "",
       {{{0, 1}, IndexPath{1, 1}}, {{1, 0}, IndexPath{2, 0}}}},
      {"rows inserted into a moved section count at its new place",
       {1, 1},
       {sectionChange(K::InsertSections, {0}), rowChange(K::InsertRows, {{2, 0}})},
       {0, 1, 2},
       "",
       "",
       {{{1, 0}, IndexPath{2, 1}}}},
      {"a reloaded section keeps its place, not its cells",
       {2, 2},
       {sectionChange(K::ReloadSections, {0})},
       {2, 2},
       "",
       "",
       {{{0, 1}, gone}, {{1, 1}, IndexPath{1, 1}}}},

      {"a deleted section the table does not have",
       {2},
       {sectionChange(K::DeleteSections, {1})},
       {},
       "deleted section 1 does not exist",
       "",
       {}},
      {"a reloaded section the table does not have",
       {2},
       {sectionChange(K::ReloadSections, {-1})},
       {},
       "reloaded section -1 does not exist",
       "",
       {}},
      {"a deleted row past the end",
       {3},
       {rowChange(K::DeleteRows, {{0, 7}})},
       {},
       "deleted row [0,7] does not exist",
       "",
       {}},
      {"a deleted row before the start",
       {3},
       {rowChange(K::DeleteRows, {{0, -1}})},
       {},
       "deleted row [0,-1] does not exist",
       "",
       {}},
      {"a deleted row in a section the table does not have",
       {3},
       {rowChange(K::DeleteRows, {{2, 0}})},
       {},
       "deleted row in section 2 which does not exist",
       "",
       {}},
      {"a reloaded row past the end",
       {3},
       {rowChange(K::ReloadRows, {{0, 3}})},
       {},
       "reloaded row [0,3] does not exist",
       "",
       {}},
      {"a move from a row the table does not have",
       {3},
       {rowChange(K::MoveRow, {{0, 3}, {0, 0}})},
       {},
       "deleted row [0,3] does not exist",
       "",
       {}},

      {"an insertion the data source does not answer",
       {3},
       {rowChange(K::InsertRows, {{0, 3}})},
       {3},
       "",
       "the number of rows in section 0 is 3, expected 4",
       {}},
      {"rows the data source lost without a deletion",
       {3, 2},
       {rowChange(K::DeleteRows, {{0, 0}})},
       {2, 1},
       "",
       "the number of rows in section 1 is 1, expected 2",
       {}},
      {"a section the data source does not answer",
       {1},
       {sectionChange(K::InsertSections, {1})},
       {1},
       "",
       "the number of sections is 1, expected 2 (1 plus 1 inserted minus 0 deleted)",
       {}},
      {"an inserted row past the new end",
       {3},
       {rowChange(K::InsertRows, {{0, 5}})},
       {4},
       "",
       "inserted row [0,5] does not exist",
       {}},
      {"an inserted row in a section the data source does not have",
       {1},
       {rowChange(K::InsertRows, {{3, 0}})},
       {1},
       "",
       "inserted row in a section that does not exist",
       {}},
  };
  // Each case builds its own plan. Nothing is shared between cases.
  for (const PlanCase& c : cases) {
    // Names the case in every failure message from this iteration.
    SCOPED_TRACE(c.what);
    // The plan is built from the updates and the old counts only. The new counts reach it just
    // through checkNewCounts.
    TableUpdatePlan plan(c.updates, c.oldRows);
    EXPECT_EQ(plan.checkOldCounts(), c.oldFault);
    // An old-count fault ends the case. New counts and landings are then not checked, which is why
    // those cases leave newRows and landings empty.
    if (!c.oldFault.empty()) continue;
    EXPECT_EQ(plan.checkNewCounts(c.newRows), c.newFault);
    // Only the listed old rows are checked, and any other row's landing goes untested. On a
    // mismatch the old path is printed to name the row.
    for (const auto& [from, to] : c.landings) EXPECT_EQ(plan.newPath(from), to) << from;
  }
}

}  // namespace
}  // namespace ui
