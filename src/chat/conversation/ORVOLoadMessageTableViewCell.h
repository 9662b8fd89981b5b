#pragma once
// The load row at the top of the message list while older messages remain:
// a grey spinner in the middle. Showing it asks the screen for one older page.
#include <memory>

#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/lists/TableViewCell.h"

namespace haldren {

class ORVOLoadMessageTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "loadCell";

  ORVOLoadMessageTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                               std::string reuseIdentifier = kIdentifier);
  void startLoading();
  const std::shared_ptr<ui::ActivityIndicatorView>& loadIndicator() const { return loadIndicator_; }

 private:
  std::shared_ptr<ui::ActivityIndicatorView> loadIndicator_;
};

}  // namespace haldren
