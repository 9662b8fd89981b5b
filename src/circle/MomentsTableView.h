#pragma once
// The friends' moments list: one moment cell per moment, in list order, its
// own data source and delegate. A tap on a row opens the moment's project; a
// moment's delete button asks for confirmation and sends `deleteMoment` for
// exactly that moment, whichever row it has moved to meanwhile.
//
// The rows are `momentsList`, which its screen (MomentsController) fills and
// extends. A list that was loaded and holds no moment shows the empty state
// ("暂无记录") in its background.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "shell/base/PZBaseTableView.h"
#include "shell/models/CircleModel.h"

namespace haldren {

class MomentsTableView : public PZBaseTableView {
 public:
  using Moments = std::vector<std::shared_ptr<CircleModel>>;
  static constexpr const char* kEmptyText = "暂无记录";
  static constexpr const char* kEmptyPicture = "u64_noData.png";

  explicit MomentsTableView(const ui::Rect& frame);

  const Moments& momentsList() const { return momentsList_; }
  Moments& momentsList() { return momentsList_; }
  // Replaces the rows (the caller reloads).
  void setMomentsList(Moments moments) { momentsList_ = std::move(moments); }
  // Whether a first page has been applied: an empty list then shows the
  // empty state.
  void setLoaded(bool loaded);
  bool isShowingEmptyState() const;
  const std::shared_ptr<ui::View>& emptyView() const { return emptyView_; }

  // The delete button of `moment`: the confirmation ("是否删除该状态").
  void deleteButtonAction(const std::shared_ptr<CircleModel>& moment);
  // "删除" confirmed: sends `deleteMoment` for the moment.
  void sendDelete(const std::shared_ptr<CircleModel>& moment);
  // Takes the moment with that id out of the list, wherever it is now.
  void removeMoment(const sys::Value& momentId);
  // Called when a deleted moment has left the list (its screen's paging
  // counts it, so the next page does not skip the moment that moved up).
  void setOnMomentRemoved(std::function<void()> action) { onMomentRemoved_ = std::move(action); }

  // A text's height in the system font of 14 points in the screen width
  // less 20 points.
  static double heightForLabel(const std::string& text);

  // Reloads the rows and shows or hides the empty state.
  void reloadMoments();

  using PZBaseTableView::numberOfRowsInSection;
  long numberOfRowsInSection(ui::TableView& table, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                const ui::IndexPath& path) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& table, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

 private:
  void updateEmptyState();

  Moments momentsList_;
  std::function<void()> onMomentRemoved_;
  bool loaded_ = false;
  std::shared_ptr<ui::View> emptyView_;
};

}  // namespace haldren
