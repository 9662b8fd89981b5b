#pragma once
// Internal to the table: what a batch of row and section updates does to the
// rows, worked out apart from the table's cells and geometry.
//
// A batch is read as the platform reads it, whatever order its calls came
// in: deletions and reloads name old index paths (the rows the table showed
// before the batch), insertions name new ones (the rows the data source
// answers now); a move is the deletion of its source and the insertion of
// its target. Deletions apply first, from the bottom up, then insertions
// from the top down.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/lists/IndexPath.h"
#include "platform/ui/lists/TableView.h"

namespace ui {

class TableUpdatePlan {
 public:
  // `oldRows`: the rows per section the table showed before the batch.
  TableUpdatePlan(const std::vector<TableUpdate>& updates, std::vector<long> oldRows);

  // What the batch names that the old rows do not have (a deleted or
  // reloaded section or row), as the table's error reads; empty when all of
  // it is there.
  std::string checkOldCounts() const;
  // What is wrong with the rows per section the data source answers after
  // the batch: a count that is not the old one with the batch applied, or an
  // inserted row it does not have; empty when they agree.
  std::string checkNewCounts(const std::vector<long>& newRows) const;

  // Where the row at old path `p` stands after the batch; nullopt for a row
  // that is deleted or reloaded (alone or with its section), which keeps
  // neither its cell nor its selection.
  std::optional<IndexPath> newPath(const IndexPath& p) const;

 private:
  long expectedSections() const;

  std::vector<long> oldRows_;
  std::vector<long> deletedSections_, insertedSections_, reloadedSections_;  // sorted
  std::map<long, std::vector<long>> deletedRows_;   // by old section, sorted
  std::map<long, std::vector<long>> insertedRows_;  // by new section, sorted
  std::set<IndexPath> reloadedRows_;
};

}  // namespace ui
