#pragma once
// The row of the show-off tabs: one of the member's projects with its
// product line, its name and three figures with their titles, chosen by the
// list it came from, its product line and its state (ShowOffFigures). The
// publish button opens the moment composer, dimmed, with exactly the texts
// the row shows, the row's type and the project.
#include <string>

#include "circle/ShowOffFigures.h"
#include "circle/ShowOffRowCell.h"

namespace haldren {

class OtherTypeCell : public ShowOffRowCell<3, &ShowOffFigures::forProject> {
 public:
  static constexpr const char* kIdentifier = "OtherTypeCell";
  static constexpr double kRowHeight = 93;

  explicit OtherTypeCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                         std::string reuseIdentifier = kIdentifier);
};

}  // namespace haldren
