/*
 * Builds the member grid's footer view at full screen width by 200 points. It holds a plain,
 * non-scrolling table of footer cells, and the table is refitted to the view on each layout pass.
 */
#include "chat/groups/ORVOFootTableCollectionReusableView.h"

#include "chat/groups/ORVOFootTableViewCell.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

ORVOFootTableCollectionReusableView::ORVOFootTableCollectionReusableView()
    : ui::CollectionReusableView(ui::Rect(0, 0, ui::Screen::main().bounds().width(), kHeight)) {
  footTableView_ = std::make_shared<ui::TableView>(bounds(), ui::TableViewStyle::Plain);
  // An empty footer view ends the table right after its last row.
  footTableView_->setTableFooterView(std::make_shared<ui::View>());
  footTableView_->registerClass<ORVOFootTableViewCell>(ORVOFootTableViewCell::kIdentifier);
  footTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  footTableView_->setScrollEnabled(false);
  addSubview(footTableView_);
}

void ORVOFootTableCollectionReusableView::layoutSubviews() {
  ui::CollectionReusableView::layoutSubviews();
  // The table was sized at construction, so it follows the view's bounds whenever they change.
  footTableView_->setFrame(bounds());
}

}  // namespace haldren
