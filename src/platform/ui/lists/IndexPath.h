#pragma once
// The address of a row in a table (section, row) or of an item in a
// collection (section, item). Ordered by section, then row.
#include <compare>
#include <ostream>
#include <string>

namespace ui {

struct IndexPath {
  long section = 0;
  long row = 0;

  static IndexPath forRow(long row, long section) { return {section, row}; }
  static IndexPath forItem(long item, long section) { return {section, item}; }
  long item() const { return row; }

  auto operator<=>(const IndexPath&) const = default;
  bool operator==(const IndexPath&) const = default;
};

std::string toString(const IndexPath& p);  // "[section,row]"
std::ostream& operator<<(std::ostream& os, const IndexPath& p);

}  // namespace ui
