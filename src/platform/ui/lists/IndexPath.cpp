/*
 * Renders index paths as bracketed section and row numbers, as strings and onto output streams.
 */
#include "platform/ui/lists/IndexPath.h"

namespace ui {

std::string toString(const IndexPath& p) {
  return "[" + std::to_string(p.section) + "," + std::to_string(p.row) + "]";
}

std::ostream& operator<<(std::ostream& os, const IndexPath& p) {
  return os << toString(p);
}

}  // namespace ui
