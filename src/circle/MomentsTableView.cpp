/*
 * Shows the moments as a table that serves as its own data source and delegate. Each row is a
 * CircleCell whose height comes from the cell's base height plus the height of its decoded text. A
 * cell's delete button leads through `deleteButtonAction` (the confirmation alert) and
 * `sendDelete` (the `deleteMoment` request) to `removeMoment`, which finds the moment by id and
 * drops it from `momentsList_`. An empty-state view in the table's background is shown only when
 * `loaded_` is set and the list is empty. It is rechecked after every reload and every removal.
 */
#include "circle/MomentsTableView.h"

#include "account/CommandAnswer.h"
#include "circle/CircleCell.h"
#include "circle/CircleSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"

namespace haldren {

MomentsTableView::MomentsTableView(const ui::Rect& frame)
    : PZBaseTableView(frame, ui::TableViewStyle::Plain) {
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  // `cellForRowAtIndexPath` casts the dequeued cell to CircleCell; that cast relies on this
  // factory being registered under the same identifier.
  registerCellFactory(CircleCell::kIdentifier, [] { return std::make_shared<CircleCell>(); });

  // The empty view covers the whole frame. Its 100-point picture is centred horizontally at y 100,
  // and a one-line grey label sits at y 210.
  emptyView_ = std::make_shared<ui::View>(ui::Rect(0, 0, frame.width(), frame.height()));
  auto picture =
      std::make_shared<ui::ImageView>(ui::Rect((frame.width() - 100) / 2, 100, 100, 100));
  picture->setImage(ui::Image::named(kEmptyPicture));
  emptyView_->addSubview(picture);
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 210, frame.width(), 21));
  label->setText(kEmptyText);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(ui::Color::gray());
  emptyView_->addSubview(label);
  emptyView_->setHidden(true);
  setBackgroundView(emptyView_);
}

void MomentsTableView::setLoaded(bool loaded) {
  loaded_ = loaded;
  updateEmptyState();
}

bool MomentsTableView::isShowingEmptyState() const {
  return !emptyView_->isHidden();
}

void MomentsTableView::updateEmptyState() {
  // The empty state stays hidden until a first page has been applied, so the list's empty start
  // shows nothing.
  emptyView_->setHidden(!(loaded_ && momentsList_.empty()));
}

void MomentsTableView::reloadMoments() {
  ui::TableView::reloadData();
  updateEmptyState();
}

double MomentsTableView::heightForLabel(const std::string& text) {
  // Example: on a 375-point-wide screen, the text is measured in 355 points.
  return CircleCell::heightForText(text, ui::Screen::main().bounds().width() - 20);
}

long MomentsTableView::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(momentsList_.size());
}

std::shared_ptr<ui::TableViewCell> MomentsTableView::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
  auto cell =
      std::static_pointer_cast<CircleCell>(dequeueReusableCell(CircleCell::kIdentifier, path));
  cell->setBackgroundColor(ui::Color::whiteColor());
  cell->setBorderWidth(2.5);
  cell->setBorderColor(ui::Color::white(0.9647));
  cell->setClipsToBounds(true);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // `at` throws if the row is past the list's end.
  cell->setCircleModel(momentsList_.at(static_cast<std::size_t>(path.row)));
  ui::Weak<MomentsTableView> weak(this);
  // The handler is set again each time a cell is reused, so it deletes the model the cell shows
  // now. Through the weak handle it does nothing once the table is gone.
  cell->setDeleteHandler([weak](const std::shared_ptr<CircleModel>& moment) {
    if (auto* table = weak.get()) table->deleteButtonAction(moment);
  });
  return cell;
}

std::optional<double> MomentsTableView::heightForRowAtIndexPath(ui::TableView&,
                                                                const ui::IndexPath& path) {
  const auto& moment = momentsList_.at(static_cast<std::size_t>(path.row));
  // Example: content whose decoded text measures 40 points gives a row of `kBaseHeight` plus 40.
  return CircleCell::kBaseHeight + heightForLabel(CircleSupport::decoded(moment->content()));
}

std::optional<double> MomentsTableView::heightForHeaderInSection(ui::TableView&, long) {
  return 0.0;
}

void MomentsTableView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // Rows outside the list are ignored.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= momentsList_.size()) return;
  const auto& moment = momentsList_[static_cast<std::size_t>(path.row)];
  CircleSupport::pushScreen(
      *this, "DetailViewController",
      {{"projectType", moment->projectType()}, {"projectId", moment->projectId()}});
}

void MomentsTableView::deleteButtonAction(const std::shared_ptr<CircleModel>& moment) {
  // The alert has no delegate; its click block handles the choice instead.
  auto alert = std::make_shared<ui::AlertView>("是否删除该状态", "删除后将不可恢复",
                                               ui::Weak<ui::AlertViewDelegate>(), "取消",
                                               std::vector<std::string>{"删除"});
  // The confirmation stays bound to this moment, whatever moves meanwhile.
  ui::Weak<MomentsTableView> weak(this);
  // Only index 1, the button after "取消", goes on to send the deletion. The block holds the model
  // itself rather than its row.
  alert->setOnClick([weak, moment](ui::AlertView&, int index) {
    if (index != 1) return;
    if (auto* table = weak.get()) table->sendDelete(moment);
  });
  alert->show();
}

void MomentsTableView::sendDelete(const std::shared_ptr<CircleModel>& moment) {
  sys::Value secondDic = sys::Value::object();
  secondDic["userId"] = CircleSupport::userId();
  secondDic["token"] = CircleSupport::token();
  secondDic["momentId"] = moment->momentId();
  // The id is copied now, so the answer removes by id whatever rows have moved since.
  const sys::Value momentId = moment->momentId();
  auto table = self<MomentsTableView>();
  PZDataService::send(
      Command::deleteMoment, secondDic,
      [table, momentId](const std::optional<sys::Value>& answer) {
        sys::Log::write("删除嘚瑟=" + (answer ? sys::describe(*answer) : std::string("(null)")));
        // A failed or missing code shows the failure and leaves the list untouched.
        const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
        if (!read.succeeded()) {
          read.showFailure();
          return;
        }
        table->removeMoment(momentId);
      },
      [](const net::Error& error) { sys::Log::write("error=" + error.message); });
}

void MomentsTableView::removeMoment(const sys::Value& momentId) {
  std::optional<std::size_t> index;
  // This is a linear search that compares the integer values of the ids.
  for (std::size_t i = 0; i < momentsList_.size(); ++i) {
    if (sys::integerValue(momentsList_[i]->momentId()) == sys::integerValue(momentId)) {
      index = i;
      break;
    }
  }
  if (!index) {
    // Already gone (a refresh replaced the list): show the list as it is.
    reloadMoments();
    return;
  }
  momentsList_.erase(momentsList_.begin() + static_cast<std::ptrdiff_t>(*index));
  // The screen is notified before the table changes.
  if (onMomentRemoved_) onMomentRemoved_();
  // The row deletion matches only if the table still shows one row more than the list now holds.
  // For example, a list that went from 5 to 4 needs the table to report 5 rows; if it reports 3,
  // the table reloads instead.
  if (momentsList_.empty() ||
      ui::TableView::numberOfRowsInSection(0) != static_cast<long>(momentsList_.size() + 1)) {
    // The table does not hold the rows the list held: a row deletion would not
    // match, so it shows the list anew.
    reloadMoments();
    return;
  }
  deleteRows({ui::IndexPath::forRow(static_cast<long>(*index), 0)},
             ui::TableViewRowAnimation::Fade);
  // Deleting a row skips `reloadMoments`, so the empty state is checked here.
  updateEmptyState();
}

}  // namespace haldren
