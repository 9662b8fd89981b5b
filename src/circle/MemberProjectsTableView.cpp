/*
 * Implements one list of a member's projects as a table of SquareCell rows under a single header
 * showing the list's title and count. The two subclasses differ only in title, count format, reuse
 * identifier and whether an empty list shows one blank row. The list is set from outside and read
 * again at each reload. Tapping a row opens the project's detail screen with its id and type.
 */
#include "circle/MemberProjectsTableView.h"

#include "circle/CircleSupport.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Screen.h"
#include "projects/ProjectCells.h"

namespace haldren {

namespace {
// Replaces the first "%d" with count, and a format without one comes back as it is. Example:
// "共%d笔" with 3 gives "共3笔".
std::string filled(const std::string& format, std::size_t count) {
  std::string text = format;
  const auto at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
  return text;
}
}  // namespace

MemberProjectsTableView::MemberProjectsTableView(const ui::Rect& frame, ui::TableViewStyle style,
                                                 std::string title, std::string countFormat,
                                                 std::string reuseIdentifier,
                                                 bool blankRowWhenEmpty)
    : PZBaseTableView(frame, style),
      title_(std::move(title)),
      countFormat_(std::move(countFormat)),
      reuseIdentifier_(std::move(reuseIdentifier)),
      blankRowWhenEmpty_(blankRowWhenEmpty) {
  // Called from the constructor, where the object is still of this class, so the call reaches this
  // class's createViews.
  createViews();
}

void MemberProjectsTableView::createViews() {
  PZBaseTableView::createViews();
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
}

long MemberProjectsTableView::numberOfRowsInSection(ui::TableView&, long) {
  // The right table (blankRowWhenEmpty true) shows one blank row for an empty list; the left table
  // shows no rows.
  if (list_.empty()) return blankRowWhenEmpty_ ? 1 : 0;
  return static_cast<long>(list_.size());
}

std::shared_ptr<ui::TableViewCell> MemberProjectsTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  if (list_.empty()) {
    // The blank cell is made fresh each time, never reused, and ignores touches.
    auto blank = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
    blank->setUserInteractionEnabled(false);
    return blank;
  }
  // A reused cell is cast back to SquareCell; when there is no cell, or one of another class, a
  // new SquareCell is made.
  auto cell = std::dynamic_pointer_cast<SquareCell>(dequeueReusableCell(reuseIdentifier_));
  if (!cell) cell = std::make_shared<SquareCell>(ui::TableViewCellStyle::Default, reuseIdentifier_);
  cell->setBackgroundColor(ui::Color::clear());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const double width = ui::Screen::main().bounds().width();
  // A new background image view is made on every call, so a reused cell never keeps an old one.
  auto background = std::make_shared<ui::ImageView>(ui::Rect(0, 0, width, kRowHeight));
  background->setImage(ui::Image::named("u25_circle.png"));
  cell->setBackgroundView(background);
  // at() throws for a row beyond the list instead of reading past it.
  cell->setSquareModel(list_.at(static_cast<std::size_t>(path.row)));
  cell->setNeedsLayout();
  return cell;
}

std::optional<double> MemberProjectsTableView::heightForRowAtIndexPath(ui::TableView&,
                                                                       const ui::IndexPath&) {
  return kRowHeight;
}

std::optional<double> MemberProjectsTableView::heightForHeaderInSection(ui::TableView&, long) {
  return kHeaderHeight;
}

ui::ViewPtr MemberProjectsTableView::viewForHeaderInSection(ui::TableView&, long) {
  const double width = ui::Screen::main().bounds().width();
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, kHeaderHeight));
  header->setBackgroundColor(ui::Color::whiteColor());
  auto title = std::make_shared<ui::Label>(ui::Rect(5, 0, 100, kHeaderHeight));
  title->setText(title_);
  header->addSubview(title);
  auto count = std::make_shared<ui::Label>(ui::Rect(105, 0, 100, kHeaderHeight));
  count->setFont(ui::Font::system(12));
  // The count is the list's size, so it reads 0 when the list is empty, even while the right table
  // shows its blank row.
  count->setText(filled(countFormat_, list_.size()));
  header->addSubview(count);
  auto line = std::make_shared<ui::ImageView>(ui::Rect(0, kHeaderHeight - 1, width, 1));
  line->setImage(ui::Image::named("u61_line.png"));
  header->addSubview(line);
  return header;
}

void MemberProjectsTableView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // Rows outside the list, including the blank row of an empty list, open nothing.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= list_.size()) return;
  const auto& project = list_[static_cast<std::size_t>(path.row)];
  CircleSupport::pushScreen(
      *this, "DetailViewController",
      {{"projectId", project->projectId()}, {"projectType", project->projectType()}});
}

// The left table shows no rows when empty; its header count reads, for two projects, "正在操作2笔".
ProfileLeftTableView::ProfileLeftTableView(const ui::Rect& frame, ui::TableViewStyle style)
    : MemberProjectsTableView(frame, style, "操作项目：", "正在操作%d笔", "ProfileLeftCell",
                              false) {}

// The right table keeps one blank row when empty; its header count reads, for five projects,
// "共5笔".
ProfileRightTableView::ProfileRightTableView(const ui::Rect& frame, ui::TableViewStyle style)
    : MemberProjectsTableView(frame, style, "历史项目：", "共%d笔", "ProfileRightCell", true) {}

}  // namespace haldren
