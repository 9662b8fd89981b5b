#pragma once
// A smaller show-off row: a project with two figures and their titles and a
// publish button that opens the moment composer (ShowOffFigures::
// forProjectSmall chooses them). No list of the client shows it; it is ready
// for one. Like the larger row it writes every label on every binding, shows
// "-" and no publish button for a project without a type, and publishes
// exactly what it shows: the two figures with their titles, and an empty
// third figure.
#include <string>

#include "circle/ShowOffFigures.h"
#include "circle/ShowOffRowCell.h"

namespace haldren {

class PublishingCell : public ShowOffRowCell<2, &ShowOffFigures::forProjectSmall> {
 public:
  static constexpr const char* kIdentifier = "PublishingCell";

  // Lays its views out for `width` (0: the screen's width).
  explicit PublishingCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                          std::string reuseIdentifier = kIdentifier, double width = 0);
};

}  // namespace haldren
