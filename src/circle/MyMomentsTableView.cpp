/*
 * Fills the own moments list from the moments its base class holds. Each moment gets a dequeued
 * CircleCell at a fixed height over its own background picture, and each cell gets a weakly held
 * delete handler. An empty list gets a single blank row, as high as the screen, that takes no
 * touches. PublishingTableView reuses every data-source method here and only turns the nickname on
 * and builds the refresh view.
 */
#include "circle/MyMomentsTableView.h"

#include "circle/CircleCell.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

MyMomentsTableView::MyMomentsTableView(const ui::Rect& frame) : MomentsTableView(frame) {
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
}

long MyMomentsTableView::numberOfRowsInSection(ui::TableView&, long) {
  // The empty case reports one row so the placeholder below exists: 0 moments gives 1 row, 3
  // moments give 3 rows.
  return momentsList().empty() ? 1 : static_cast<long>(momentsList().size());
}

std::shared_ptr<ui::TableViewCell> MyMomentsTableView::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  // This must match numberOfRowsInSection: with no moments, row 0 is the placeholder and must not
  // index momentsList.
  if (momentsList().empty()) {
    auto blank = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
    blank->setUserInteractionEnabled(false);
    return blank;
  }
  auto cell = std::static_pointer_cast<CircleCell>(
      table.dequeueReusableCell(CircleCell::kIdentifier, path));
  cell->setBackgroundColor(ui::Color::clear());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // The flag is false in this class and true in PublishingTableView, so only the publishing list
  // lets the nickname take touches.
  cell->nickNameBtn()->setUserInteractionEnabled(nicknameActive_);
  const double width = ui::Screen::main().bounds().width();
  // A new background view is built each time a cell is configured, so a reused cell does not keep
  // an old one.
  auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 0, width, 180));
  background->setImage(ui::Image::named("u25_circle.png"));
  cell->setBackgroundView(background);
  cell->setCircleModel(momentsList().at(static_cast<std::size_t>(path.row)));
  // The handler holds the list weakly, so a touch on a cell that outlives its list calls nothing.
  ui::Weak<MyMomentsTableView> weak(this);
  cell->setDeleteHandler([weak](const std::shared_ptr<CircleModel>& moment) {
    if (auto* list = weak.get()) list->deleteButtonAction(moment);
  });
  return cell;
}

std::optional<double> MyMomentsTableView::heightForRowAtIndexPath(ui::TableView&,
                                                                  const ui::IndexPath&) {
  // The placeholder fills the screen height; moment rows use kRowHeight.
  if (momentsList().empty()) return ui::Screen::main().bounds().height();
  return kRowHeight;
}

PublishingTableView::PublishingTableView(const ui::Rect& frame) : MyMomentsTableView(frame) {
  nicknameActive_ = true;
  // Only this subclass builds a refresh view.
  createRefreshView();
}

}  // namespace haldren
