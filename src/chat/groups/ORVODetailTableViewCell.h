#pragma once
// A row of the single-chat details (57 points): a title, a switch the
// details screen keeps hidden, and a hairline at the bottom.
#include <memory>
#include <string>

#include "platform/ui/controls/Switch.h"
#include "platform/ui/lists/TableViewCell.h"

namespace haldren {

class ORVODetailTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "detailCell";
  static constexpr double kHeight = 57;

  explicit ORVODetailTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                   std::string reuseIdentifier = kIdentifier);

  const std::shared_ptr<ui::Switch>& switchView() const { return switchView_; }

 private:
  std::shared_ptr<ui::Switch> switchView_;
};

}  // namespace haldren
