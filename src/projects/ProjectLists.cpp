/*
 * Serves the rows of the two project tables declared alongside. Each table answers the row count,
 * cell, height and tap callbacks from its own list of shared row models, and the owner replaces
 * that list whole through the setter. An empty list, and for the friends' table a logged-out
 * state, is answered with one placeholder row as high as the screen, so the row count is never 0.
 * The height and tap callbacks must test the same condition as the count. Project cells are
 * dequeued by identifier or made anew, then restyled and given their model on every call, and a
 * tap on a project row goes through openDetailFromRow.
 */
#include "projects/ProjectLists.h"

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/Screen.h"
#include "projects/DetailViewController.h"
#include "projects/ProjectCells.h"
#include "projects/ProjectText.h"
#include "shell/widgets/NoDataView.h"

namespace haldren {

namespace {

// The card picture behind a project row.
ui::ViewPtr rowBackground(double height) {
  // The picture takes the screen's width at the time the cell first gets it, not the cell's own
  // width.
  auto picture =
      std::make_shared<ui::ImageView>(ui::Rect(0, 0, ui::Screen::main().bounds().width(), height));
  picture->setImage(ui::Image::named("u25_circle.png"));
  return picture;
}

void styleProjectCell(ui::TableViewCell& cell, double height) {
  cell.setBackgroundColor(ui::Color::clear());
  cell.setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // The background is set only when the cell has none. A dequeued cell keeps the picture it got
  // when first made, and no second one is stacked on it.
  if (!cell.backgroundView()) cell.setBackgroundView(rowBackground(height));
}

}  // namespace

void openDetailFromRow(const ui::View& view, const PZBaseModel& row) {
  auto screen = view.viewController();
  auto navigation = screen ? screen->navigationController() : nullptr;
  // The view may not be in a screen yet, or its screen may sit outside a navigation controller; in
  // either case the tap does nothing.
  if (!navigation) return;
  auto detail = std::make_shared<DetailViewController>();
  // Both values are handed over as the row holds them, with no conversion.
  detail->setProjectId(row.projectId());
  detail->setProjectType(row.projectType());
  navigation->pushViewController(detail, true);
}

// ---------------------------------------------------------------------------

SquareTableView::SquareTableView(const ui::Rect& frame)
    : PZBaseTableView(frame, ui::TableViewStyle::Plain) {
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
}

long SquareTableView::numberOfRowsInSection(ui::TableView&, long) {
  // An empty list still reports one row: the NoDataScrollView placeholder that
  // cellForRowAtIndexPath builds for that case.
  return squareProjectList_.empty() ? 1 : static_cast<long>(squareProjectList_.size());
}

std::shared_ptr<ui::TableViewCell> SquareTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  const ui::Rect screen = ui::Screen::main().bounds();
  if (squareProjectList_.empty()) {
    // The placeholder is built anew with an empty identifier on each call and is never taken from
    // the reuse queue.
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->contentView()->addSubview(
        std::make_shared<NoDataScrollView>(ui::Rect(0, 0, screen.width(), screen.height() - 114)));
    return cell;
  }
  // The cast gives null both when the queue is empty and when it returns a cell of another class;
  // a new SquareCell is made in either case.
  auto cell = std::dynamic_pointer_cast<SquareCell>(dequeueReusableCell("SquareCell"));
  if (!cell) cell = std::make_shared<SquareCell>(ui::TableViewCellStyle::Default, "SquareCell");
  styleProjectCell(*cell, kRowHeight);
  // path.row is used unchecked. This holds because, whenever the list is not empty, the row count
  // equals its size.
  cell->setSquareModel(squareProjectList_[static_cast<std::size_t>(path.row)]);
  return cell;
}

std::optional<double> SquareTableView::heightForRowAtIndexPath(ui::TableView&,
                                                               const ui::IndexPath&) {
  // This must match numberOfRowsInSection: the placeholder takes the full screen height, and each
  // project row takes kRowHeight (125).
  return squareProjectList_.empty() ? ui::Screen::main().bounds().height() : kRowHeight;
}

void SquareTableView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  const auto row = static_cast<std::size_t>(path.row);
  // The bound check makes a tap on the placeholder (row 0 of an empty list) do nothing.
  if (row < squareProjectList_.size()) openDetailFromRow(*this, *squareProjectList_[row]);
}

SquareView::SquareView(const ui::Rect& frame) : ui::View(frame) {
  const ui::Rect screen = ui::Screen::main().bounds();
  // On a 667-point screen the table is 603 high. Its bottom inset of kTabBarClearance (49) lets
  // the content scroll that far past its foot.
  squareTableView_ = PZBaseTableView::create<SquareTableView>(
      ui::Rect(0, 0, screen.width(), screen.height() - 64));
  squareTableView_->setBackgroundColor(ui::Color::clear());
  squareTableView_->setContentInset({0, 0, kTabBarClearance, 0});
  squareTableView_->setScrollIndicatorInsets({0, 0, kTabBarClearance, 0});
  addSubview(squareTableView_);
}

// ---------------------------------------------------------------------------

FinancingTableView::FinancingTableView(const ui::Rect& frame)
    : PZBaseTableView(frame, ui::TableViewStyle::Plain) {
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  setBackgroundColor(ui::Color::clear());
}

long FinancingTableView::numberOfRowsInSection(ui::TableView&, long) {
  // Being logged out wins over the list: the table shows one placeholder row whatever the list
  // holds.
  if (!isLogin_ || friendProjectList_.empty()) return 1;
  return static_cast<long>(friendProjectList_.size());
}

std::shared_ptr<ui::TableViewCell> FinancingTableView::placeholderCell(
    const std::string& identifier) {
  // Each call builds a new cell that holds a NoDataView the size of the whole screen. The
  // identifier only tells the two placeholders apart.
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->contentView()->addSubview(std::make_shared<NoDataView>(ui::Screen::main().bounds()));
  return cell;
}

std::shared_ptr<ui::TableViewCell> FinancingTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  // The login test comes first, so a logged-out table shows the login placeholder even when rows
  // are stored.
  if (!isLogin_) return placeholderCell("unLoginCell");
  if (friendProjectList_.empty()) return placeholderCell("NoDataCell");
  const auto& row = friendProjectList_[static_cast<std::size_t>(path.row)];
  const long long line = projecttext::lineOf(row->projectType());
  // The cell is held as the common base so that both branches share the styling and model calls
  // below.
  std::shared_ptr<FriendProjectCell> cell;
  if (line == 1 || line == 3) {
    cell = std::dynamic_pointer_cast<FinancingCell>(dequeueReusableCell("FinancingCell"));
    if (!cell) {
      cell = std::make_shared<FinancingCell>(ui::TableViewCellStyle::Default, "FinancingCell");
    }
  } else {
    cell = std::dynamic_pointer_cast<FollowCell>(dequeueReusableCell("FollowCell"));
    if (!cell) cell = std::make_shared<FollowCell>(ui::TableViewCellStyle::Default, "FollowCell");
  }
  styleProjectCell(*cell, kRowHeight);
  cell->setFriendsProjectModel(row);
  return cell;
}

std::optional<double> FinancingTableView::heightForRowAtIndexPath(ui::TableView&,
                                                                  const ui::IndexPath&) {
  // This mirrors numberOfRowsInSection: either placeholder is as high as the screen.
  if (!isLogin_ || friendProjectList_.empty()) return ui::Screen::main().bounds().height();
  return kRowHeight;
}

void FinancingTableView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  const auto row = static_cast<std::size_t>(path.row);
  // A tap on either placeholder does nothing, and so does a tap on any row past the list.
  if (!isLogin_ || row >= friendProjectList_.size()) return;
  openDetailFromRow(*this, *friendProjectList_[row]);
}

}  // namespace haldren
